/*
 * Runs a TCP listener on its own thread. start() builds the socket, an eventfd and a State block,
 * then hands that block to run(), which polls the eventfd, the listening socket and at most one
 * client. Bytes gather in a buffer and go to the callback when the client hangs up, a newcomer
 * replaces it, the quiet time passes or the thread ends. stop() sets a flag, writes the eventfd,
 * joins the thread and frees the State.
 */
#include "metadata/titlelinelistener.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kestrelux::metadata {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

}  // namespace

// Everything the thread touches lives here; the counters are atomic because tests read them from
// another thread while run() writes them.
struct TitleLineListener::State {
    FileDescriptor listenSocket;
    FileDescriptor wake;  // an eventfd: stop() writes it so that poll returns at once
    std::thread thread;
    std::atomic<bool> stopRequested{false};
    TextCallback onText;
    Clock clock;
    std::atomic<uint64_t> bytesReceived{0};
    std::atomic<int> clientsAccepted{0};
    std::atomic<uint64_t> wakeUps{0};
    std::atomic<bool> waitsWithoutTimeOut{false};
};

TitleLineListener::TitleLineListener(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{}

TitleLineListener::~TitleLineListener()
{
    stop();
}

bool TitleLineListener::start(uint16_t port, bool anyInterface, TextCallback onText, Message& outcome)
{
    // A running listener is stopped first, so at most one thread and one State exist.
    stop();
    auto state = std::make_unique<State>();
    state->onText = std::move(onText);
    state->clock = m_clock;
    state->listenSocket.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    state->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (state->listenSocket.get() < 0 || state->wake.get() < 0) {
        outcome = Message(KX_MSG("Cannot create a network socket."));
        return false;
    }
    // A rebuilt source binds again at once while the last connection lingers in TIME_WAIT; a port
    // that another socket listens on still fails.
    const int on = 1;
    ::setsockopt(state->listenSocket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(anyInterface ? INADDR_ANY : INADDR_LOOPBACK);
    if (::bind(state->listenSocket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(state->listenSocket.get(), kBacklog) != 0) {
        const int error = errno;
        const std::string portText = std::to_string(port);
        // EACCES is the reserved-port case; every other bind or listen error is reported as a port
        // in use.
        if (error == EACCES)
            outcome = Message(
                KX_MSG("This computer has reserved port %1 for its own use; choose another port (9002 is usually free)."),
                {portText});
        else
            outcome =
                Message(KX_MSG("Port %1 is already in use (is Rocket Broadcaster or another program listening there?)."),
                        {portText});
        return false;
    }
    try {
        // The thread holds a reference to the State object itself; moving the unique_ptr into
        // m_state below does not move that object, so the reference stays valid until stop()
        // resets it after the join.
        State& running = *state;
        state->thread = std::thread([&running] { run(running); });
    } catch (const std::system_error&) {
        outcome = Message(KX_MSG("Cannot start the title listener."));
        return false;
    }
    m_state = std::move(state);
    outcome = Message();
    return true;
}

void TitleLineListener::stop()
{
    if (!m_state) return;
    m_state->stopRequested.store(true);
    const uint64_t one = 1;
    // The eventfd is nonblocking, so this write does not wait; the flag set above is what ends the
    // loop.
    [[maybe_unused]] const ssize_t written = ::write(m_state->wake.get(), &one, sizeof one);
    if (m_state->thread.joinable()) m_state->thread.join();
    m_state.reset();
}

uint64_t TitleLineListener::bytesReceived() const
{
    return m_state ? m_state->bytesReceived.load() : 0;
}

int TitleLineListener::clientsAccepted() const
{
    return m_state ? m_state->clientsAccepted.load() : 0;
}

uint64_t TitleLineListener::wakeUps() const
{
    return m_state ? m_state->wakeUps.load() : 0;
}

bool TitleLineListener::waitsWithoutTimeOut() const
{
    return m_state && m_state->waitsWithoutTimeOut.load();
}

void TitleLineListener::run(State& state)
{
    ::pthread_setname_np(::pthread_self(), "qw-tcp-titles");
    FileDescriptor client;
    std::string buffer;
    buffer.reserve(kMaxTextBytes);
    auto lastActivity = state.clock();
    char chunk[kReceiveBytes];

    const auto deliver = [&] {
        if (!buffer.empty()) state.onText(buffer);
        buffer.clear();
    };

    while (!state.stopRequested.load()) {
        pollfd fds[3] = {{state.wake.get(), POLLIN, 0}, {state.listenSocket.get(), POLLIN, 0}, {client.get(), POLLIN, 0}};
        const nfds_t count = client.get() >= 0 ? 3 : 2;
        // Only a text under way has a quiet time to watch; otherwise a client, a newcomer or stop
        // wakes the thread, so a client that keeps its connection open silently costs nothing.
        const int timeoutMs = buffer.empty() ? -1 : static_cast<int>(kWait.count());
        state.waitsWithoutTimeOut.store(timeoutMs < 0);
        const int ready = ::poll(fds, count, timeoutMs);
        state.waitsWithoutTimeOut.store(false);
        state.wakeUps.fetch_add(1);
        // Checked again after the wait, so a stop that arrives during poll ends the loop before
        // another connection or more bytes are taken.
        if (state.stopRequested.load()) break;
        const auto now = state.clock();
        if (ready > 0) {
            const int accepted = (fds[1].revents & POLLIN)
                                     ? ::accept4(state.listenSocket.get(), nullptr, nullptr, SOCK_CLOEXEC)
                                     : -1;
            if (accepted >= 0) {
                // One client at a time: the newcomer takes over, the old one's text goes out first.
                deliver();
                client.reset(accepted);
                lastActivity = now;
                state.clientsAccepted.fetch_add(1);
            } else if (count == 3 && fds[2].revents != 0) {
                const ssize_t received = ::recv(client.get(), chunk, sizeof chunk, MSG_DONTWAIT);
                if (received > 0) {
                    const auto size = static_cast<size_t>(received);
                    // A chunk that would take the text past kMaxTextBytes is dropped whole but
                    // still counted: with 65000 bytes waiting, a 4096-byte chunk would make 69096
                    // and is skipped.
                    if (buffer.size() + size <= kMaxTextBytes) buffer.append(chunk, size);
                    state.bytesReceived.fetch_add(size);
                    lastActivity = now;
                } else if (received == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    deliver();
                    client.reset();
                }
            }
            // Any ready descriptor restarts the wait, so the quiet-time check below only runs
            // after a poll that reported nothing ready.
            continue;
        }
        // The quiet time ends a text; the client stays and may send the next one whenever it likes.
        if (now - lastActivity >= kQuiet) deliver();
    }
    // Only a connected client can have left bytes in the buffer, so its last text is delivered
    // before the thread ends.
    if (client.get() >= 0) deliver();
}

}  // namespace kestrelux::metadata

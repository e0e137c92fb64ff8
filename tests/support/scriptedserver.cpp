/*
 * Runs one background thread that accepts connections on a loopback socket and hands each one to
 * the test's handler, one at a time. An eventfd lets stop wake the thread out of poll. The
 * descriptor of the connection being handled is published under m_mutex, so stop can shut it down
 * and unblock the handler. The free functions are helpers that handlers use to block, read and
 * write on their connection.
 */
#include "tests/support/scriptedserver.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qwtest {

ScriptedServer::~ScriptedServer()
{
    stop();
}

bool ScriptedServer::start(Handler handler, int backlog, int receiveBufferBytes)
{
    m_handler = std::move(handler);
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    // On failure, any descriptor already opened stays in its member and is closed later by stop.
    if (m_listenFd < 0 || m_wakeFd < 0) return false;
    // Set before listen: accepted connections inherit it, and their window is scaled to it.
    if (receiveBufferBytes > 0 &&
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes) != 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 in the zeroed address lets the kernel choose a port; getsockname then reads back the
    // chosen one.
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::listen(m_listenFd, backlog) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    // The thread starts only once the socket listens, so port() is valid and connections can
    // already queue when start returns.
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
    return true;
}

void ScriptedServer::stop()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        const uint64_t one = 1;
        // The eventfd write wakes a thread blocked in poll, and the shutdown wakes a handler
        // blocked in recv or send. The stop token alone interrupts neither call.
        [[maybe_unused]] const ssize_t ignored = ::write(m_wakeFd, &one, sizeof one);
        {
            std::lock_guard lock(m_mutex);
            if (m_connectionFd >= 0) ::shutdown(m_connectionFd, SHUT_RDWR);
        }
        m_thread.join();
    }
    if (m_listenFd >= 0) ::close(m_listenFd);
    if (m_wakeFd >= 0) ::close(m_wakeFd);
    m_listenFd = m_wakeFd = -1;
}

void ScriptedServer::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        pollfd entries[2] = {{m_wakeFd, POLLIN, 0},
                             {m_listenFd, static_cast<short>(m_handler ? POLLIN : 0), 0}};
        // The eventfd is never read, so once written it stays readable and every pass returns here
        // until the stop check ends the loop.
        if (::poll(entries, 2, -1) < 0 || (entries[0].revents & POLLIN)) continue;
        if (!(entries[1].revents & POLLIN)) continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++m_accepted;
        {
            std::lock_guard lock(m_mutex);
            m_connectionFd = fd;
        }
        // A stop that arrives after accept skips the handler, but the connection is still counted
        // and closed.
        if (!stop.stop_requested()) m_handler(fd, stop);
        {
            std::lock_guard lock(m_mutex);
            m_connectionFd = -1;
        }
        ::close(fd);
    }
}

void holdUntilStopped(std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The predicate is never true, so only a stop request on the token ends the wait.
    wake.wait(lock, stop, [] { return false; });
}

std::string readUntil(int fd, const std::string& terminator, size_t maxBytes)
{
    std::string text;
    char byte = 0;
    // Reading one byte at a time never reads past the terminator, leaving later bytes for the next
    // call. An empty terminator reads until the peer closes or maxBytes is reached.
    while (text.size() < maxBytes && (terminator.empty() || !text.ends_with(terminator))) {
        if (::recv(fd, &byte, 1, 0) != 1) break;
        text += byte;
    }
    return text;
}

bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE; a partial
        // send loops for the rest.
        const ssize_t written = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace qwtest

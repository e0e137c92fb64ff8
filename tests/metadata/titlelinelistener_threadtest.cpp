#include "metadata/titlelinelistener.h"
#include "tests/support/manualclock.h"
#include "tests/support/peerprocess.h"
#include "tests/support/ports.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace kestrelux;
using namespace kestrelux::metadata;
using namespace std::chrono_literals;

namespace {

constexpr auto kGenerous = 20s;  // bounds a failure only
// How long a test looks for a hang-up that the listener would already have sent (it has gone back
// to its wait); passing never depends on the machine's speed.
constexpr auto kKeptFor = 500ms;

// A playout program's end of the connection.
class Client {
public:
    explicit Client(uint16_t port, const char* address = "127.0.0.1")
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &target.sin_addr);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
    }
    ~Client() { ::close(m_fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return m_connected; }
    void send(const std::string& text) { ASSERT_EQ(::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size())); }
    void hangUp() { ::shutdown(m_fd, SHUT_WR); }
    // True when the listener has closed this connection (reads end of stream).
    bool closedByPeer(std::chrono::milliseconds deadline) const
    {
        pollfd fd{m_fd, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(deadline.count())) != 1) return false;
        char byte = 0;
        return ::recv(m_fd, &byte, 1, MSG_DONTWAIT) == 0;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

class Listener : public ::testing::Test {
protected:
    void start(bool anyInterface = false)
    {
        m_port = qwtest::freeLoopbackPort();
        Message outcome = Message::fromText("stale");
        ASSERT_TRUE(m_listener.start(m_port, anyInterface, [this](const std::string& text) { record(text); }, outcome))
            << outcome.render();
        EXPECT_TRUE(outcome.isEmpty());
    }
    void record(const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        m_texts.push_back(text);
    }
    std::vector<std::string> texts()
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }
    bool waitForTexts(size_t count)
    {
        return qwtest::waitUntil([&] { return texts().size() >= count; }, kGenerous);
    }
    bool waitForBytes(uint64_t count)
    {
        return qwtest::waitUntil([&] { return m_listener.bytesReceived() >= count; }, kGenerous);
    }
    // Until the thread has dealt with everything so far and waits without a time-out: a listener
    // that dropped clients or texts after a while would have to watch the clock instead.
    bool waitForRest()
    {
        return qwtest::waitUntil([&] { return m_listener.waitsWithoutTimeOut(); }, kGenerous);
    }

    qwtest::ManualClock m_clock;
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
    uint16_t m_port = 0;
    TitleLineListener m_listener{[this] { return m_clock.now(); }};  // last: stopped first
};

TEST_F(Listener, ATextIsCompleteAfterTheQuietTimeWhileTheClientStaysConnected)
{
    start();
    Client client(m_port);
    ASSERT_TRUE(client.connected());
    client.send("Artist - Title\r\n");
    ASSERT_TRUE(waitForBytes(16));
    EXPECT_TRUE(texts().empty()) << "the clock has not moved: the text may go on";
    m_clock.advance(TitleLineListener::kQuiet);
    ASSERT_TRUE(waitForTexts(1));
    EXPECT_EQ(texts(), std::vector<std::string>{"Artist - Title\r\n"});
    // the same connection sends the next song later
    client.send("Next - Song");
    ASSERT_TRUE(waitForBytes(27));
    m_clock.advance(TitleLineListener::kQuiet);
    ASSERT_TRUE(waitForTexts(2));
    EXPECT_EQ(texts()[1], "Next - Song");
}

TEST_F(Listener, AHangUpDeliversAtOnceAndANewClientTakesOver)
{
    start();
    {
        Client first(m_port);
        first.send("One - Burst\nsecond line");
        first.hangUp();
        ASSERT_TRUE(waitForTexts(1));  // the clock stands still: the close ended the text
        EXPECT_EQ(texts()[0], "One - Burst\nsecond line");
    }
    Client second(m_port);
    second.send("Second - Client");
    ASSERT_TRUE(waitForBytes(23 + 15));
    Client third(m_port);
    ASSERT_TRUE(waitForTexts(2));  // the second's text goes out when the third arrives
    EXPECT_EQ(texts()[1], "Second - Client");
    EXPECT_TRUE(second.closedByPeer(kGenerous));
    third.send("Third - Client");
    third.hangUp();
    ASSERT_TRUE(waitForTexts(3));
    EXPECT_EQ(texts()[2], "Third - Client");
}

TEST_F(Listener, AnEndlessTextWithoutLineBreakCostsAtMost64KiB)
{
    start();
    Client client(m_port);
    const std::string flood(200'000, 'x');
    client.send(flood);
    client.hangUp();
    ASSERT_TRUE(waitForTexts(1));
    EXPECT_EQ(m_listener.bytesReceived(), flood.size());
    const std::string text = texts()[0];
    EXPECT_GT(text.size(), 0u);
    EXPECT_LE(text.size(), TitleLineListener::kMaxTextBytes);
}

// A text of the flood size does not spoil the next one on the same connection.
TEST_F(Listener, TheBoundHoldsForEachTextAndTheNextTextComesWhole)
{
    start();
    Client client(m_port);
    const std::string flood(200'000, 'x');
    client.send(flood);
    ASSERT_TRUE(waitForBytes(flood.size()));
    m_clock.advance(TitleLineListener::kQuiet);
    ASSERT_TRUE(waitForTexts(1));
    EXPECT_LE(texts()[0].size(), TitleLineListener::kMaxTextBytes);
    client.send("Next - Song");
    ASSERT_TRUE(waitForBytes(flood.size() + 11));
    m_clock.advance(TitleLineListener::kQuiet);
    ASSERT_TRUE(waitForTexts(2));
    EXPECT_EQ(texts()[1], "Next - Song");
}

// A playout program connects once and writes when the song changes; nc users type slowly.
TEST_F(Listener, AClientThatPausesBeforeItsFirstTextIsHeard)
{
    start();
    const std::chrono::milliseconds pauses[] = {500ms, 2s, 60s};
    for (const auto pause : pauses) {
        SCOPED_TRACE(pause.count());
        const size_t heard = texts().size();
        const int accepted = m_listener.clientsAccepted();
        Client client(m_port);
        ASSERT_TRUE(qwtest::waitUntil([&] { return m_listener.clientsAccepted() == accepted + 1; }, kGenerous));
        m_clock.advance(pause);
        ASSERT_TRUE(waitForRest());
        EXPECT_FALSE(client.closedByPeer(kKeptFor)) << "the quiet time ends a text, not the connection";
        const std::string text = "After - " + std::to_string(pause.count()) + " ms";
        const uint64_t received = m_listener.bytesReceived();
        client.send(text);
        ASSERT_TRUE(waitForBytes(received + text.size()));
        m_clock.advance(TitleLineListener::kQuiet);
        ASSERT_TRUE(waitForTexts(heard + 1));
        EXPECT_EQ(texts().back(), text);
    }
}

TEST_F(Listener, TwoTextsMinutesApartOnOneConnection)
{
    start();
    Client client(m_port);
    client.send("First - Song\n");
    ASSERT_TRUE(waitForBytes(13));
    m_clock.advance(TitleLineListener::kQuiet);
    ASSERT_TRUE(waitForTexts(1));
    m_clock.advance(4min);
    ASSERT_TRUE(waitForRest());
    EXPECT_FALSE(client.closedByPeer(kKeptFor));
    client.send("Second - Song\n");
    ASSERT_TRUE(waitForBytes(13 + 14));
    EXPECT_EQ(texts().size(), 1u) << "no quiet time has passed since the second text began";
    m_clock.advance(TitleLineListener::kQuiet);
    ASSERT_TRUE(waitForTexts(2));
    EXPECT_EQ(texts(), (std::vector<std::string>{"First - Song\n", "Second - Song\n"}));
}

TEST_F(Listener, ASecondClientThatPausesBeforeSendingReplacesTheFirstAndIsHeard)
{
    start();
    Client first(m_port);
    first.send("First - Song");
    ASSERT_TRUE(waitForBytes(12));
    Client second(m_port);
    ASSERT_TRUE(waitForTexts(1));  // the first's text goes out when the second arrives
    EXPECT_EQ(texts()[0], "First - Song");
    EXPECT_TRUE(first.closedByPeer(kGenerous));
    m_clock.advance(2s);
    ASSERT_TRUE(waitForRest());
    EXPECT_FALSE(second.closedByPeer(kKeptFor));
    second.send("Second - Song");
    ASSERT_TRUE(waitForBytes(12 + 13));
    m_clock.advance(TitleLineListener::kQuiet);
    ASSERT_TRUE(waitForTexts(2));
    EXPECT_EQ(texts()[1], "Second - Song");
}

// A silent client is kept without waking the listener, and a newcomer replaces it at once.
TEST_F(Listener, ASilentClientCostsOnlyItsSocketAndANewClientReplacesIt)
{
    start();
    Client silent(m_port);
    ASSERT_TRUE(qwtest::waitUntil([&] { return m_listener.clientsAccepted() == 1; }, kGenerous));
    ASSERT_TRUE(waitForRest()) << "the listener watches the clock while nothing happens";
    const uint64_t wakeUps = m_listener.wakeUps();
    m_clock.advance(10min);
    EXPECT_TRUE(m_listener.waitsWithoutTimeOut());
    EXPECT_EQ(m_listener.wakeUps(), wakeUps) << "the listener wakes up while nothing happens";
    EXPECT_FALSE(silent.closedByPeer(kKeptFor));
    Client newcomer(m_port);
    EXPECT_TRUE(silent.closedByPeer(kGenerous));
    newcomer.send("New - Client");
    newcomer.hangUp();
    ASSERT_TRUE(waitForTexts(1));
    EXPECT_EQ(texts(), std::vector<std::string>{"New - Client"});
}

TEST_F(Listener, OnlyLoopbackUnlessEveryInterfaceIsChosen)
{
    // 127.0.0.2 reaches this machine too, but not a socket bound to 127.0.0.1 alone.
    start(false);
    EXPECT_FALSE(Client(m_port, "127.0.0.2").connected());
    EXPECT_TRUE(Client(m_port, "127.0.0.1").connected());
    m_listener.stop();
    start(true);
    Client other(m_port, "127.0.0.2");
    ASSERT_TRUE(other.connected());
    other.send("Any - Interface");
    other.hangUp();
    ASSERT_TRUE(waitForTexts(1));
    EXPECT_EQ(texts()[0], "Any - Interface");
}

TEST_F(Listener, APortInUseIsRefusedAndARebuiltListenerBindsAtOnce)
{
    start();
    TitleLineListener second;
    Message outcome;
    EXPECT_FALSE(second.start(m_port, false, [](const std::string&) {}, outcome));
    EXPECT_EQ(outcome.render(), "Port " + std::to_string(m_port) +
                                    " is already in use (is Rocket Broadcaster or another program listening there?).");
    {
        Client client(m_port);  // leaves a connection in TIME_WAIT on the listener's side
        client.send("a - b");
        ASSERT_TRUE(waitForBytes(5));
    }
    m_listener.stop();
    Message again;
    EXPECT_TRUE(m_listener.start(m_port, false, [](const std::string&) {}, again)) << again.render();
}

}  // namespace

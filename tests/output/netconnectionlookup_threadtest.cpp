#include "output/netconnection.h"

#include "tests/support/closedport.h"
#include "tests/support/peerprocess.h"
#include "tests/support/scriptedserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using kestrelux::LookupPool;
using kestrelux::Message;
using kestrelux::NetConnection;
using kestrelux::NetEndpoint;
using kestrelux::SinkFailureKind;
using namespace std::chrono_literals;

namespace {

// Far longer than any bound below: only a connection that gives the lookup up meets them.
constexpr auto kHold = 10min;
constexpr auto kBound = 60s;

// A name server that does not answer: each lookup waits until released (or kHold), then fails. The
// resolver owns its gate, as a lookup that was given up may still wait on it after the test.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int waiting = 0;

    void release()
    {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
    int waitingNow()
    {
        std::lock_guard lock(mutex);
        return waiting;
    }
};

kestrelux::NameResolver heldResolver(const std::shared_ptr<Gate>& gate)
{
    return [gate](const std::string&, uint16_t, std::vector<NetEndpoint>&, std::string& errorText) {
        std::unique_lock lock(gate->mutex);
        ++gate->waiting;
        gate->changed.wait_for(lock, kHold, [&] { return gate->released; });
        --gate->waiting;
        errorText = "held";
        return false;
    };
}

struct Attempt {
    bool connected = true;
    SinkFailureKind kind = SinkFailureKind::None;
    Message error;
    std::atomic<bool> ended{false};
};

// An interrupt from another thread (a stop, a cancel, the exit) ends a connect that waits on its lookup.
TEST(NetConnectionLookup, AnInterruptEndsAConnectWhoseLookupHolds)
{
    const auto gate = std::make_shared<Gate>();
    NetConnection connection(heldResolver(gate));
    Attempt attempt;
    // no time-out of its own: only the interrupt can end it
    std::thread connecting([&] {
        attempt.connected = connection.connect("radio.test", 8000, 0, attempt.kind, attempt.error);
        attempt.ended = true;
    });
    ASSERT_TRUE(qwtest::waitUntil([&] { return gate->waitingNow() > 0; }, kBound));
    connection.interrupt();
    EXPECT_TRUE(qwtest::waitUntil([&] { return attempt.ended.load(); }, kBound))
        << "it waited for the lookup";
    gate->release();
    connecting.join();
    EXPECT_FALSE(attempt.connected);
    EXPECT_EQ(attempt.kind, SinkFailureKind::ConnectionLost);
    EXPECT_EQ(attempt.error.render(), "The connection was given up.");
}

// A name server that never answers is given up at the lookup's own limit, not at the connect's time-out
// or a login's deadline: those are for the server, and count from when its addresses are known.
TEST(NetConnectionLookup, OnlyTheLimitEndsTheWaitForANameServerThatNeverAnswers)
{
    struct Case {
        const char* name;
        int64_t timeoutMs;
        std::optional<std::chrono::milliseconds> deadline;
    };
    const Case cases[] = {
        {"the connect's time-out", 100, std::nullopt},
        {"the login's deadline", 0, 100ms},
    };
    constexpr auto kLimit = 1500ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto gate = std::make_shared<Gate>();
        NetConnection connection(heldResolver(gate));
        connection.setLookupLimit(kLimit);
        if (c.deadline) connection.setDeadline(*c.deadline);
        Attempt attempt;
        const auto started = std::chrono::steady_clock::now();
        std::thread connecting([&] {
            attempt.connected =
                connection.connect("radio.test", 8000, c.timeoutMs, attempt.kind, attempt.error);
            attempt.ended = true;
        });
        EXPECT_TRUE(qwtest::waitUntil([&] { return attempt.ended.load(); }, kBound))
            << "it waited for the lookup";
        const auto took = std::chrono::steady_clock::now() - started;
        gate->release();
        connecting.join();
        EXPECT_GE(took, kLimit) << "something other than the limit gave the lookup up";
        EXPECT_FALSE(attempt.connected);
        EXPECT_EQ(attempt.kind, SinkFailureKind::HostNotFound);
        EXPECT_EQ(attempt.error.render(), "Cannot resolve radio.test: Temporary failure in name resolution");
        EXPECT_FALSE(connection.deadlinePassed());
    }
}

// A name server that answers after the connect's time-out and after a login's deadline: the connect goes
// through, and the deadline still bounds a server that then says nothing, counted from the answer.
TEST(NetConnectionLookup, ALateAnswerConnectsAndTheDeadlineCountsFromIt)
{
    using Clock = std::chrono::steady_clock;
    qwtest::ScriptedServer silent;  // listens, never accepts: the kernel takes the connect
    ASSERT_TRUE(silent.start(nullptr));
    constexpr auto kDeadline = 300ms;
    const auto answerAt = Clock::now() + 3 * kDeadline;
    const uint16_t port = silent.port();
    // when the name server was asked; written before the answer, read after it
    const auto askedAt = std::make_shared<Clock::time_point>();
    NetConnection connection(
        [answerAt, port, askedAt](const std::string&, uint16_t, std::vector<NetEndpoint>& out, std::string&) {
            *askedAt = Clock::now();
            std::this_thread::sleep_until(answerAt);
            out = {{"127.0.0.1", port}};
            return true;
        });
    const auto deadlineSet = Clock::now();
    connection.setDeadline(kDeadline);
    SinkFailureKind kind = SinkFailureKind::None;
    Message error;
    ASSERT_TRUE(connection.connect("radio.test", port, kDeadline.count(), kind, error)) << error.render();
    EXPECT_GE(Clock::now(), answerAt);

    std::string head;
    EXPECT_FALSE(connection.readHeader(head, 1024));
    EXPECT_TRUE(connection.deadlinePassed());
    // The deadline moved by at least the time the name server took.
    EXPECT_GE(Clock::now(), deadlineSet + kDeadline + (answerAt - *askedAt)) << "the lookup's time counted";
}

// Reconnects to a name whose lookup was given up at its limit wait for that lookup, however many there are:
// one lookup at a time for a connection, which takes the answer when it comes.
TEST(NetConnectionLookup, AReconnectWaitsForTheLookupItGaveUp)
{
    struct Lookups {
        std::mutex mutex;
        std::condition_variable changed;
        bool answer = false;
        int started = 0;
    };
    const auto lookups = std::make_shared<Lookups>();
    const auto pool = LookupPool::create(
        [lookups](const std::string&, uint16_t port, std::vector<NetEndpoint>& out, std::string&) {
            std::unique_lock lock(lookups->mutex);
            ++lookups->started;
            lookups->changed.wait_for(lock, kHold, [&] { return lookups->answer; });
            out = {{"127.0.0.1", port}};
            return true;
        });
    NetConnection connection(pool);
    connection.setLookupLimit(200ms);
    const qwtest::ClosedPort closed;
    SinkFailureKind kind = SinkFailureKind::None;
    Message error;
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_FALSE(connection.connect("radio.test", closed.port(), 1000, kind, error));
        EXPECT_EQ(kind, SinkFailureKind::HostNotFound);
    }
    // the lookup's thread may not have run yet on a loaded machine
    ASSERT_TRUE(qwtest::waitUntil(
        [&] {
            std::lock_guard lock(lookups->mutex);
            return lookups->started > 0;
        },
        kBound));
    {
        std::lock_guard lock(lookups->mutex);
        EXPECT_EQ(lookups->started, 1);
    }
    // The next reconnect waits for it and takes its answer.
    connection.setLookupLimit(NetConnection::kLookupLimit);
    Attempt reconnect;
    std::thread connecting([&] {
        reconnect.connected =
            connection.connect("radio.test", closed.port(), 1000, reconnect.kind, reconnect.error);
        reconnect.ended = true;
    });
    EXPECT_TRUE(
        qwtest::waitUntil([&] { return pool->waitersFor("radio.test", closed.port()) == 1; }, kBound));
    {
        std::lock_guard lock(lookups->mutex);
        lookups->answer = true;
    }
    lookups->changed.notify_all();
    connecting.join();
    EXPECT_FALSE(reconnect.connected);
    EXPECT_EQ(reconnect.kind, SinkFailureKind::ConnectionRefused) << reconnect.error.render();
    std::lock_guard lock(lookups->mutex);
    EXPECT_EQ(lookups->started, 1);
}

// Connections that share lookups (the program's do: a stream, its reconnects, its title updates and
// polls) start one for a host and port: one that gives it up at its limit leaves it to the next, and
// each takes the answer when it comes. An answered lookup is not kept, and another port is another name.
TEST(NetConnectionLookup, ConnectionsThatShareLookupsStartOneForAHostAndPort)
{
    struct Lookups {
        std::mutex mutex;
        std::condition_variable changed;
        bool answer = false;
        std::vector<uint16_t> started;  // the port of each lookup
    };
    const auto state = std::make_shared<Lookups>();
    const auto pool = LookupPool::create(
        [state](const std::string&, uint16_t port, std::vector<NetEndpoint>& out, std::string&) {
            std::unique_lock lock(state->mutex);
            state->started.push_back(port);
            state->changed.notify_all();
            state->changed.wait_for(lock, kHold, [&] { return state->answer; });
            out = {{"127.0.0.1", port}};
            return true;
        });
    const auto startedNow = [&] {
        std::lock_guard lock(state->mutex);
        return state->started;
    };
    const qwtest::ClosedPort closed;
    SinkFailureKind kind = SinkFailureKind::None;
    Message error;
    for (int request = 0; request < 3; ++request) {
        NetConnection connection(pool);
        connection.setLookupLimit(200ms);
        EXPECT_FALSE(connection.connect("radio.test", closed.port(), 1000, kind, error));
        EXPECT_EQ(kind, SinkFailureKind::HostNotFound);
    }
    ASSERT_TRUE(qwtest::waitUntil([&] { return !startedNow().empty(); }, kBound));
    EXPECT_EQ(startedNow(), std::vector<uint16_t>{closed.port()});
    EXPECT_EQ(pool->lookupsUnderWay(), 1u);

    // One waits while the lookup is answered.
    Attempt waiting;
    NetConnection waiter(pool);
    std::thread connecting([&] {
        waiting.connected = waiter.connect("radio.test", closed.port(), 1000, waiting.kind, waiting.error);
        waiting.ended = true;
    });
    ASSERT_TRUE(
        qwtest::waitUntil([&] { return pool->waitersFor("radio.test", closed.port()) == 1; }, kBound));
    {
        std::lock_guard lock(state->mutex);
        state->answer = true;
    }
    state->changed.notify_all();
    connecting.join();
    EXPECT_EQ(waiting.kind, SinkFailureKind::ConnectionRefused) << waiting.error.render();
    EXPECT_EQ(startedNow().size(), 1u);
    EXPECT_TRUE(qwtest::waitUntil([&] { return pool->lookupsUnderWay() == 0; }, kBound));

    const uint16_t otherPort = closed.port() == 1 ? 2 : closed.port() - 1;
    for (const uint16_t port : {closed.port(), otherPort}) {
        NetConnection connection(pool);
        connection.connect("radio.test", port, 1000, kind, error);
        EXPECT_NE(kind, SinkFailureKind::HostNotFound) << error.render();
    }
    EXPECT_EQ(startedNow(), (std::vector<uint16_t>{closed.port(), closed.port(), otherPort}));
}

// A lookup that was given up ends later on its own thread; the connection, already gone by then, is not
// touched, and a new connection looks the name up anew.
TEST(NetConnectionLookup, ALookupGivenUpFinishesAloneAfterItsConnectionIsGone)
{
    const auto gate = std::make_shared<Gate>();
    {
        NetConnection connection(heldResolver(gate));
        connection.interrupt();
        SinkFailureKind kind = SinkFailureKind::None;
        Message error;
        EXPECT_FALSE(connection.connect("radio.test", 8000, 0, kind, error));
        EXPECT_EQ(kind, SinkFailureKind::ConnectionLost);
    }
    {
        auto connection = std::make_unique<NetConnection>(heldResolver(gate));
        Attempt attempt;
        std::thread connecting([&] {
            attempt.connected = connection->connect("radio.test", 8000, 0, attempt.kind, attempt.error);
            attempt.ended = true;
        });
        ASSERT_TRUE(qwtest::waitUntil([&] { return gate->waitingNow() > 0; }, kBound));
        connection->interrupt();
        connecting.join();
        connection.reset();
    }
    EXPECT_EQ(gate->waitingNow(), 1);
    gate->release();
    EXPECT_TRUE(qwtest::waitUntil([&] { return gate->waitingNow() == 0; }, kBound));
}

}  // namespace

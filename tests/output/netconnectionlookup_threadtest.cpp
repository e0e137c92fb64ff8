#include "output/netconnection.h"

#include "tests/support/peerprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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
    EXPECT_TRUE(qwtest::waitUntil([&] { return attempt.ended.load(); }, kBound)) << "it waited for the lookup";
    gate->release();
    connecting.join();
    EXPECT_FALSE(attempt.connected);
    EXPECT_EQ(attempt.kind, SinkFailureKind::ConnectionLost);
    EXPECT_EQ(attempt.error.render(), "The connection was given up.");
}

// The connect's time-out, and a login's deadline, end the wait for a name server that never answers,
// as they end the wait for a server that never answers.
TEST(NetConnectionLookup, TheTimeOutAndTheDeadlineCoverTheLookup)
{
    struct Case {
        const char* name;
        int64_t timeoutMs;
        std::optional<std::chrono::milliseconds> deadline;
        bool deadlinePassed;
    };
    const Case cases[] = {
        {"the connect's time-out", 1500, std::nullopt, false},
        {"the login's deadline", 0, 1500ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto gate = std::make_shared<Gate>();
        NetConnection connection(heldResolver(gate));
        if (c.deadline) connection.setDeadline(*c.deadline);
        Attempt attempt;
        std::thread connecting([&] {
            attempt.connected = connection.connect("radio.test", 8000, c.timeoutMs, attempt.kind, attempt.error);
            attempt.ended = true;
        });
        EXPECT_TRUE(qwtest::waitUntil([&] { return attempt.ended.load(); }, kBound)) << "it waited for the lookup";
        gate->release();
        connecting.join();
        EXPECT_FALSE(attempt.connected);
        EXPECT_EQ(attempt.kind, SinkFailureKind::HostNotFound);
        EXPECT_EQ(attempt.error.render(), "Cannot resolve radio.test: Temporary failure in name resolution");
        EXPECT_EQ(connection.deadlinePassed(), c.deadlinePassed);
    }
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

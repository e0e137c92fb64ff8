#include "metadata/listenerstats.h"
#include "output/httptext.h"
#include "output/icecastsink.h"
#include "output/lookuppool.h"
#include "output/servertype.h"
#include "tests/metadata/heldlookup.h"
#include "tests/output/sinkpeer.h"
#include "tests/support/icecastserver.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace kestrelux;
using namespace std::chrono_literals;

constexpr int64_t kPeerTimeoutMs = 20000;
constexpr auto kBound = 60s;  // bounds a failure only

// Runs the name server again however the test ends: a lookup left waiting would outlive the test.
struct NameServerComesBack {
    ~NameServerComesBack() { qwtest::startNameServer(); }
};

// The name server dies during a broadcast; the stream stays up on its open connection. Every title
// update, status poll and reconnect to the server's host and port then waits for one lookup, not one
// each, and when the name server answers it they all go through; a later title asks the name server
// anew.
TEST(DeadNameServer, TitlesPollsAndReconnectsWaitForOneLookupAndGoThroughOnItsAnswer)
{
    QW_REQUIRE_PROGRAM("icecast2");
    QW_REQUIRE_PROGRAM("ffmpeg");
    qwtest::TempDir dir;
    qwtest::IcecastServer server;
    std::string error;
    ASSERT_TRUE(server.start({}, error)) << error;
    const std::string host = "radio.dying.test";
    const uint16_t port = server.port();
    const auto config = [&](const std::string& mount) {
        SinkConfig config;
        config.address.scheme = "http";
        config.address.user = "source";
        config.address.password = server.options().sourcePassword;
        config.address.host = host;
        config.address.port = port;
        config.address.path = mount;
        config.contentType = "audio/mpeg";
        config.bitrateKbps = 128;
        config.connectTimeoutMs = kPeerTimeoutMs;
        config.sendTimeoutMs = kPeerTimeoutMs;
        return config;
    };
    const std::string audio = qwtest::encodedTone(dir, "mp3");
    ASSERT_FALSE(audio.empty());
    IcecastSink stream;
    ASSERT_TRUE(stream.connect(config("/live.mp3"))) << stream.failureMessage().render();
    ASSERT_TRUE(qwtest::feedUntil(stream, audio, [&] { return server.mountIsLive("/live.mp3"); }));

    const NameServerComesBack comesBack;
    qwtest::stopNameServer();
    const std::shared_ptr<LookupPool> lookups = LookupPool::system();
    const int waitedBefore = qwtest::lookupsThatWaitedForTheNameServer();
    constexpr int kTitles = 3, kPolls = 3, kReconnects = 2;
    std::atomic<int> titlesSent{0}, countsRead{0}, reconnected{0};
    std::vector<std::thread> requests;
    for (int i = 0; i < kTitles; ++i) {
        requests.emplace_back([&, i] {
            StreamMetadata title;
            title.artist = "Artist";
            title.title = "Title " + std::to_string(i);
            IcecastSink titleSink;
            Message titleError;
            if (titleSink.updateTitle(config("/live.mp3"), title, titleError)) ++titlesSent;
        });
    }
    for (int i = 0; i < kPolls; ++i) {
        requests.emplace_back([&] {
            ServerAddress address = config("/live.mp3").address;
            ListenerCount count;
            Message pollError;
            if (fetchListenerStats(kServerIcecast2, address, 1, "", "", 5000, count, pollError, {}))
                ++countsRead;
        });
    }
    for (int i = 0; i < kReconnects; ++i) {
        requests.emplace_back([&, i] {
            IcecastSink sink;
            if (sink.connect(config("/other" + std::to_string(i) + ".mp3"))) ++reconnected;
        });
    }
    const int requestCount = kTitles + kPolls + kReconnects;
    // the lookup's own thread may reach the name server after its waiters on a loaded machine
    const bool allWait = qwtest::waitUntil(
        [&] {
            return lookups->waitersFor(host, port) == requestCount &&
                   qwtest::lookupsWaitingForTheNameServer() > 0;
        },
        kBound);
    EXPECT_TRUE(allWait) << lookups->waitersFor(host, port) << " of " << requestCount << " wait for "
                         << qwtest::lookupsWaitingForTheNameServer() << " lookups";
    EXPECT_EQ(qwtest::lookupsWaitingForTheNameServer(), 1);

    qwtest::startNameServer();
    for (std::thread& request : requests)
        request.join();
    EXPECT_EQ(titlesSent.load(), kTitles);
    EXPECT_EQ(countsRead.load(), kPolls);
    EXPECT_EQ(reconnected.load(), kReconnects);
    // none of them gave up on the lookup and asked again while the name server was away
    EXPECT_EQ(qwtest::lookupsThatWaitedForTheNameServer() - waitedBefore, 1);

    // An answered lookup is not kept: with the name server gone again, the next title waits for a new one.
    qwtest::stopNameServer();
    StreamMetadata lastTitle;
    lastTitle.artist = "Artist";
    lastTitle.title = "The last";
    std::atomic<bool> lastSent{false};
    std::thread last([&] {
        IcecastSink titleSink;
        Message titleError;
        lastSent = titleSink.updateTitle(config("/live.mp3"), lastTitle, titleError);
    });
    EXPECT_TRUE(qwtest::waitUntil([] { return qwtest::lookupsWaitingForTheNameServer() == 1; }, kBound));
    qwtest::startNameServer();
    last.join();
    EXPECT_TRUE(lastSent.load());
    // icecast2 shows a new title with the stream's next data
    EXPECT_TRUE(qwtest::feedUntil(stream, audio, [&] {
        return server.mountTitle("/live.mp3") == songText(lastTitle);
    })) << server.mountTitle("/live.mp3");
}

}  // namespace

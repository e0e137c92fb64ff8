#include "engine/streammetadata.h"
#include "output/httptext.h"
#include "output/icecastsink.h"
#include "tests/output/sinkpeer.h"
#include "tests/support/icecastserver.h"
#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace kestrelux {
namespace {

constexpr const char* kSlowHost = "radio.slow.invalid";
constexpr int kLookupMs = 2500;
// Shorter than the lookup: before, each of them gave the lookup up.
constexpr int64_t kTimeoutMs = 1000;

// The name server answers every lookup of the slow name after kLookupMs. Set before any thread runs: the
// stand-in reads the environment.
struct SlowName {
    SlowName()
    {
        ::setenv("QW_TEST_SLOW_LOOKUP_NAMES", kSlowHost, 1);
        ::setenv("QW_TEST_SLOW_LOOKUP_MS", std::to_string(kLookupMs).c_str(), 1);
    }
};
const SlowName slowName;

SinkConfig byName(const qwtest::IcecastServer& server, const std::string& mount)
{
    SinkConfig config;
    config.address.scheme = "http";
    config.address.user = "source";
    config.address.password = server.options().sourcePassword;
    config.address.host = kSlowHost;
    config.address.port = server.port();
    config.address.path = mount;
    config.bitrateKbps = 128;
    config.connectTimeoutMs = kTimeoutMs;
    config.sendTimeoutMs = kTimeoutMs;
    return config;
}

// A name server that answers after 5 s is common (a dead first nameserver line in resolv.conf). The
// connect's time-out and the title exchange's deadline are for the server: the stream goes on air and
// its titles arrive.
TEST(SlowNameServer, TheStreamConnectsAndItsTitlesArrive)
{
    QW_REQUIRE_PROGRAM("icecast2");
    QW_REQUIRE_PROGRAM("ffmpeg");
    qwtest::TempDir dir;
    qwtest::IcecastServer server;
    std::string startError;
    ASSERT_TRUE(server.start({}, startError)) << startError;
    const std::string audio = qwtest::encodedTone(dir, "mp3");
    ASSERT_FALSE(audio.empty());
    const SinkConfig config = byName(server, "/slow.mp3");

    const auto started = std::chrono::steady_clock::now();
    IcecastSink sink;
    ASSERT_TRUE(sink.connect(config)) << sink.failureMessage().render();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kLookupMs));
    ASSERT_TRUE(qwtest::feedUntil(sink, audio, [&] { return server.mountIsLive("/slow.mp3"); }));

    IcecastSink titleSink;
    const StreamMetadata title{"Slow Artist", "Late Answer", "", "", ""};
    Message error;
    EXPECT_TRUE(titleSink.updateTitle(config, title, error)) << error.render();
    EXPECT_TRUE(qwtest::feedUntil(sink, audio, [&] {
        return server.mountTitle("/slow.mp3") == songText(title);
    })) << server.mountTitle("/slow.mp3");
}

}  // namespace
}  // namespace kestrelux

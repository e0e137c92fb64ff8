// The settings dialog's connection test must try the login that Connect makes: the same type, address,
// user, secret, station, stream ID and content type, and the same refusal where Connect refuses.
#include "engine/iencoder.h"
#include "gui/settings/connectiontest.h"
#include "tests/gui/windowfixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using kestrelux::ServerType;

// Each case hands one profile both to the window's streamConfigFor, which is what Connect starts,
// and to planConnectionTest. The two must agree on whether a login can start and, when it can, on
// every field of that login.
TEST(ConnectionTestPlan, TriesTheLoginThatConnectStartsForEveryServerType)
{
    qwtest::WindowSetup setup;
    // Both a password and a stream key are stored under the id "s" that icecastServer gives each
    // profile, so whichever secret a type reads is there to compare.
    setup.secrets["Quillonwave/server/s"] = "pw";
    setup.secrets["Quillonwave/streamkey/s"] = "key";
    auto window = setup.open();

    struct Case {
        const char* name;
        ServerType type;
        const char* url;
        bool tls;
        const char* format;
        const char* error;  // empty: both start
    };
    const Case cases[] = {
        {"icecast 2", ServerType::Icecast2, "http://127.0.0.1:8000/live", false, "opus", ""},
        {"icecast 2 over TLS", ServerType::Icecast2, "127.0.0.1:8443/live", true, "mp3", ""},
        {"shoutcast 1", ServerType::Shoutcast1, "http://127.0.0.1:8000", false, "mp3", ""},
        {"shoutcast 2", ServerType::Shoutcast2, "http://127.0.0.1:8000", false, "aac", ""},
        {"rtmp", ServerType::Rtmp, "rtmp://127.0.0.1/live", false, "aac", ""},
        {"rtmps", ServerType::Rtmp, "rtmps://127.0.0.1:4443/live", false, "aac", ""},
        {"rtmp over http", ServerType::Rtmp, "http://127.0.0.1/live", false, "aac",
         "The server address must start with rtmp:// or rtmps://."},
        {"unknown type", ServerType::Unknown, "http://127.0.0.1:8000/live", false, "mp3", "Unknown server type."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh profile, so no setting carries over from the case before.
        // Station name and stream ID are set in every case so that both take part in the
        // comparison.
        kestrelux::ServerProfile profile = setup.icecastServer("s", 8000, "/live");
        profile.type = c.type;
        profile.url = c.url;
        profile.useTls = c.tls;
        profile.format = c.format;
        profile.stationName = "Night Radio";
        profile.shoutcastStreamId = 4;

        kestrelux::StreamOutput::Config started;
        std::function<QString()> connectError;
        // On refusal, connectError is a function that produces Connect's message; it is only
        // called when connects is false.
        const bool connects = window->streamConfigFor(profile, started, connectError);
        QString testError;
        const std::optional<kestrelux::gui::ConnectionTestPlan> plan =
            kestrelux::gui::planConnectionTest(profile, setup.config.video, QString(), testError);

        // Both must refuse or both must start. testError is printed so a mismatch shows why the
        // plan refused.
        ASSERT_EQ(connects, plan.has_value()) << testError.toStdString();
        if (!connects) {
            EXPECT_EQ(connectError().toStdString(), c.error);
            EXPECT_EQ(testError.toStdString(), c.error);
            continue;
        }
        // A case that names an error must not see both paths start.
        EXPECT_STREQ(c.error, "");
        const kestrelux::SinkConfig& tried = plan->sink;
        EXPECT_EQ(plan->serverType, started.serverType);
        EXPECT_EQ(tried.address.scheme, started.sink.address.scheme);
        EXPECT_EQ(tried.address.host, started.sink.address.host);
        EXPECT_EQ(tried.address.port, started.sink.address.port);
        EXPECT_EQ(tried.address.path, started.sink.address.path);
        EXPECT_EQ(tried.address.user, started.sink.address.user);
        EXPECT_EQ(tried.address.password, started.sink.address.password);
        EXPECT_EQ(tried.streamKey, started.sink.streamKey);
        EXPECT_EQ(tried.stationName, started.sink.stationName);
        EXPECT_EQ(tried.streamId, started.sink.streamId);
        // The encoder bitrate is cast to uint32_t before it is compared with the sink's bitrate.
        EXPECT_EQ(tried.bitrateKbps, static_cast<uint32_t>(started.encoder.bitrateKbps));
        // The content type is checked against the mime type of an encoder built for the format
        // Connect chose, not against a fixed string.
        const std::unique_ptr<kestrelux::IEncoder> encoder = kestrelux::createEncoder(started.format);
        ASSERT_TRUE(encoder);
        EXPECT_EQ(tried.contentType, encoder->mimeType());
        // At least one secret must reach the login; a plan with neither password nor stream key
        // fails here.
        EXPECT_FALSE(tried.address.password.empty() && tried.streamKey.empty()) << "a login without secret";
    }
}

}  // namespace

/*
 * Checks the servers dialog's connection test from click to verdict. Each test builds a
 * configuration around one server, opens the dialog on it and types the secret. runTest then
 * clicks Test connection and runs the event loop until the button is enabled again, and reads the
 * label's text and colour. Real icecast2, nginx RTMP and Shoutcast 2 test servers and scripted
 * sockets cover the verdicts, the login's content type, saved secrets of a copied server, input
 * errors caught before any connection, and late results after the selection changed. One test
 * drives startConnectionTest and describeConnectionTest directly.
 */
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "engine/encoderconfig.h"
#include "engine/iencoder.h"
#include "gui/common/oneoffthreads.h"
#include "gui/settings/connectiontest.h"
#include "gui/settings/serversecrets.h"
#include "output/icecastsink.h"
#include "output/istreamsink.h"
#include "tests/gui/serverspagefixture.h"
#include "tests/support/closedport.h"
#include "tests/support/icecastserver.h"
#include "tests/support/nginxrtmp.h"
#include "tests/support/opensslserver.h"
#include "tests/support/peerprocess.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/shoutcast2server.h"
#include "tests/support/testca.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using kestrelux::AppConfig;
using kestrelux::ServerProfile;
using qwtest::ServersDialog;

// Style sheets the result label carries for a working connection and for a failure.
const QString kGreen = QStringLiteral("color: #2e7d32;");
const QString kRed = QStringLiteral("color: #c62828;");

// A configuration whose only server is also the active one, so the dialog opens with that server
// in the form.
AppConfig oneServer(const ServerProfile& server)
{
    AppConfig config;
    config.servers.push_back(server);
    config.activeServerId = server.id;
    return config;
}

// What the label showed once the test ended, read after the event loop has run.
struct Outcome {
    QString text;
    QString style;
    bool startedOnWorker = false;  // the dialog said "Testing..." and went on handling events
};

// Clicks "Test connection" and waits, with the event loop running, for the label's verdict.
Outcome runTest(const ServersDialog& d)
{
    Outcome outcome;
    auto* button = d.field<QPushButton>("testConnection");
    QLabel* label = d.field<QLabel>("testResult");
    button->click();
    // Input errors set the final text during the click itself and leave the button enabled. Only a
    // test handed to the worker shows Testing... with the button disabled, and only then is there
    // anything to wait for.
    outcome.startedOnWorker = label->text() == QStringLiteral("Testing...") && !button->isEnabled();
    if (outcome.startedOnWorker) {
        // The login's own time-outs end it within seconds; only a hung test reaches this bound, also
        // on a starved machine (one run under load waited more than 30 s).
        EXPECT_TRUE(qwtest::processEventsUntil([&] { return button->isEnabled(); }, 180000));
    }
    outcome.text = label->text();
    outcome.style = label->styleSheet();
    return outcome;
}

// TLS is set through useTls alone: the URL keeps the http scheme and the caller's port, which for
// TLS must be the server's TLS port.
ServerProfile icecastProfile(uint16_t port, const std::string& mount, bool tls = false)
{
    ServerProfile server =
        qwtest::serverProfile("ice1", "Ice", "icecast2", "http://127.0.0.1:" + std::to_string(port) + mount);
    server.useTls = tls;
    return server;
}

class ConnectionTestIcecast : public ::testing::Test {
protected:
    // Needs the icecast2 and openssl programs. The test CA is trusted, so the server's localhost
    // certificate passes while a self-signed one does not.
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("icecast2");
        QW_REQUIRE_PROGRAM("openssl");
        ASSERT_TRUE(m_ca.ok()) << m_ca.error();
        m_ca.trustCa();
        qwtest::IcecastServer::Options options;
        // The same server listens on a plain port and on a TLS port that uses this certificate and
        // key.
        options.tlsPemPath = m_ca.localhost().bothFile;
        std::string error;
        ASSERT_TRUE(m_server.start(options, error)) << error;
    }

    qwtest::TestCa m_ca;
    qwtest::IcecastServer m_server;
};

TEST_F(ConnectionTestIcecast, TellsWhatIsWrongWithoutBlockingTheWindow)
{
    // Something already feeds /busy.mp3.
    kestrelux::SinkConfig feed;
    feed.address.user = "source";
    feed.address.password = m_server.options().sourcePassword;
    feed.address.host = "127.0.0.1";
    feed.address.port = m_server.port();
    feed.address.path = "/busy.mp3";
    // This source holds /busy.mp3 through all the cases, which gives the busy mount case its
    // conflict.
    kestrelux::IcecastSink first;
    ASSERT_TRUE(first.connect(feed)) << first.failureMessage().render();

    // Serves a self-signed certificate that the trusted CA did not issue.
    qwtest::OpensslServer untrusted;
    ASSERT_TRUE(untrusted.start(m_ca.selfSigned())) << untrusted.log();
    // A port on which nothing listens, for the refused connection case.
    const qwtest::ClosedPort closed;
    ASSERT_NE(closed.port(), 0);

    struct Case {
        const char* what;
        uint16_t port;
        const char* mount;
        bool tls;
        const char* password;
        const char* format;
        QString expected;  // the label starts with it
        bool works;
    };
    const std::string secret = m_server.options().sourcePassword;
    // Each expected text is a prefix, since a failure may add detail after it. A working test
    // paints the label green and any failure red.
    const Case cases[] = {
        {"works", m_server.port(), "/live.mp3", false, secret.c_str(), "mp3",
         QStringLiteral("Connection works. You can go on air."), true},
        {"works with AAC", m_server.port(), "/live.aac", false, secret.c_str(), "aac",
         QStringLiteral("Connection works. You can go on air."), true},
        {"works over TLS", m_server.tlsPort(), "/live.mp3", true, secret.c_str(), "mp3",
         QStringLiteral("Connection works. You can go on air."), true},
        {"wrong password", m_server.port(), "/live.mp3", false, "wrong", "mp3",
         QStringLiteral("Wrong user name or password."), false},
        {"mount in use", m_server.port(), "/busy.mp3", false, secret.c_str(), "mp3",
         QStringLiteral("The login works, but mount point /busy.mp3 is busy"), false},
        {"closed port", closed.port(), "/live.mp3", false, secret.c_str(), "mp3",
         QStringLiteral("Nothing answers on port %1 of 127.0.0.1.").arg(closed.port()), false},
        {"untrusted certificate", untrusted.port(), "/live.mp3", true, secret.c_str(), "mp3",
         QStringLiteral("The encrypted (SSL/TLS) connection did not work:"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerProfile server = icecastProfile(c.port, c.mount, c.tls);
        server.format = c.format;
        // A fresh dialog per case. The profile carries no password, so it is typed into the field.
        ServersDialog d(oneServer(server));
        QTest::keyClicks(d.edit("serverPassword"), QString::fromUtf8(c.password));
        const Outcome outcome = runTest(d);
        EXPECT_TRUE(outcome.startedOnWorker);
        EXPECT_TRUE(outcome.text.startsWith(c.expected)) << outcome.text.toStdString();
        EXPECT_EQ(outcome.style, c.works ? kGreen : kRed);
    }
    // No case, not even the busy mount case, pushed the first source off its mount.
    EXPECT_TRUE(first.isConnected());
}

// The test logs in over TLS and goes; icecast2 must not keep the mount for the source that tested it, or
// the stream that follows is refused as "already in use".
TEST_F(ConnectionTestIcecast, ATestOverTlsLeavesTheMountToTheStream)
{
    ServersDialog d(oneServer(icecastProfile(m_server.tlsPort(), "/tested.mp3", true)));
    QTest::keyClicks(d.edit("serverPassword"), QString::fromStdString(m_server.options().sourcePassword));
    const Outcome outcome = runTest(d);
    ASSERT_EQ(outcome.style, kGreen) << outcome.text.toStdString();

    // The real stream connects over TLS to the same mount the test used.
    kestrelux::SinkConfig stream;
    stream.address.scheme = "https";
    stream.address.user = "source";
    stream.address.password = m_server.options().sourcePassword;
    stream.address.host = "127.0.0.1";
    stream.address.port = m_server.tlsPort();
    stream.address.path = "/tested.mp3";
    // icecast2 may take a moment to drop the tested source, and connecting before that would hit a
    // busy mount.
    EXPECT_TRUE(
        qwtest::waitUntil([&] { return !m_server.mountIsLive("/tested.mp3"); }, std::chrono::seconds(20)));
    kestrelux::IcecastSink sink;
    EXPECT_TRUE(sink.connect(stream)) << sink.failureMessage().render();
}

// A copy of a server with a saved password, tested before OK: the field says the saved password is
// kept, so the test logs in with the password the copy has after OK, the original's.
TEST_F(ConnectionTestIcecast, CopyIsTestedWithThePasswordItGetsOnOk)
{
    // Each case saves a different password for the original. The copy has none typed, so the
    // verdict shows which password the test used.
    const struct {
        const char* what;
        std::string saved;
        QString expected;  // the label starts with it
        bool works;
    } cases[] = {
        {"right password saved", m_server.options().sourcePassword,
         QStringLiteral("Connection works. You can go on air."), true},
        {"wrong password saved", "wrong", QStringLiteral("Wrong user name or password."), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServerProfile original = icecastProfile(m_server.port(), "/live.mp3");
        original.id = "dup1";  // saved secrets stay out of the other tests' servers
        std::string error;
        // The password is saved under the original's credential target only, and the form holds
        // none.
        ASSERT_TRUE(kestrelux::writeCredential(kestrelux::passwordTarget(original), c.saved, error)) << error;
        ServersDialog d(oneServer(original));
        // The copy is appended and selected. Its password field is empty, and the placeholder says
        // the saved password is kept.
        d.field<QPushButton>("duplicateServer")->click();
        ASSERT_EQ(d.list()->count(), 2);
        ASSERT_EQ(d.list()->currentRow(), 1);
        EXPECT_EQ(d.edit("serverPassword")->placeholderText(),
                  QStringLiteral("saved \u2014 leave empty to keep it"));
        EXPECT_TRUE(d.edit("serverPassword")->text().isEmpty());

        const Outcome outcome = runTest(d);
        EXPECT_TRUE(outcome.startedOnWorker) << outcome.text.toStdString();
        EXPECT_TRUE(outcome.text.startsWith(c.expected)) << outcome.text.toStdString();
        EXPECT_EQ(outcome.style, c.works ? kGreen : kRed);

        // What the copy has after OK is what the test used.
        const AppConfig edited = d.dialog->editedConfig();
        ASSERT_EQ(edited.servers.size(), 2u);
        // Stores the secrets as OK would; an empty result means nothing failed. After that, the
        // copy's own target holds the original's saved password.
        EXPECT_TRUE(kestrelux::gui::storeServerSecrets(
                        kestrelux::credentialStore(), edited, d.dialog->editedPasswords(),
                        d.dialog->editedStreamKeys(), d.dialog->duplicatedServers())
                        .isEmpty());
        EXPECT_EQ(kestrelux::readCredential(kestrelux::passwordTarget(edited.servers[1])), c.saved);
        // Removes both entries so the credential store holds nothing for later cases and tests.
        kestrelux::deleteCredential(kestrelux::passwordTarget(edited.servers[1]));
        kestrelux::deleteCredential(kestrelux::passwordTarget(original));
    }
}

// Input problems never reach the network.
TEST(ConnectionTest, InputProblemsAreShownAtOnce)
{
    qwtest::ScriptedServer server;
    // The server only reads a request head. A connection count of 0 at the end shows that none of
    // the cases dialled out.
    ASSERT_TRUE(server.start([](int fd, std::stop_token) { qwtest::readUntil(fd, "\r\n\r\n"); }));
    const ServerProfile icecast = icecastProfile(server.port(), "/live.mp3");
    ServerProfile rtmp = qwtest::serverProfile("r1", "Live", "rtmp",
                                               "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live");
    // An RTMP server given an http URL. Even with a stream key typed, it fails the input check and
    // shows some red text.
    ServerProfile rtmpOverHttp = rtmp;
    rtmpOverHttp.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/live";

    struct Case {
        const char* what;
        ServerProfile server;
        QString expected;
    };
    // The fields are left empty, so each case lacks its secret.
    const Case cases[] = {
        {"no password", icecast, QStringLiteral("Fill in the password first.")},
        {"no stream key", rtmp, QStringLiteral("Fill in the stream key first.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServersDialog d(oneServer(c.server));
        const Outcome outcome = runTest(d);
        EXPECT_FALSE(outcome.startedOnWorker);
        EXPECT_EQ(outcome.text, c.expected);
        EXPECT_EQ(outcome.style, kRed);
    }
    {
        ServersDialog d(oneServer(rtmpOverHttp));
        QTest::keyClicks(d.edit("streamKey"), QStringLiteral("key"));
        const Outcome outcome = runTest(d);
        EXPECT_FALSE(outcome.startedOnWorker);
        EXPECT_FALSE(outcome.text.isEmpty());
        EXPECT_EQ(outcome.style, kRed);
    }
    EXPECT_EQ(server.connectionsAccepted(), 0);
}

// The login announces the type the real encoder sends, so a server that would refuse the stream
// refuses the test too.
TEST(ConnectionTest, LogsInWithTheEncodersContentType)
{
    std::mutex mutex;
    std::string request;
    qwtest::ScriptedServer server;
    // Keeps the login's request head, answers 200, then reads on without replying.
    ASSERT_TRUE(server.start([&](int fd, std::stop_token) {
        const std::string head = qwtest::readUntil(fd, "\r\n\r\n");
        {
            const std::lock_guard lock(mutex);
            request = head;
        }
        qwtest::writeAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
        qwtest::readUntil(fd, "never", 1);
    }));
    const struct {
        const char* format;
        int code;
    } formats[] = {{"mp3", kestrelux::kFormatMp3},
                   {"opus", kestrelux::kFormatOpus},
                   {"vorbis", kestrelux::kFormatVorbis},
                   {"aac", kestrelux::kFormatAac}};
    // Every format goes through the same server, and request holds the head of the latest login.
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        ServerProfile profile = icecastProfile(server.port(), "/live");
        profile.format = f.format;
        ServersDialog d(oneServer(profile));
        QTest::keyClicks(d.edit("serverPassword"), QStringLiteral("pw"));
        const Outcome outcome = runTest(d);
        EXPECT_EQ(outcome.style, kGreen) << outcome.text.toStdString();
        // The MIME type this format's encoder reports, which must appear as the login's
        // Content-Type header.
        const std::string type = kestrelux::createEncoder(f.code)->mimeType();
        const std::lock_guard lock(mutex);
        EXPECT_NE(request.find("Content-Type: " + type + "\r\n"), std::string::npos) << request;
    }
}

// The user selects another server while a test waits for a server that answers late: the answer
// belongs to the server it was asked for and shows only while that one is in the form. The button works
// again in any case; one test runs at a time.
TEST(ConnectionTest, AResultShowsOnlyUnderTheServerItWasFor)
{
    struct Case {
        const char* what;
        std::vector<int> rows;  // selected, in turn, while the test waits
        // shown tells whether the late answer appears, which happens only when the tested server
        // is back in the form.
        bool shown;
    };
    const Case cases[] = {
        {"another server in the form", {1}, false},
        {"the tested server in the form again", {1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Shared with the server thread: asked is set once the request head is in, and answer once
        // the test lets the server reply.
        struct Hold {
            std::mutex mutex;
            std::condition_variable_any changed;
            bool asked = false;
            bool answer = false;
        } hold;
        qwtest::ScriptedServer late;
        ASSERT_TRUE(late.start([&hold](int fd, std::stop_token stop) {
            qwtest::readUntil(fd, "\r\n\r\n");
            {
                std::unique_lock lock(hold.mutex);
                hold.asked = true;
                hold.changed.notify_all();
                // Only the test ends the hold, or the server's stop when the test failed.
                if (!hold.changed.wait(lock, stop, [&] { return hold.answer; })) return;
            }
            qwtest::writeAll(fd, "HTTP/1.0 401 Unauthorized\r\n\r\n");
        }));
        // The first server points at the late server and is the one being tested.
        AppConfig config = oneServer(icecastProfile(late.port(), "/live.mp3"));
        // A second server the test never contacts; selecting it changes the form.
        config.servers.push_back(
            qwtest::serverProfile("ice2", "Other", "icecast2", "http://127.0.0.1:8000/other.mp3"));
        ServersDialog d(config);
        ASSERT_EQ(d.list()->currentRow(), 0);
        QTest::keyClicks(d.edit("serverPassword"), QStringLiteral("pw"));
        auto* button = d.field<QPushButton>("testConnection");
        QLabel* label = d.field<QLabel>("testResult");
        button->click();
        // Testing... shows at once, since the login runs on the worker.
        ASSERT_EQ(label->text(), QStringLiteral("Testing..."));
        // Waits until the request has reached the server, so the test is surely in flight when the
        // rows change.
        ASSERT_TRUE(qwtest::processEventsUntil([&] {
            const std::lock_guard lock(hold.mutex);
            return hold.asked;
        }));
        // Any change of selection clears the label at once. The button stays disabled until the
        // running test ends.
        for (const int row : c.rows)
            d.list()->setCurrentRow(row);
        EXPECT_TRUE(label->text().isEmpty()) << label->text().toStdString();
        EXPECT_FALSE(button->isEnabled());
        {
            // Lets the server answer with a 401 refusal, which ends the test.
            const std::lock_guard lock(hold.mutex);
            hold.answer = true;
            hold.changed.notify_all();
        }
        // As in runTest: only a hung test reaches the bound.
        ASSERT_TRUE(qwtest::processEventsUntil([&] { return button->isEnabled(); }, 180000));
        if (c.shown) {
            // The refusal, or the login's time-out on a machine that held the answer up.
            EXPECT_EQ(label->styleSheet(), kRed);
            EXPECT_FALSE(label->text().isEmpty());
        } else {
            // The late answer leaves no text, colour or tool tip behind under the other server.
            EXPECT_TRUE(label->text().isEmpty()) << label->text().toStdString();
            EXPECT_TRUE(label->styleSheet().isEmpty()) << label->styleSheet().toStdString();
            EXPECT_TRUE(label->toolTip().isEmpty()) << label->toolTip().toStdString();
        }
    }
}

TEST(ConnectionTest, ServerTypeWithoutSinkIsAFailure)
{
    // Type 99 matches no sink, so the worker reports a failure instead of connecting. The colour
    // comes back as a bare value, without the style sheet's prefix.
    kestrelux::gui::ConnectionTestPlan plan;
    plan.serverType = 99;
    kestrelux::gui::OneOffThreads threads;
    std::optional<kestrelux::gui::ConnectionTestResult> result;
    kestrelux::gui::startConnectionTest(threads, plan, [&](const auto& r) { result = r; });
    // The loop runs until the callback has filled in the result.
    ASSERT_TRUE(qwtest::processEventsUntil([&] { return result.has_value(); }));
    EXPECT_NE(result->kind, kestrelux::SinkFailureKind::None);
    EXPECT_FALSE(result->error.isEmpty());
    const auto display = kestrelux::gui::describeConnectionTest(plan, *result);
    EXPECT_EQ(display.colour, QStringLiteral("#c62828"));
    EXPECT_NE(display.text, QStringLiteral("Connection works. You can go on air."));
    EXPECT_FALSE(display.text.isEmpty());
}

TEST(ConnectionTest, RtmpWithStreamKey)
{
    QW_REQUIRE_NGINX_RTMP();
    qwtest::NginxRtmp nginx;
    ASSERT_TRUE(nginx.start()) << nginx.log();
    ServerProfile profile = qwtest::serverProfile(
        "r1", "Live", "rtmp", "rtmp://127.0.0.1:" + std::to_string(nginx.port()) + "/live");
    profile.format = "aac";
    ServersDialog d(oneServer(profile));
    // The stream key is typed where other server types take a password.
    QTest::keyClicks(d.edit("streamKey"), QStringLiteral("studio"));
    const Outcome outcome = runTest(d);
    EXPECT_TRUE(outcome.startedOnWorker);
    EXPECT_EQ(outcome.text, QStringLiteral("Connection works. You can go on air."));
    EXPECT_EQ(outcome.style, kGreen);
}

// The same for a copy of an RTMP server with a saved stream key.
TEST(ConnectionTest, RtmpCopyIsTestedWithTheStreamKeyItGetsOnOk)
{
    QW_REQUIRE_NGINX_RTMP();
    qwtest::NginxRtmp nginx;
    ASSERT_TRUE(nginx.start()) << nginx.log();
    ServerProfile profile = qwtest::serverProfile(
        "rdup1", "Live", "rtmp", "rtmp://127.0.0.1:" + std::to_string(nginx.port()) + "/live");
    profile.format = "aac";
    std::string error;
    // The key is saved for the original only. The copy's test must pick it up, as the placeholder
    // promises.
    ASSERT_TRUE(kestrelux::writeCredential(kestrelux::streamKeyTarget(profile), "studio", error)) << error;
    ServersDialog d(oneServer(profile));
    d.field<QPushButton>("duplicateServer")->click();
    ASSERT_EQ(d.list()->currentRow(), 1);
    EXPECT_EQ(d.edit("streamKey")->placeholderText(), QStringLiteral("saved \u2014 leave empty to keep it"));
    // A working verdict shows the saved key was used even though the field is empty.
    const Outcome outcome = runTest(d);
    EXPECT_TRUE(outcome.startedOnWorker) << outcome.text.toStdString();
    EXPECT_EQ(outcome.text, QStringLiteral("Connection works. You can go on air."));
    EXPECT_EQ(outcome.style, kGreen);
    // OK is never pressed, so the copy's key was never stored and only the original's entry needs
    // removing.
    kestrelux::deleteCredential(kestrelux::streamKeyTarget(profile));
}

TEST(ConnectionTest, Shoutcast2)
{
    qwtest::Shoutcast2Server server;
    std::string error;
    // Default options; the cases expect source-secret to be the source password.
    ASSERT_TRUE(server.start({}, error)) << error;
    const struct {
        const char* password;
        bool works;
    } cases[] = {{"source-secret", true}, {"wrong", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        ServerProfile profile = qwtest::serverProfile(
            "s1", "Two", "shoutcast2", "http://127.0.0.1:" + std::to_string(server.port()) + "/");
        profile.shoutcastStreamId = 0;  // stored as 0: tested as stream 1
        ServersDialog d(oneServer(profile));
        QTest::keyClicks(d.edit("serverPassword"), QString::fromUtf8(c.password));
        const Outcome outcome = runTest(d);
        EXPECT_TRUE(outcome.startedOnWorker);
        EXPECT_EQ(outcome.style, c.works ? kGreen : kRed) << outcome.text.toStdString();
        // A failure may be worded in different ways, so only a working test's text is checked.
        if (c.works) {
            EXPECT_EQ(outcome.text, QStringLiteral("Connection works. You can go on air."));
        }
    }
    // One login per case, both recorded by the server.
    const auto connections = server.connections();
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[0].loginStreamId, 1);
    EXPECT_TRUE(connections[0].audio.empty());  // nothing goes on air
}

}  // namespace

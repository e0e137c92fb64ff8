// Texts put together from parts (a name, a number, a suffix) as a German user sees them: every part
// in German, numbers with a decimal comma, and the debug log still in English.
#include "tests/gui/windowfixture.h"

#include "app/translations.h"
#include "app/untranslatedscope.h"
#include "config/validation.h"
#include "engine/debuglog.h"
#include "engine/streamsession.h"
#include "engine/textformat.h"
#include "gui/common/regularimage.h"
#include "gui/settings/devicechoice.h"
#include "output/rtmpcommands.h"
#include "output/rtmpsink.h"
#include "output/serveraddress.h"
#include "tests/support/nginxrtmp.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

using kestrelux::Message;
using kestrelux::gui::installTranslations;
using kestrelux::gui::translateMessage;

// For each test, switches translations to German and the default locale to Germany, then puts
// English and the earlier locale back, so later tests run in English.
class GermanTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If German cannot be installed, every expected text would fail, so the test stops here.
        ASSERT_TRUE(installTranslations(QStringLiteral("de"), QStringLiteral(QW_TRANSLATIONS_DIR)));
        // The German formats expected below, such as 0,1 s and 1,5 GB, depend on this default.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override
    {
        QLocale::setDefault(m_locale);
        installTranslations(QStringLiteral("en"), QStringLiteral(QW_TRANSLATIONS_DIR));
    }

private:
    // Default-constructed with the fixture, before SetUp runs, so it holds the default locale from
    // before; TearDown restores it.
    QLocale m_locale;
};

// Only scheme, host and port are set. In the expected texts, the rtmps scheme adds the encrypted
// note and the host appears in brackets.
kestrelux::SinkConfig rtmpTarget(const std::string& scheme, const std::string& host)
{
    kestrelux::SinkConfig config;
    config.address.scheme = scheme;
    config.address.host = host;
    config.address.port = 1935;
    return config;
}

// Looks a text up in the MainWindow context, which is where the window's own texts live, without
// needing a window.
QString mainWindowText(const char* source)
{
    return QCoreApplication::translate("kestrelux::gui::MainWindow", source);
}

// The log view, named in German.
QString logText(QWidget* window)
{
    // The log view is found by its accessible name, which is itself translated, so the German name
    // is looked up. Returns an empty string when no view matches.
    for (auto* view : window->findChildren<QPlainTextEdit*>())
        if (view->accessibleName() == mainWindowText("Log")) return view->toPlainText();
    return {};
}

TEST_F(GermanTexts, EveryPartOfAComposedTextIsGerman)
{
    kestrelux::ServerProfile mp3OnRtmp;
    mp3OnRtmp.type = kestrelux::ServerType::Rtmp;
    mp3OnRtmp.url = "rtmp://127.0.0.1/live";
    mp3OnRtmp.format = "mp3";
    // An mp3 format on an RTMP server must give at least one check message. The case below uses
    // the first one, or an empty string, which then fails the comparison.
    const std::vector<Message> checks = kestrelux::validateServer(mp3OnRtmp, {});
    const QList<kestrelux::gui::DeviceChoice> devices = kestrelux::gui::deviceChoices({
        {"line", "Line", true, false},
        {"studio", "Studio", false, true},
    });
    // formatOneDecimal always shows one decimal, so 22 becomes "22,0 s". Arg::decimal makes the
    // German text show a decimal comma, while render keeps the point, as the debug-log test
    // checks.
    const auto lost = [](double seconds) {
        return Message("The recording fell behind the disk: %1 of sound is missing from it.",
                       {Message::Arg::decimal(kestrelux::formatOneDecimal(seconds, "s"))});
    };
    const qwtest::TempDir dir;
    // The file name in the sentence is fixed as cover.png, so only the translated reason from
    // loadRegularImage differs: a missing file in one case, a folder in the other.
    const auto whyNotShown = [](const std::string& path) {
        kestrelux::Message error;
        kestrelux::gui::loadRegularImage(QString::fromStdString(path), error);
        return mainWindowText("Cover not shown: %1 (%2)").arg("cover.png", translateMessage(error));
    };
    const kestrelux::RtmpSink sink;
    struct Case {
        const char* name;
        QString shown;
        QString german;
    };
    // Each case pairs the text as the code builds it with the German a user must see.
    const Case cases[] = {
        {"the generic RTMP preset", translateMessage(sink.connectingMessage(rtmpTarget("rtmp", "127.0.0.1"))),
         "Verbinde mit RTMP-Server (127.0.0.1)"},
        {"the generic RTMP preset, encrypted",
         translateMessage(sink.connectingMessage(rtmpTarget("rtmps", "live.example.org"))),
         "Verbinde mit RTMP-Server (live.example.org, verschlüsselt)"},
        {"a service keeps its own name",
         translateMessage(sink.connectingMessage(rtmpTarget("rtmps", "a.rtmps.youtube.com"))),
         "Verbinde mit YouTube Live (a.rtmps.youtube.com, verschlüsselt)"},
        {"the generic RTMP preset in the settings check",
         checks.empty() ? QString() : translateMessage(checks[0]),
         "RTMP-Server verwendet AAC. Wählen Sie aac als Format."},
        {"the server in a sentence",
         translateMessage(Message("Connection dropped while logging in to %1.",
                                  {kestrelux::rtmpServerName("127.0.0.1", kestrelux::Capitalised::No)})),
         "Die Verbindung brach bei der Anmeldung bei dem Server ab."},
        {"a service in the same sentence",
         translateMessage(Message("Connection dropped while logging in to %1.",
                                  {kestrelux::rtmpServerName("live.twitch.tv", kestrelux::Capitalised::No)})),
         "Die Verbindung brach bei der Anmeldung bei Twitch ab."},
        {"a capture device", devices.value(0).name, "Line"},
        {"a loopback device", devices.value(1).name, "Studio (Loopback)"},
        {"lost sound with a decimal comma", translateMessage(lost(0.1)),
         "Der Datenträger war zu langsam: Der Aufnahme fehlen 0,1 s Ton."},
        {"whole seconds of lost sound", translateMessage(lost(22)),
         "Der Datenträger war zu langsam: Der Aufnahme fehlen 22,0 s Ton."},
        {"a size with a decimal comma",
         translateMessage(Message(
             "The recording disk is running low: %1 free, enough for about %2.",
             {Message::Arg::decimal(kestrelux::formatSize(1'500'000'000)), kestrelux::formatDuration(754)})),
         "Auf dem Aufnahmelaufwerk wird der Platz knapp: 1,5 GB frei, genug für etwa 12:34."},
        {"a cover that is not there", whyNotShown(dir.file("missing.png")),
         "Cover nicht angezeigt: cover.png (Datei nicht gefunden)"},
        {"a folder as the cover", whyNotShown(dir.path()),
         "Cover nicht angezeigt: cover.png (ein Ordner, kein Bild)"},
        {"a signal ends the program",
         mainWindowText("%1 received: Quillonwave stops and saves as on File > Exit.").arg("SIGTERM"),
         "SIGTERM empfangen: Quillonwave speichert und beendet sich wie bei Datei > Beenden."},
        {"the desktop session ends the program",
         mainWindowText("The desktop session ends: Quillonwave stops and saves as on File > Exit."),
         "Die Desktop-Sitzung endet: Quillonwave speichert und beendet sich wie bei Datei > Beenden."},
        {"titles in the stream", translateMessage(Message("Titles go along with the stream.")),
         "Titel werden mit dem Stream gesendet."},
        {"titles and covers in the stream",
         translateMessage(Message("Titles and covers go along with the stream.")),
         "Titel und Cover werden mit dem Stream gesendet."},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE names the failing case in the output.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown.toStdString(), c.german.toStdString());
    }
}

// Even with the German translation installed, UntranslatedScope makes translateMessage return
// exactly what render gives: the English text with its decimal point.
TEST_F(GermanTexts, TheDebugLogKeepsTheEnglishTextAndTheDecimalPoint)
{
    const Message message("The recording fell behind the disk: %1 of sound is missing from it.",
                          {Message::Arg::decimal("0.1 s")});
    const kestrelux::gui::UntranslatedScope english;
    EXPECT_EQ(translateMessage(message).toStdString(), message.render());
    EXPECT_EQ(message.render(), "The recording fell behind the disk: 0.1 s of sound is missing from it.");
}

// Connects to a real RTMP server. The on-screen log must use the German name of the generic
// preset, while the debug log written to file stays English.
TEST_F(GermanTexts, TheLogNamesTheGenericRtmpPresetInGerman)
{
    QW_REQUIRE_NGINX_RTMP();
    qwtest::NginxRtmp nginx;
    // nginx's own log is printed so that a failed start shows its cause.
    ASSERT_TRUE(nginx.start()) << nginx.log();
    qwtest::WindowSetup setup;
    kestrelux::ServerProfile server;
    server.id = "r1";
    server.name = "Nachtschicht";
    server.type = kestrelux::ServerType::Rtmp;
    // The URL carries the server's port, but the expected connecting line shows only the host in
    // brackets.
    server.url = "rtmp://127.0.0.1:" + std::to_string(nginx.port()) + "/live";
    server.format = "aac";
    server.sampleRate = 44100;
    server.enabled = true;
    setup.config.servers = {server};
    // The stream key is stored under the id r1, the same id the server profile uses.
    setup.secrets["Quillonwave/streamkey/r1"] = "night-owls";
    setup.config.debugLog = true;
    // The current debug-log path is saved and the log is sent to the temporary folder; both are
    // undone after the run.
    const std::string oldDebugLog = kestrelux::DebugLog::path();
    kestrelux::DebugLog::setPathForTests(setup.dir.file("debug.log"));
    auto window = setup.open();

    // The first click connects. The second click further down disconnects, and the test waits
    // until streaming has stopped.
    qwtest::connectButton(window.get())->click();
    const QString connected = QStringLiteral("[Nachtschicht] Verbunden mit RTMP-Server");
    // Waits for the German connected line. On failure, it prints both the window log and the
    // server log.
    EXPECT_TRUE(qwtest::processUntil([&] { return logText(window.get()).contains(connected); }))
        << logText(window.get()).toStdString() << nginx.log();
    EXPECT_TRUE(
        logText(window.get()).contains(QStringLiteral("[Nachtschicht] Verbinde mit RTMP-Server (127.0.0.1)")))
        << logText(window.get()).toStdString();
    qwtest::connectButton(window.get())->click();
    EXPECT_TRUE(qwtest::processUntil([&] { return !window->streamSession().isStreaming(); }));
    // The window is closed, the debug log switched off and its old path restored before the file
    // is read, so nothing else writes into this temporary folder.
    window.reset();
    kestrelux::DebugLog::setEnabled(false);
    kestrelux::DebugLog::setPathForTests(oldDebugLog);
    const std::string debugLog = qwtest::readFile(setup.dir.file("debug.log"));
    EXPECT_NE(debugLog.find("[Nachtschicht] Connected to RTMP server"), std::string::npos) << debugLog;
    // No German word may appear anywhere in the file.
    EXPECT_EQ(debugLog.find("Verbunden"), std::string::npos) << "the debug log stays English";
}

}  // namespace

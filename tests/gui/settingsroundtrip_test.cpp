// OK in the settings dialog without a change, in the running window: config.json and the credential
// store (the file store here) keep every byte, for the configurations the program reads and imports.
// A value the form shows otherwise than it is stored is stored as shown by the first OK, and the second
// OK changes nothing.
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "config/filecredentialstore.h"
#include "import/settingsimport.h"
#include "metadata/playerwindowsource.h"
#include "tests/gui/modalanswers.h"
#include "tests/gui/windowfixture.h"

#include <QDir>
#include <QFile>
#include <QListWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using kestrelux::AppConfig;
using kestrelux::ServerProfile;

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the path of the file credential store in its default folder, where the window keeps the
// secrets.
QString credentialFile()
{
    return QString::fromStdString(
        kestrelux::FileCredentialStore(kestrelux::FileCredentialStore::defaultFolder()).filePath());
}

// The lines that differ, for a readable failure: a line of before that after lacks, and the other way.
std::string changedLines(const QByteArray& before, const QByteArray& after)
{
    // Matches lines as a multiset and ignores their order: each line of after removes one equal
    // line from gone. For example, before "a\nb\nb" and after "b\nc" give "- a\n- b\n+ c\n".
    QList<QByteArray> gone = before.split('\n');
    QList<QByteArray> added;
    for (const QByteArray& line : after.split('\n'))
        if (!gone.removeOne(line)) added.append(line);
    std::string text;
    for (const QByteArray& line : gone)
        text += "- " + line.trimmed().toStdString() + "\n";
    for (const QByteArray& line : added)
        text += "+ " + line.trimmed().toStdString() + "\n";
    return text;
}

// Builds a profile from three values, with the name "Server <id>" and the type parsed from the
// protocol text; every other field keeps its default.
ServerProfile server(const std::string& id, const std::string& protocol, const std::string& url)
{
    ServerProfile profile;
    profile.id = id;
    profile.name = "Server " + id;
    profile.type = kestrelux::parseServerType(protocol);
    profile.url = url;
    return profile;
}

// Shows every server in the form, then the one shown first again: each goes through the form.
void showEveryServer(QWidget* dialog)
{
    // Only the list widgets whose accessible name is "Servers" are walked; any other list in the
    // dialog is skipped.
    for (auto* list : dialog->findChildren<QListWidget*>()) {
        if (list->accessibleName() != QStringLiteral("Servers")) continue;
        const int first = list->currentRow();
        for (int row = 0; row < list->count(); ++row)
            list->setCurrentRow(row);
        // Puts the selection back on the row that was current, so the walk leaves the selection as
        // it found it.
        list->setCurrentRow(first);
    }
}

// A configuration and the secrets stored for it.
struct RoundTripCase {
    std::string name;
    // Fills the setup's configuration and secrets before the window opens; a fatal assertion
    // inside it returns only from the lambda.
    std::function<void(qwtest::WindowSetup&)> fill;
    // What the form shows otherwise than the file holds, stored so by the first OK; empty: nothing.
    std::function<void(AppConfig&)> shownAs{};
    bool everyServerShown = true;  // false: only the active one
};

// The secrets are stored under targets taken from the profile before the profile is moved into the
// list. An empty password or stream key stores nothing, so passing {} as the password leaves only
// the key.
void addServer(qwtest::WindowSetup& setup, ServerProfile profile, const std::string& password = "hackme",
               const std::string& streamKey = {})
{
    if (!password.empty()) setup.secrets[kestrelux::passwordTarget(profile)] = password;
    if (!streamKey.empty()) setup.secrets[kestrelux::streamKeyTarget(profile)] = streamKey;
    setup.config.servers.push_back(std::move(profile));
}

// What an import of that file puts into the configuration and the store.
RoundTripCase imported(const char* file)
{
    // The case name is "import " followed by the fixture path; the shownAs lambda comes third.
    return {std::string("import ") + file,
            [file](qwtest::WindowSetup& setup) {
                QFile data(QStringLiteral(QW_IMPORT_FIXTURES "/") + QString::fromUtf8(file));
                ASSERT_TRUE(data.open(QIODevice::ReadOnly)) << file;
                const kestrelux::SettingsImport::Result result =
                    kestrelux::SettingsImport::read(data.readAll());
                ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
                ASSERT_FALSE(result.servers.empty()) << file;
                // Only the sections the import found replace the defaults of the setup.
                if (result.recording) setup.config.recording = *result.recording;
                if (result.processing) setup.config.processing = *result.processing;
                if (result.titles) setup.config.metadata = *result.titles;
                for (const auto& found : result.servers) {
                    ServerProfile profile = found.profile;
                    // The secrets are keyed by the profile as stored, read from servers.back()
                    // after addServer, rather than by the copy handed in.
                    if (!setup.config.addServer(std::move(profile))) FAIL() << "no id";
                    const ServerProfile& added = setup.config.servers.back();
                    if (!found.password.empty())
                        setup.secrets[kestrelux::passwordTarget(added)] = found.password;
                    if (!found.streamKey.empty())
                        setup.secrets[kestrelux::streamKeyTarget(added)] = found.streamKey;
                }
                // An import leaves the active server as it was: none.
                setup.config.activeServerId.clear();
            },
            // The form shows Opus only at 48 kHz, and RTMP without the user name that an import gives
            // every server.
            [](AppConfig& config) {
                for (ServerProfile& shown : config.servers) {
                    if (shown.format == "opus") shown.sampleRate = 48000;
                    if (shown.type == kestrelux::ServerType::Rtmp) shown.username.clear();
                }
            }};
}

std::vector<RoundTripCase> roundTripCases()
{
    // Thirteen import fixtures, each read by imported into its own case.
    std::vector<RoundTripCase> cases;
    for (const char* file :
         {"butt/three-servers.buttrc", "butt/gui-added-servers.buttrc", "edcast/altacast_icecast1.cfg",
          "edcast/edcast_0.cfg", "edcast/oddcast_shoutcast.cfg", "mixxx/icecast1-opus.bcp.xml",
          "mixxx/icecast2-ogg.bcp.xml", "mixxx/shoutcast-keychain.bcp.xml", "obs/custom-auth-service.json",
          "obs/mixcloud-service.json", "obs/twitch-service.json", "obs/youtube-service.json",
          "rocket/three-streams.rbroadcast"})
        cases.push_back(imported(file));

    cases.push_back({"every server type, no active server",
                     [](qwtest::WindowSetup& setup) {
                         addServer(setup, server("a1", "icecast2", "http://radio.example.com/live"));
                         ServerProfile tls =
                             server("a2", "icecast2", "https://secure.example.com:8443/hi.ogg");
                         tls.format = "vorbis";
                         addServer(setup, tls);
                         ServerProfile plainTls = server("a3", "icecast2", "https://secure.example.com/x");
                         plainTls.useTls = false;
                         addServer(setup, plainTls);
                         ServerProfile sc1 = server("a4", "shoutcast", "http://Radio.Example.com:8000");
                         sc1.useTls = true;
                         addServer(setup, sc1);
                         ServerProfile sc2 = server("a5", "shoutcast2", "http://sc.example.com:8010/");
                         sc2.shoutcastStreamId = 3;
                         sc2.format = "aac";
                         sc2.bitrateKbps = 64;
                         addServer(setup, sc2);
                         ServerProfile twitch = server("a6", "rtmp", "rtmp://live.twitch.tv/app");
                         twitch.format = "aac";
                         twitch.statsService = "twitch";
                         twitch.statsName = "somechannel";
                         // An empty password and a stream key: this server stores only its key.
                         addServer(setup, twitch, {}, "live_123_abc");
                         setup.config.twitchClientId = "client";
                     },
                     // Stereo AAC starts at 96 kbit/s; RTMP has no user name.
                     [](AppConfig& config) {
                         // Worked example: a5 is stored at 64 kbit/s, but the first OK must store
                         // 96.
                         config.findServer("a5")->bitrateKbps = 96;
                         config.findServer("a6")->username.clear();
                     }});
    // Port 99999 lies outside the 0 to 65535 range, and b2 has no scheme; with no shownAs, both
    // must be stored unchanged.
    cases.push_back({"an address the form cannot split", [](qwtest::WindowSetup& setup) {
                         addServer(setup,
                                   server("b1", "icecast2", "http://radio.example.com:99999/live.mp3"));
                         addServer(setup, server("b2", "shoutcast", "radio.example.com"));
                         setup.config.activeServerId = "b1";
                     }});
    cases.push_back(
        {"an RTMP server of no known service, a guessed statistics service", [](qwtest::WindowSetup& setup) {
             ServerProfile rtmp = server("c1", "rtmp", "rtmps://ingest.example.net:443/live2");
             rtmp.format = "aac";
             rtmp.username.clear();
             addServer(setup, rtmp, {}, "key-of-c1");
             ServerProfile twitch = server("c2", "rtmp", "rtmp://live.twitch.tv/app");
             twitch.format = "aac";
             twitch.username.clear();
             addServer(setup, twitch, {}, "key-of-c2");
             setup.config.activeServerId = "c2";
         }});
    // everyServerShown is false, so d2 never passes through the form, and the active id "gone"
    // matches no server.
    cases.push_back({"what no form shows: the selection, a server never shown, window and loopback",
                     [](qwtest::WindowSetup& setup) {
                         addServer(setup, server("d1", "icecast2", "http://radio.example.com:8000/a"));
                         ServerProfile odd = server("d2", "icecast", "http://user:pw@Radio.Example.com/a");
                         odd.format = "flac";
                         odd.bitrateKbps = 500;
                         odd.shoutcastStreamId = 0;
                         odd.name = " spaced ";
                         odd.statsService = "peertube";
                         odd.processing.preset = "Loud";
                         odd.useDefaultProcessing = false;
                         addServer(setup, odd);
                         setup.config.activeServerId = "gone";
                         setup.config.windowGeometry = "AQIDBA==";
                         setup.config.splitterState = "BQYHCA==";
                         setup.config.audio.loopback = false;
                         // A language without a translation is offered as it is, so it stays.
                         setup.config.language = "xx";
                     },
                     {},
                     false});
    return cases;
}

class SettingsRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(SettingsRoundTrip, OkWithoutAChangeKeepsConfigAndSecretsByteForByte)
{
    qwtest::WindowSetup setup;
    // A fatal failure in fill ends only the lambda, so the test checks for one and stops.
    GetParam().fill(setup);
    if (HasFatalFailure()) return;
    auto window = setup.open();
    // config.json as it stands once the window is open is the baseline that both OKs are compared
    // with.
    QByteArray config = fileBytes(setup.settingsPath);
    const QByteArray secrets = fileBytes(credentialFile());
    ASSERT_FALSE(config.isEmpty());
    // When the form shows values differently, the baseline becomes the parsed file with shownAs
    // applied, turned back into JSON.
    if (GetParam().shownAs) {
        AppConfig shown;
        QString error;
        ASSERT_TRUE(kestrelux::ConfigStore::fromJson(config, shown, error)) << error.toStdString();
        GetParam().shownAs(shown);
        config = kestrelux::ConfigStore::toJson(shown);
    }
    // Two rounds: the first OK must write the baseline, and the second must leave it as it is.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // The single step runs when the settings dialog opens: it walks the servers if the case
        // asks for it, then presses OK.
        qwtest::ModalAnswers answers({[](QWidget* dialog) {
            if (GetParam().everyServerShown) showEveryServer(dialog);
            qwtest::clickLater(dialog, "OK");
        }});
        // Opens the settings dialog modally; the call returns after OK is pressed.
        window->onSettings();
        EXPECT_TRUE(answers.done());
        EXPECT_TRUE(qwtest::logHas(window.get(), "Settings saved."));
        EXPECT_EQ(changedLines(config, fileBytes(setup.settingsPath)), "");
        // The secrets must match byte for byte in both rounds, with no shownAs step for them.
        EXPECT_TRUE(fileBytes(credentialFile()) == secrets);
    }
}

// Test names may hold only letters, digits and underscores, so each other character becomes '_'.
// For example, "import butt/three-servers.buttrc" becomes "import_butt_three_servers_buttrc".
INSTANTIATE_TEST_SUITE_P(Configurations, SettingsRoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             std::string name;
                             for (const char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// A stored value the form shows otherwise, and what the form holds and stores for it.
struct WriteBackCase {
    std::string name;
    std::function<void(AppConfig&)> store;
    std::function<void(AppConfig&)> expect;  // applied to the configuration as stored
    bool asksRestart = false;                // a number format the window takes only after a restart
};

// The active server of these cases: what a stored server is shown as is stored for it.
ServerProfile& shownServer(AppConfig& config)
{
    return *config.activeServer();
}

std::vector<WriteBackCase> writeBackCases()
{
    // Each case pairs a stored value with what the first OK must store. Examples: a recording
    // bitrate of 500 becomes 320, title port 80 becomes 1024, 5000 history days become 3650, and a
    // Shoutcast 2 stream id 0 becomes 1. Fields that expect leaves alone must come back as they
    // were stored.
    return {
        {"recording format not in the list", [](AppConfig& c) { c.recording.format = "aac"; },
         [](AppConfig& c) { c.recording.format = "mp3"; }},
        {"recording bitrate above the chooser", [](AppConfig& c) { c.recording.bitrateKbps = 500; },
         [](AppConfig& c) { c.recording.bitrateKbps = 320; }},
        {"an unplugged sound device",
         [](AppConfig& c) { c.audio.deviceId = "alsa_input.usb-Unplugged_Mixer-00.analog-stereo"; },
         [](AppConfig& c) { c.audio.deviceId.clear(); }},
        {"a processing preset the list lacks, values outside the controls",
         [](AppConfig& c) {
             c.processing.preset = "Loud";
             c.processing.highPassHz = 10;
             c.processing.limiterCeilingDb = -20.0f;
         },
         [](AppConfig& c) {
             c.processing.preset = "custom";
             c.processing.highPassHz = 20;
             c.processing.limiterCeilingDb = -12.0f;
         }},
        {"a title source the list lacks", [](AppConfig& c) { c.metadata.source = "rss"; },
         [](AppConfig& c) { c.metadata.source = "manual"; }},
        {"a player the list lacks", [](AppConfig& c) { c.metadata.player = "No Such Player"; },
         [](AppConfig& c) { c.metadata.player = kestrelux::metadata::playerProfiles().front().name; }},
        {"title port below the field, empty pattern",
         [](AppConfig& c) {
             c.metadata.tcpPort = 80;
             c.metadata.filePattern = "  ";
         },
         [](AppConfig& c) {
             c.metadata.tcpPort = 1024;
             c.metadata.filePattern = "%artist% - %title%";
         }},
        {"video background spelled otherwise, bitrate above the field",
         [](AppConfig& c) {
             c.video.background = "Image";
             c.video.videoBitrateKbps = 9000;
         },
         [](AppConfig& c) {
             c.video.background = "nowplaying";
             c.video.videoBitrateKbps = 8000;
         }},
        {"station texts with spaces and backslashes, history beyond the field",
         [](AppConfig& c) {
             c.station.name = " Radio Sunshine ";
             c.station.logo = "C:\\Logos\\sun.png";
             c.historyKeepDays = 5000;
         },
         [](AppConfig& c) {
             c.station.name = "Radio Sunshine";
             c.station.logo = "C:/Logos/sun.png";
             c.historyKeepDays = 3650;
         }},
        {"a number format spelled with an underscore", [](AppConfig& c) { c.formatLocale = "de_DE"; },
         [](AppConfig& c) { c.formatLocale = "de-DE"; }, true},
        {"a hotkey in lower case", [](AppConfig& c) { c.hotkeys.connect = "ctrl+alt+c"; },
         [](AppConfig& c) { c.hotkeys.connect = "Ctrl+Alt+C"; }},
        {"server format the list lacks, bitrate above the chooser, spaced name",
         [](AppConfig& c) {
             shownServer(c).format = "flac";
             shownServer(c).bitrateKbps = 500;
             shownServer(c).name = " spaced ";
         },
         [](AppConfig& c) {
             shownServer(c).format = "mp3";
             shownServer(c).bitrateKbps = 320;
             shownServer(c).name = "spaced";
         }},
        {"a server type the list lacks",
         [](AppConfig& c) {
             shownServer(c).type = kestrelux::ServerType::Unknown;
             shownServer(c).unknownType = "icecast";
         },
         [](AppConfig& c) {
             shownServer(c).type = kestrelux::ServerType::Icecast2;
             shownServer(c).unknownType.clear();
         }},
        {"Shoutcast 2: stream id 0, AAC at a rate and bitrate it does not play",
         [](AppConfig& c) {
             ServerProfile& s = shownServer(c);
             s.type = kestrelux::ServerType::Shoutcast2;
             s.url = "http://sc.example.com:8010";
             s.shoutcastStreamId = 0;
             s.format = "aac";
             s.sampleRate = 32000;
             s.bitrateKbps = 100;
         },
         [](AppConfig& c) {
             ServerProfile& s = shownServer(c);
             s.shoutcastStreamId = 1;
             s.sampleRate = 44100;
             s.bitrateKbps = 96;
         }},
        {"statistics on a server that is not RTMP",
         [](AppConfig& c) {
             shownServer(c).statsService = "twitch";
             shownServer(c).statsName = "somechannel";
         },
         [](AppConfig& c) {
             shownServer(c).statsService.clear();
             shownServer(c).statsName.clear();
         }},
        {"RTMP: spaced address, user name, variable bitrate, a statistics service the list lacks",
         [](AppConfig& c) {
             ServerProfile& s = shownServer(c);
             s.type = kestrelux::ServerType::Rtmp;
             s.url = " rtmps://ingest.example.net:443/live2 ";
             s.format = "aac";
             s.variableBitrate = true;
             s.statsService = "peertube";
             s.statsName = "someone";
         },
         [](AppConfig& c) {
             ServerProfile& s = shownServer(c);
             s.url = "rtmps://ingest.example.net:443/live2";
             s.username.clear();
             s.variableBitrate = false;
             s.statsService.clear();
             s.statsName.clear();
         }},
    };
}

class SettingsWriteBack : public ::testing::TestWithParam<WriteBackCase> {};

TEST_P(SettingsWriteBack, OkStoresWhatTheFormShowsAndASecondOkChangesNothing)
{
    qwtest::WindowSetup setup;
    // Two servers with s1 active, so the server cases change the active server while another one
    // stays in the list.
    addServer(setup, server("s1", "icecast2", "http://radio.example.com:8000/live.mp3"));
    addServer(setup, server("s2", "icecast2", "http://other.example.com:8000/live.mp3"));
    setup.config.activeServerId = "s1";
    // Changes the configuration before the window opens, so the window starts from the odd values.
    GetParam().store(setup.config);
    auto window = setup.open();
    AppConfig expected;
    QString error;
    // The expected result is the file as written, read back with expect applied, so any other
    // field counts as it was stored.
    ASSERT_TRUE(kestrelux::ConfigStore::fromJson(fileBytes(setup.settingsPath), expected, error))
        << error.toStdString();
    GetParam().expect(expected);

    QByteArray first;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<qwtest::ModalAnswers::Step> steps{
            [](QWidget* dialog) { qwtest::clickLater(dialog, "OK"); }};
        // Only the first round asks about a restart, answered No; by the second round the number
        // format has already been stored.
        if (round == 1 && GetParam().asksRestart)
            steps.push_back([](QWidget* dialog) { qwtest::clickLater(dialog, "No"); });
        qwtest::ModalAnswers answers(std::move(steps));
        window->onSettings();
        EXPECT_TRUE(answers.done());
        EXPECT_TRUE(qwtest::logHas(window.get(), "Settings saved."));
        const QByteArray saved = fileBytes(setup.settingsPath);
        if (round == 1) {
            first = saved;
            // The first OK must store exactly the expected configuration.
            EXPECT_EQ(changedLines(kestrelux::ConfigStore::toJson(expected), saved), "");
        } else {
            // The second OK must leave the file exactly as the first OK wrote it.
            EXPECT_EQ(changedLines(first, saved), "");
        }
    }
}

// The same name rule as for SettingsRoundTrip: each character that is not a letter or digit
// becomes '_'.
INSTANTIATE_TEST_SUITE_P(Values, SettingsWriteBack, ::testing::ValuesIn(writeBackCases()),
                         [](const ::testing::TestParamInfo<WriteBackCase>& info) {
                             std::string name;
                             for (const char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace

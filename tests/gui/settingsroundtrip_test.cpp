// OK in the settings dialog without a change, in the running window: config.json and the credential
// store (the file store here) keep every byte, for the configurations the program reads and imports.
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "config/filecredentialstore.h"
#include "import/settingsimport.h"
#include "tests/gui/modalanswers.h"
#include "tests/gui/windowfixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using kestrelux::AppConfig;
using kestrelux::ServerProfile;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString credentialFile()
{
    return QString::fromStdString(
        kestrelux::FileCredentialStore(kestrelux::FileCredentialStore::defaultFolder()).filePath());
}

// The lines that differ, for a readable failure: a line of before that after lacks, and the other way.
std::string changedLines(const QByteArray& before, const QByteArray& after)
{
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

ServerProfile server(const std::string& id, const std::string& protocol, const std::string& url)
{
    ServerProfile profile;
    profile.id = id;
    profile.name = "Server " + id;
    profile.type = kestrelux::parseServerType(protocol);
    profile.url = url;
    return profile;
}

// A configuration and the secrets stored for it.
struct RoundTripCase {
    std::string name;
    std::function<void(qwtest::WindowSetup&)> fill;
};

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
    return {std::string("import ") + file, [file](qwtest::WindowSetup& setup) {
                QFile data(QStringLiteral(QW_IMPORT_FIXTURES "/") + QString::fromUtf8(file));
                ASSERT_TRUE(data.open(QIODevice::ReadOnly)) << file;
                const kestrelux::SettingsImport::Result result =
                    kestrelux::SettingsImport::read(data.readAll());
                ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
                ASSERT_FALSE(result.servers.empty()) << file;
                if (result.recording) setup.config.recording = *result.recording;
                if (result.processing) setup.config.processing = *result.processing;
                if (result.titles) setup.config.metadata = *result.titles;
                for (const auto& found : result.servers) {
                    ServerProfile profile = found.profile;
                    if (!setup.config.addServer(std::move(profile))) FAIL() << "no id";
                    const ServerProfile& added = setup.config.servers.back();
                    if (!found.password.empty())
                        setup.secrets[kestrelux::passwordTarget(added)] = found.password;
                    if (!found.streamKey.empty())
                        setup.secrets[kestrelux::streamKeyTarget(added)] = found.streamKey;
                }
                // An import leaves the active server as it was: none.
                setup.config.activeServerId.clear();
            }};
}

std::vector<RoundTripCase> roundTripCases()
{
    std::vector<RoundTripCase> cases;
    for (const char* file :
         {"butt/three-servers.buttrc", "butt/gui-added-servers.buttrc", "edcast/altacast_icecast1.cfg",
          "edcast/edcast_0.cfg", "edcast/oddcast_shoutcast.cfg", "mixxx/icecast1-opus.bcp.xml",
          "mixxx/icecast2-ogg.bcp.xml", "mixxx/shoutcast-keychain.bcp.xml", "obs/custom-auth-service.json",
          "obs/mixcloud-service.json", "obs/twitch-service.json", "obs/youtube-service.json",
          "rocket/three-streams.rbroadcast"})
        cases.push_back(imported(file));

    cases.push_back({"every server type, no active server", [](qwtest::WindowSetup& setup) {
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
                         addServer(setup, twitch, {}, "live_123_abc");
                         setup.config.twitchClientId = "client";
                     }});
    cases.push_back({"an address the form cannot split", [](qwtest::WindowSetup& setup) {
                         addServer(setup,
                                   server("b1", "icecast2", "http://radio.example.com:99999/live.mp3"));
                         addServer(setup, server("b2", "shoutcast", "radio.example.com"));
                         setup.config.activeServerId = "b1";
                     }});
    cases.push_back({"unknown service presets and values", [](qwtest::WindowSetup& setup) {
                         ServerProfile rtmp = server("c1", "rtmp", " rtmps://ingest.example.net:443/live2 ");
                         rtmp.format = "aac";
                         rtmp.username = "source";
                         rtmp.statsService = "peertube";
                         rtmp.statsName = "someone";
                         addServer(setup, rtmp, {}, "key-of-c1");
                         ServerProfile odd =
                             server("c2", "icecast", "http://user:pw@Radio.Example.com:8000/a");
                         odd.format = "flac";
                         odd.bitrateKbps = 500;
                         odd.shoutcastStreamId = 0;
                         odd.name = " spaced ";
                         odd.processing.preset = "Loud";
                         odd.useDefaultProcessing = false;
                         addServer(setup, odd);
                         setup.config.processing.preset = "Radio";
                         setup.config.activeServerId = "gone";
                     }});
    return cases;
}

class SettingsRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(SettingsRoundTrip, OkWithoutAChangeKeepsConfigAndSecretsByteForByte)
{
    qwtest::WindowSetup setup;
    GetParam().fill(setup);
    if (HasFatalFailure()) return;
    auto window = setup.open();
    const QByteArray config = fileBytes(setup.settingsPath);
    const QByteArray secrets = fileBytes(credentialFile());
    ASSERT_FALSE(config.isEmpty());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        qwtest::ModalAnswers answers({[](QWidget* dialog) { qwtest::clickLater(dialog, "OK"); }});
        window->onSettings();
        EXPECT_TRUE(answers.done());
        EXPECT_TRUE(qwtest::logHas(window.get(), "Settings saved."));
        EXPECT_EQ(changedLines(config, fileBytes(setup.settingsPath)), "");
        EXPECT_TRUE(fileBytes(credentialFile()) == secrets);
    }
}

INSTANTIATE_TEST_SUITE_P(Configurations, SettingsRoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             std::string name;
                             for (const char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace

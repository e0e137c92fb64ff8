#include "app/translations.h"
#include "config/appconfig.h"
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "config/serverrules.h"
#include "gui/settings/serversecrets.h"
#include "gui/settings/settingsdialog.h"
#include "tests/gui/serverspagefixture.h"
#include "tests/gui/windowfixture.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

using kestrelux::AppConfig;
using kestrelux::ServerProfile;
using kestrelux::gui::installTranslations;
using qwtest::serverProfile;
using qwtest::ServersDialog;

AppConfig oneServer(const ServerProfile& server)
{
    AppConfig config;
    config.servers.push_back(server);
    config.activeServerId = server.id;
    return config;
}

const ServerProfile& onlyServer(const AppConfig& config)
{
    EXPECT_EQ(config.servers.size(), 1u);
    return config.servers.front();
}

QList<int> bitrateEntries(const ServersDialog& d)
{
    QList<int> rates;
    auto* list = d.field<QWidget>("serverBitrate")->findChild<QComboBox*>(QStringLiteral("bitrateList"));
    for (int i = 0; i < list->count(); ++i)
        rates.append(list->itemData(i).toInt());
    return rates;
}

QList<int> sampleRateEntries(const ServersDialog& d)
{
    QList<int> rates;
    QComboBox* combo = d.combo("serverSampleRate");
    for (int i = 0; i < combo->count(); ++i)
        rates.append(combo->itemData(i).toInt());
    return rates;
}

TEST(ServersPage, TypeAndFormatShapeTheForm)
{
    struct Case {
        const char* type;
        const char* format;          // chosen after the type; nullptr: none chosen
        const char* expectedFormat;  // what the format combo then shows
        bool formatEnabled;
        bool host, rtmp, user, mount, password, streamKey, tls, streamId, video, titles, cover, genre, stats,
            vbr;
    };
    const Case cases[] = {
        {"icecast2", "mp3", "mp3", true, true, false, true, true, true, false, true, false, false, true,
         false, true, false, true},
        {"icecast2", "aac", "aac", true, true, false, true, true, true, false, true, false, false, true,
         false, true, false, false},
        {"shoutcast2", "opus", "opus", true, true, false, false, false, true, false, false, true, false, true,
         true, true, false, true},
        {"shoutcast", nullptr, "mp3", false, true, false, false, false, true, false, false, true, false, true,
         false, true, false, true},
        {"rtmp", nullptr, "aac", false, false, true, false, false, false, true, false, false, true, false,
         false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.format ? c.format : "-"));
        ServersDialog d(
            oneServer(serverProfile("a1", "Studio", "icecast2", "http://radio.example.com:8000/live.ogg")));
        d.choose("serverFormat", QStringLiteral("vorbis"));
        d.choose("serverType", QString::fromLatin1(c.type));
        if (c.format) d.choose("serverFormat", QString::fromLatin1(c.format));
        d.openMoreOptions();
        EXPECT_EQ(d.combo("serverFormat")->currentData().toString().toStdString(), c.expectedFormat);
        EXPECT_EQ(d.combo("serverFormat")->isEnabled(), c.formatEnabled);
        EXPECT_EQ(d.shown("serverHost"), c.host);
        EXPECT_EQ(d.shown("rtmpAddress"), c.rtmp);
        EXPECT_EQ(d.shown("serverUser"), c.user);
        EXPECT_EQ(d.shown("serverMount"), c.mount);
        EXPECT_EQ(d.shown("serverPassword"), c.password);
        EXPECT_EQ(d.shown("streamKey"), c.streamKey);
        EXPECT_EQ(d.shown("serverTls"), c.tls);
        EXPECT_EQ(d.shown("streamId"), c.streamId);
        EXPECT_EQ(d.shown("sendVideo"), c.video);
        EXPECT_EQ(d.shown("sendTitles"), c.titles);
        EXPECT_EQ(d.shown("sendCover"), c.cover);
        EXPECT_EQ(d.shown("serverGenre"), c.genre);
        EXPECT_EQ(d.shown("serverPublic"), c.genre);
        EXPECT_EQ(d.shown("serverStationName"), true);
        EXPECT_EQ(d.shown("statsService"), c.stats);
        EXPECT_EQ(d.shown("variableBitrate"), c.vbr);
    }
}

TEST(ServersPage, FormatChangesRewriteOnlyKnownMountEndings)
{
    ServersDialog d(
        oneServer(serverProfile("a1", "Studio", "icecast2", "http://radio.example.com:8000/live.mp3")));
    EXPECT_EQ(d.edit("serverMount")->text(), QStringLiteral("/live.mp3"));  // loading rewrites nothing
    d.choose("serverFormat", QStringLiteral("opus"));
    EXPECT_EQ(d.edit("serverMount")->text(), QStringLiteral("/live.opus"));
    d.choose("serverFormat", QStringLiteral("vorbis"));
    EXPECT_EQ(d.edit("serverMount")->text(), QStringLiteral("/live.ogg"));
    d.edit("serverMount")->setText(QStringLiteral("/live.MP3"));
    d.choose("serverFormat", QStringLiteral("opus"));
    EXPECT_EQ(d.edit("serverMount")->text(), QStringLiteral("/live.MP3"));
}

TEST(ServersPage, AacOffersOnlyItsBitratesPerChannelCount)
{
    ServersDialog d(
        oneServer(serverProfile("a1", "Studio", "icecast2", "http://radio.example.com:8000/live")));
    EXPECT_TRUE(bitrateEntries(d).contains(32));
    d.choose("serverFormat", QStringLiteral("aac"));
    const auto asList = [](const std::vector<int>& rates) { return QList<int>(rates.begin(), rates.end()); };
    EXPECT_EQ(bitrateEntries(d), asList(kestrelux::aacBitrates(2)));
    d.choose("serverChannels", 1);
    EXPECT_EQ(bitrateEntries(d), asList(kestrelux::aacBitrates(1)));
    d.choose("serverFormat", QStringLiteral("mp3"));
    EXPECT_TRUE(bitrateEntries(d).contains(32));
}

TEST(ServersPage, SampleRatesFollowTheFormat)
{
    ServerProfile aac = serverProfile("a1", "Studio", "icecast2", "http://radio.example.com:8000/live");
    aac.format = "aac";
    aac.sampleRate = 32000;
    ServersDialog d(oneServer(aac));
    QComboBox* rates = d.combo("serverSampleRate");
    EXPECT_EQ(sampleRateEntries(d), (QList<int>{44100, 48000}));
    EXPECT_EQ(rates->currentData().toInt(), 44100);
    // Saved as shown.
    EXPECT_EQ(onlyServer(d.dialog->editedConfig()).sampleRate, 44100);
    rates->setCurrentIndex(rates->findData(48000));
    EXPECT_EQ(onlyServer(d.dialog->editedConfig()).sampleRate, 48000);
    rates->setCurrentIndex(rates->findData(44100));

    d.choose("serverFormat", QStringLiteral("opus"));
    EXPECT_EQ(sampleRateEntries(d), (QList<int>{48000}));
    EXPECT_FALSE(rates->isEnabled());
    d.choose("serverFormat", QStringLiteral("mp3"));
    EXPECT_EQ(sampleRateEntries(d), (QList<int>{22050, 32000, 44100, 48000}));
    EXPECT_EQ(rates->currentData().toInt(), 48000);
    EXPECT_TRUE(rates->isEnabled());
}

// What the host field and its neighbours hold after an address went in.
struct AddressCase {
    const char* text;
    const char* host;
    int port;
    const char* mount;
    const char* user;
    bool tls;
};

void expectFields(const ServersDialog& d, const AddressCase& c)
{
    EXPECT_EQ(d.edit("serverHost")->text().toStdString(), c.host);
    EXPECT_EQ(d.field<QSpinBox>("serverPort")->value(), c.port);
    EXPECT_EQ(d.edit("serverMount")->text().toStdString(), c.mount);
    EXPECT_EQ(d.edit("serverUser")->text().toStdString(), c.user);
    EXPECT_EQ(d.box("serverTls")->isChecked(), c.tls);
}

const ServerProfile& blankIcecast()
{
    static const ServerProfile server = [] {
        ServerProfile s = serverProfile("a1", "Studio", "icecast2", "");
        s.username = "source";
        return s;
    }();
    return server;
}

TEST(ServersPage, TypedAddressesStayAsTypedUntilTheFieldIsLeft)
{
    const AddressCase cases[] = {
        {"radio.example.com:8010", "radio.example.com", 8010, "", "source", false},
        {"radio.example.com:8010/live.mp3", "radio.example.com", 8010, "/live.mp3", "source", false},
        {"https://radio.example.com/live", "radio.example.com", 443, "/live", "source", true},
        {"dj:pw@radio.example.com:9000", "radio.example.com", 9000, "", "dj", false},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        ServersDialog d(oneServer(blankIcecast()));
        QLineEdit* host = d.edit("serverHost");
        host->setFocus();
        QTest::keyClicks(host, QString::fromUtf8(c.text));
        EXPECT_EQ(host->text().toStdString(), c.text);
        EXPECT_EQ(d.field<QSpinBox>("serverPort")->value(), 8000);
        QTest::keyClick(host, Qt::Key_Return);  // editing finished
        expectFields(d, c);
    }
}

TEST(ServersPage, PastedAddressesAreSplitAtOnce)
{
    const AddressCase cases[] = {
        {"radio.example.com", "radio.example.com", 8000, "", "source", false},
        {"radio.example.com:8010", "radio.example.com", 8010, "", "source", false},
        {"http://Radio.Example.com:8010/live.mp3", "radio.example.com", 8010, "/live.mp3", "source", false},
        {"https://radio.example.com/live", "radio.example.com", 443, "/live", "source", true},
        {"http://radio.example.com/", "radio.example.com", 80, "", "source", false},
        {"http://dj:secret@radio.example.com:9000/a.ogg", "radio.example.com", 9000, "/a.ogg", "dj", false},
        {"rtmps://radio.example.com/app", "radio.example.com", 443, "/app", "source", true},
        {"http://radio.example.com:99999/x", "http://radio.example.com:99999/x", 8000, "", "source", false},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        ServersDialog d(oneServer(blankIcecast()));
        QLineEdit* host = d.edit("serverHost");
        host->setFocus();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.text));
        QTest::keyClick(host, Qt::Key_V, Qt::ControlModifier);
        expectFields(d, c);
    }
}

TEST(ServersPage, PastedPasswordCountsAsTypedForThisServer)
{
    ServersDialog d(oneServer(blankIcecast()));
    QLineEdit* host = d.edit("serverHost");
    host->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("http://dj:s3cret@radio.example.com:9000/live"));
    QTest::keyClick(host, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(d.edit("serverPassword")->text(), QStringLiteral("s3cret"));
    EXPECT_EQ(d.dialog->editedPasswords().value(QStringLiteral("a1")), QStringLiteral("s3cret"));
}

TEST(ServersPage, StoredAddressesLoadAndReadBack)
{
    struct Case {
        const char* url;
        bool useTls;
        const char* host;
        int port;
        const char* mount;
        bool tlsShown;
        const char* storedUrl;  // nullptr: not checked
        bool storedTls;
    };
    const Case cases[] = {
        {"http://radio.example.com:8000/live.mp3", false, "radio.example.com", 8000, "/live.mp3", false,
         "http://radio.example.com:8000/live.mp3", false},
        // A stored https:// address is an encrypted server: accepting must not turn TLS off.
        {"https://radio.example.com:8443/live", false, "radio.example.com", 8443, "/live", true,
         "https://radio.example.com:8443/live", false},
        {"http://radio.example.com:8000/", false, "radio.example.com", 8000, "", false,
         "http://radio.example.com:8000/", false},
        // Refused by the parser: shown as it stands, for the user to mend.
        {"ftp://radio.example.com/live", false, "ftp://radio.example.com/live", 8000, "", false,
         "ftp://radio.example.com/live", false},
        {"", true, "", 8000, "", true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ServerProfile server = serverProfile("a1", "Studio", "icecast2", c.url);
        server.useTls = c.useTls;
        ServersDialog d(oneServer(server));
        EXPECT_EQ(d.edit("serverHost")->text().toStdString(), c.host);
        EXPECT_EQ(d.field<QSpinBox>("serverPort")->value(), c.port);
        EXPECT_EQ(d.edit("serverMount")->text().toStdString(), c.mount);
        EXPECT_EQ(d.box("serverTls")->isChecked(), c.tlsShown);
        const ServerProfile stored = onlyServer(d.dialog->editedConfig());
        if (c.storedUrl) {
            EXPECT_EQ(stored.url, c.storedUrl);
        }
        EXPECT_EQ(stored.useTls, c.storedTls);
        // Untouched, the address stays as stored; a port the user sets writes the form's address, but
        // for an address shown whole, which has no place for a port.
        if (c.host[0] == '\0') continue;
        d.field<QSpinBox>("serverPort")->setValue(9000);
        const ServerProfile edited = onlyServer(d.dialog->editedConfig());
        const bool shownWhole = std::string(c.host) == c.url;
        EXPECT_EQ(edited.url,
                  shownWhole ? std::string(c.url) : "http://" + std::string(c.host) + ":9000" + c.mount);
    }
}

// An address the form cannot take apart is stored as the user gave it, however often the server is
// visited and saved again; one it splits is stored as "http://host:port/mount".
TEST(ServersPage, AnAddressTheFormCannotSplitIsStoredAsItStands)
{
    struct Case {
        const char* pasted;
        const char* stored;
        const char* storedWithPort9000;  // after the port is set in a dialog opened on the stored settings
    };
    const Case cases[] = {
        {"ftp://127.0.0.1/a13", "ftp://127.0.0.1/a13", "ftp://127.0.0.1/a13"},
        {"localhost:99999/a15", "localhost:99999/a15", "localhost:99999/a15"},
        {"http://127.0.0.1:8010/a16", "http://127.0.0.1:8010/a16", "http://127.0.0.1:9000/a16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        AppConfig config = oneServer(serverProfile("a1", "Studio", "icecast2", "http://127.0.0.1:8000/live"));
        {
            ServersDialog d(config);
            d.field<QPushButton>("addServer")->click();
            QLineEdit* host = d.edit("serverHost");
            host->setFocus();
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
            QTest::keyClick(host, Qt::Key_V, Qt::ControlModifier);
            for (int visit = 1; visit <= 3; ++visit) {
                SCOPED_TRACE(visit);
                d.list()->setCurrentRow(0);
                d.list()->setCurrentRow(1);
                config = d.dialog->editedConfig();
                ASSERT_EQ(config.servers.size(), 2u);
                EXPECT_EQ(config.servers[1].url, c.stored);
            }
        }
        config.activeServerId = config.servers[1].id;
        ServersDialog d(config);
        d.field<QSpinBox>("serverPort")->setValue(9000);
        d.list()->setCurrentRow(0);
        d.list()->setCurrentRow(1);
        EXPECT_EQ(d.dialog->editedConfig().servers[1].url, c.storedWithPort9000);
        EXPECT_EQ(d.dialog->editedConfig().servers[0].url, "http://127.0.0.1:8000/live");
    }
}

TEST(ServersPage, MountTypedWithoutSlashGetsOne)
{
    ServersDialog d(oneServer(blankIcecast()));
    d.edit("serverHost")->setText(QStringLiteral("radio.example.com"));
    d.edit("serverMount")->setText(QStringLiteral(" live.mp3 "));
    EXPECT_EQ(onlyServer(d.dialog->editedConfig()).url, "http://radio.example.com:8000/live.mp3");
}

TEST(ServersPage, RtmpTypeForcesAacAndProposesTheServiceBitrate)
{
    ServerProfile mixcloud = serverProfile("r1", "Mix", "rtmp", "rtmp://rtmp.mixcloud.com/broadcast");
    mixcloud.format = "aac";
    mixcloud.bitrateKbps = 128;
    mixcloud.sendTitles = false;
    ServersDialog d(oneServer(mixcloud));
    auto* bitrate = d.field<QWidget>("serverBitrate")->findChild<QComboBox*>(QStringLiteral("bitrateList"));
    EXPECT_EQ(bitrate->currentData().toInt(), 128);  // loading keeps the stored rate
    EXPECT_EQ(d.combo("statsService")->currentData().toString(), QStringLiteral("mixcloud"));  // guessed

    d.choose("serverType", QStringLiteral("icecast2"));
    d.choose("serverType", QStringLiteral("rtmp"));
    EXPECT_EQ(bitrate->currentData().toInt(), 320);
    EXPECT_FALSE(d.combo("serverFormat")->isEnabled());

    const ServerProfile stored = onlyServer(d.dialog->editedConfig());
    EXPECT_EQ(stored.format, "aac");
    EXPECT_EQ(stored.bitrateKbps, 320);
    // An RTMP server has no user name; an untouched guess is not stored.
    EXPECT_EQ(stored.username, "");
    EXPECT_FALSE(stored.variableBitrate);
    EXPECT_FALSE(stored.sendTitles);  // an RTMP server keeps its stored value
    EXPECT_EQ(stored.statsService, "");
}

TEST(ServersPage, ServiceThatNeedsVideoAlwaysSendsIt)
{
    ServerProfile youTube = serverProfile("r1", "Tube", "rtmp", "rtmps://a.rtmps.youtube.com/live2");
    youTube.video.enabled = false;
    ServersDialog d(oneServer(youTube));
    EXPECT_TRUE(d.box("sendVideo")->isChecked());
    EXPECT_FALSE(d.box("sendVideo")->isEnabled());
    // Saved as shown: a service that needs video always gets it.
    EXPECT_TRUE(onlyServer(d.dialog->editedConfig()).video.enabled);

    d.edit("rtmpAddress")->setText(QStringLiteral("rtmp://127.0.0.1/live"));
    EXPECT_TRUE(d.box("sendVideo")->isEnabled());
    d.box("sendVideo")->setChecked(false);
    EXPECT_FALSE(onlyServer(d.dialog->editedConfig()).video.enabled);
}

TEST(ServersPage, StatisticsGuessWaitsForAnUntouchedChoice)
{
    ServersDialog d(oneServer(serverProfile("r1", "Live", "icecast2", "")));
    d.choose("serverType", QStringLiteral("rtmp"));
    EXPECT_EQ(d.combo("statsService")->currentData().toString(), QString());
    d.edit("rtmpAddress")->setText(QStringLiteral("rtmp://live.twitch.tv/app"));
    d.choose("serverType", QStringLiteral("icecast2"));
    d.choose("serverType", QStringLiteral("rtmp"));
    EXPECT_EQ(d.combo("statsService")->currentData().toString(), QStringLiteral("twitch"));
    EXPECT_TRUE(d.shown("twitchChannel"));
    EXPECT_TRUE(d.shown("twitchClientSecret"));
    // A guess alone counts nothing and is not stored; with the channel named, the service shown is.
    EXPECT_EQ(onlyServer(d.dialog->editedConfig()).statsService, "");
    d.edit("twitchChannel")->setText(QStringLiteral("somechannel"));
    const ServerProfile named = onlyServer(d.dialog->editedConfig());
    EXPECT_EQ(named.statsService, "twitch");
    EXPECT_EQ(named.statsName, "somechannel");

    d.choose("statsService", QString());  // the user's own choice stays
    d.choose("serverType", QStringLiteral("icecast2"));
    d.choose("serverType", QStringLiteral("rtmp"));
    EXPECT_EQ(d.combo("statsService")->currentData().toString(), QString());
}

TEST(ServersPage, ListenerFileCountNeedsTheStationSetting)
{
    ServerProfile server = serverProfile("a1", "Studio", "icecast2", "http://radio.example.com:8000/live");
    server.countsForListenerFile = true;
    AppConfig config = oneServer(server);
    config.listenerFile.enabled = false;
    ServersDialog d(config);
    QCheckBox* counts = d.box("countsForListenerFile");
    EXPECT_FALSE(counts->isChecked());
    EXPECT_FALSE(counts->isEnabled());
    EXPECT_TRUE(onlyServer(d.dialog->editedConfig()).countsForListenerFile);

    d.box("listenerFileEnabled")->click();
    d.edit("listenerFileDirectory")->setText(QStringLiteral("/tmp"));
    EXPECT_TRUE(counts->isEnabled());
    EXPECT_TRUE(counts->isChecked());
}

TEST(ServersPage, AddNamesNewServersByTheirCount)
{
    AppConfig config;
    config.station.name = "Radio Sunshine";
    config.station.tags = "House";
    ServersDialog d(config);
    // An empty configuration opens with one server, ready for its address.
    ASSERT_EQ(d.list()->count(), 1);
    EXPECT_EQ(d.list()->item(0)->text(), QStringLiteral("My radio"));
    EXPECT_EQ(d.field<QSpinBox>("serverPort")->value(), 8000);
    EXPECT_EQ(d.edit("serverMount")->text(), QStringLiteral("/live.mp3"));
    EXPECT_EQ(d.edit("serverStationName")->text(), QStringLiteral("Radio Sunshine"));
    EXPECT_EQ(d.edit("serverGenre")->text(), QStringLiteral("House"));

    d.field<QPushButton>("addServer")->click();
    d.field<QPushButton>("addServer")->click();
    EXPECT_EQ(d.list()->item(2)->text(), QStringLiteral("Server 3"));
    EXPECT_EQ(d.list()->currentRow(), 2);

    qwtest::ModalHandler yes([](QWidget* modal) { qwtest::answer(modal, QStringLiteral("Yes")); });
    d.field<QPushButton>("deleteServer")->click();
    ASSERT_TRUE(yes.handled());
    d.field<QPushButton>("addServer")->click();
    EXPECT_EQ(d.list()->item(2)->text(), QStringLiteral("Server 3"));
    EXPECT_EQ(d.dialog->editedConfig().servers.size(), 3u);
}

TEST(ServersPage, DuplicateCopiesTheFormAndTheTypedPassword)
{
    ServersDialog d(
        oneServer(serverProfile("a1", "Studio", "icecast2", "http://radio.example.com:8000/live")));
    QTest::keyClicks(d.edit("serverPassword"), QStringLiteral("typed"));
    d.field<QSpinBox>("serverPort")->setValue(8123);
    d.field<QPushButton>("duplicateServer")->click();

    ASSERT_EQ(d.list()->count(), 2);
    EXPECT_EQ(d.list()->currentItem()->text(), QStringLiteral("Studio (copy)"));
    EXPECT_EQ(d.field<QSpinBox>("serverPort")->value(), 8123);
    EXPECT_EQ(d.edit("serverPassword")->text(), QStringLiteral("typed"));
    const AppConfig edited = d.dialog->editedConfig();
    ASSERT_EQ(edited.servers.size(), 2u);
    EXPECT_NE(edited.servers[1].id, "a1");
    EXPECT_EQ(edited.activeServerId, edited.servers[1].id);
    EXPECT_EQ(d.dialog->editedPasswords().value(QString::fromStdString(edited.servers[1].id)),
              QStringLiteral("typed"));
}

// Every row a server's type shows, and the values in them.
QMap<QString, QString> formOf(const ServersDialog& d)
{
    d.openMoreOptions();
    QTest::qWait(0);  // laid out
    QMap<QString, QString> form;
    for (const char* row :
         {"serverHost", "serverPort", "serverMount", "serverUser", "serverPassword", "serverTls",
          "rtmpAddress", "streamKey", "serverFormat", "serverBitrate", "serverSampleRate", "streamId",
          "sendVideo", "sendTitles", "sendCover", "statsService", "serverGenre"}) {
        QWidget* field = d.field<QWidget>(row);
        QString value = d.shown(row) ? QStringLiteral("shown") : QStringLiteral("hidden");
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            value += u' ' + edit->text() + u' ' + edit->placeholderText();
        if (auto* spin = qobject_cast<QSpinBox*>(field)) value += u' ' + QString::number(spin->value());
        if (auto* combo = qobject_cast<QComboBox*>(field)) value += u' ' + combo->currentText();
        if (auto* box = qobject_cast<QCheckBox*>(field)) value += box->isChecked() ? u" on" : u" off";
        if (!qobject_cast<QComboBox*>(field))
            if (auto* combo = field->findChild<QComboBox*>()) value += u' ' + combo->currentText();
        if (field->isVisible() && field->height() < field->minimumSizeHint().height())
            value += QStringLiteral(" squeezed");
        form.insert(QString::fromLatin1(row), value);
    }
    // No row lies over another: every label and field shown in the editor apart from the others.
    QList<QWidget*> laidOut;
    for (auto* layout : d.editor()->findChildren<QFormLayout*>())
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* widget = layout->itemAt(i)->widget(); widget && widget->isVisible())
                laidOut.append(widget);
    for (QWidget* a : laidOut)
        for (QWidget* b : laidOut)
            if (a != b && a->parentWidget() == b->parentWidget() && a->geometry().intersects(b->geometry()))
                form.insert(QStringLiteral("overlap"), a->objectName() + u'/' + b->objectName());
    return form;
}

TEST(ServersPage, DuplicateAfterAnotherTypeIsACompleteCopyWithItsSecrets)
{
    AppConfig config;
    ServerProfile ice = serverProfile("d1", "Ice", "icecast2", "https://ice.example.com:8443/live.mp3");
    ice.username = "dj";
    ice.useTls = true;
    ice.bitrateKbps = 192;
    ServerProfile sc2 = serverProfile("d2", "Shout", "shoutcast2", "http://sc.example.com:8010");
    sc2.shoutcastStreamId = 4;
    sc2.format = "aac";
    sc2.bitrateKbps = 64;
    ServerProfile sc1 = serverProfile("d3", "Old", "shoutcast", "http://old.example.com:8000");
    ServerProfile rtmp = serverProfile("d4", "Tube", "rtmp", "rtmps://a.rtmps.youtube.com/live2");
    rtmp.format = "aac";
    rtmp.statsService = "youtube";
    rtmp.statsName = "UCabc";
    config.servers = {ice, sc2, sc1, rtmp};
    config.activeServerId = "d1";
    std::string error;
    for (const ServerProfile& server : config.servers) {
        ASSERT_TRUE(kestrelux::writeCredential(kestrelux::passwordTarget(server), "pw-" + server.id, error));
        ASSERT_TRUE(
            kestrelux::writeCredential(kestrelux::streamKeyTarget(server), "key-" + server.id, error));
    }

    for (int original = 0; original < 4; ++original) {
        for (int other = 0; other < 4; ++other) {
            if (other == original) continue;
            SCOPED_TRACE(serverTypeWord(config.servers[original].type) + " after " +
                         serverTypeWord(config.servers[other].type));
            ServersDialog d(config);
            // d.dialog->resize(d.dialog->minimumSize());
            d.list()->setCurrentRow(original);
            const QMap<QString, QString> shown = formOf(d);
            d.list()->setCurrentRow(other);
            d.list()->setCurrentRow(original);
            EXPECT_EQ(formOf(d), shown);  // rows of another type were shown in between
            d.field<QPushButton>("duplicateServer")->click();
            ASSERT_EQ(d.list()->currentRow(), 4);
            EXPECT_EQ(formOf(d), shown);
            if (original == 0 && other == 3)
                qwtest::saveScreenshot(*d.dialog, QStringLiteral("duplicate-icecast-after-rtmp.png"));

            const AppConfig edited = d.dialog->editedConfig();
            ASSERT_EQ(edited.servers.size(), 5u);
            ServerProfile copy = edited.servers[4];
            ServerProfile expected = edited.servers[original];
            EXPECT_EQ(copy.name, expected.name + " (copy)");
            copy.name = expected.name;
            copy.id = expected.id;
            EXPECT_TRUE(copy == expected);

            // The copy's secrets go under its own id when the result is stored.
            EXPECT_TRUE(kestrelux::gui::storeServerSecrets(
                            kestrelux::credentialStore(), edited, d.dialog->editedPasswords(),
                            d.dialog->editedStreamKeys(), d.dialog->duplicatedServers())
                            .isEmpty());
            EXPECT_EQ(kestrelux::readCredential(kestrelux::passwordTarget(edited.servers[4])).value_or(""),
                      "pw-" + expected.id);
            EXPECT_EQ(kestrelux::readCredential(kestrelux::streamKeyTarget(edited.servers[4])).value_or(""),
                      "key-" + expected.id);
        }
    }
}

TEST(ServersPage, ChangingTheTypeKeepsWhatWasTypedForTheOtherType)
{
    AppConfig config;
    config.servers = {serverProfile("t1", "One", "icecast2", ""), serverProfile("t2", "Two", "icecast2", "")};
    config.activeServerId = "t1";
    ServersDialog d(config);
    d.edit("serverHost")->setText(QStringLiteral("radio.example.com"));
    d.field<QSpinBox>("serverPort")->setValue(8010);
    d.edit("serverMount")->setText(QStringLiteral("/night.mp3"));
    d.edit("serverUser")->setText(QStringLiteral("dj"));
    d.choose("serverType", QStringLiteral("rtmp"));
    d.edit("rtmpAddress")->setText(QStringLiteral("rtmp://live.example.net/app"));
    d.list()->setCurrentRow(1);
    d.list()->setCurrentRow(0);
    d.choose("serverType", QStringLiteral("icecast2"));
    EXPECT_EQ(d.edit("serverHost")->text(), QStringLiteral("radio.example.com"));
    EXPECT_EQ(d.field<QSpinBox>("serverPort")->value(), 8010);
    EXPECT_EQ(d.edit("serverMount")->text(), QStringLiteral("/night.mp3"));
    EXPECT_EQ(d.edit("serverUser")->text(), QStringLiteral("dj"));
    d.list()->setCurrentRow(1);
    d.list()->setCurrentRow(0);
    d.choose("serverType", QStringLiteral("rtmp"));
    EXPECT_EQ(d.edit("rtmpAddress")->text(), QStringLiteral("rtmp://live.example.net/app"));
}

TEST(ServersPage, DeleteAsksFirstAndForgetsTypedSecrets)
{
    AppConfig config =
        oneServer(serverProfile("a1", "Studio", "icecast2", "http://radio.example.com:8000/live"));
    ServersDialog d(config);
    QTest::keyClicks(d.edit("serverPassword"), QStringLiteral("typed"));

    QString asked;
    {
        qwtest::ModalHandler no([&](QWidget* modal) { qwtest::answer(modal, QStringLiteral("No"), &asked); });
        d.field<QPushButton>("deleteServer")->click();
        ASSERT_TRUE(no.handled());
    }
    EXPECT_EQ(asked, QStringLiteral("Delete server \"Studio\"? The saved password will also be deleted."));
    EXPECT_EQ(d.list()->count(), 1);

    qwtest::ModalHandler yes([](QWidget* modal) { qwtest::answer(modal, QStringLiteral("Yes")); });
    d.field<QPushButton>("deleteServer")->click();
    ASSERT_TRUE(yes.handled());
    EXPECT_EQ(d.list()->count(), 0);
    EXPECT_FALSE(d.editor()->isEnabled());
    EXPECT_FALSE(d.field<QPushButton>("duplicateServer")->isEnabled());
    EXPECT_FALSE(d.field<QPushButton>("deleteServer")->isEnabled());
    EXPECT_TRUE(d.dialog->editedPasswords().isEmpty());
    EXPECT_TRUE(d.dialog->editedConfig().servers.empty());
}

TEST(ServersPage, TypedPasswordComesBackWhenTheServerIsSelectedAgain)
{
    AppConfig config = oneServer(serverProfile("a1", "One", "icecast2", "http://one.example.com:8000/live"));
    config.servers.push_back(serverProfile("b2", "Two", "icecast2", "http://two.example.com:8000/live"));
    ServersDialog d(config);
    QTest::keyClicks(d.edit("serverPassword"), QStringLiteral("first"));
    d.list()->setCurrentRow(1);
    EXPECT_TRUE(d.edit("serverPassword")->text().isEmpty());
    d.list()->setCurrentRow(0);
    EXPECT_EQ(d.edit("serverPassword")->text(), QStringLiteral("first"));
    EXPECT_EQ(d.dialog->editedPasswords().value(QStringLiteral("a1")), QStringLiteral("first"));
    EXPECT_FALSE(d.dialog->editedPasswords().contains(QStringLiteral("b2")));
}

TEST(ServersPage, CancellingTheVideoDialogGivesTheDefaultVideoBack)
{
    ServersDialog d(oneServer(serverProfile("r1", "Live", "rtmp", "rtmp://127.0.0.1/live")));
    d.box("sendVideo")->setChecked(true);
    QCheckBox* useDefault = d.box("useDefaultVideo");
    ASSERT_TRUE(useDefault->isChecked());
    d.dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.dialog.get()));
    useDefault->setFocus();
    QString title;
    qwtest::ModalHandler cancel([&](QWidget* modal) {
        title = modal->windowTitle();
        qobject_cast<QDialog*>(modal)->reject();
    });
    QTest::keyClick(useDefault, Qt::Key_Space);
    ASSERT_TRUE(cancel.handled());
    EXPECT_EQ(title, QStringLiteral("Video for Live"));
    EXPECT_TRUE(useDefault->isChecked());
}

TEST(ServersPage, AcceptedSoundDialogGivesTheServerItsOwnProcessing)
{
    ServersDialog d(
        oneServer(serverProfile("a1", "Studio", "icecast2", "http://radio.example.com:8000/live")));
    QCheckBox* useDefault = d.box("useDefaultProcessing");
    d.dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.dialog.get()));
    useDefault->setFocus();
    qwtest::ModalHandler cancel([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    QTest::keyClick(useDefault, Qt::Key_Space);
    ASSERT_TRUE(cancel.handled());
    EXPECT_FALSE(useDefault->isChecked());  // cancelling keeps the user's untick

    qwtest::ModalHandler ok([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
    d.field<QPushButton>("soundSetup")->click();
    ASSERT_TRUE(ok.handled());
    EXPECT_FALSE(onlyServer(d.dialog->editedConfig()).useDefaultProcessing);
}

}  // namespace

namespace {

TEST(ServersPage, NameTypedIntoTheFormRenamesTheListEntry)
{
    ServersDialog d(
        oneServer(serverProfile("a1", "Studio", "icecast2", "http://radio.example.com:8000/live")));
    QLineEdit* name = d.edit("serverName");
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral(" Night "));
    EXPECT_EQ(d.list()->item(0)->text(), QStringLiteral(" Night "));  // as typed
    EXPECT_EQ(onlyServer(d.dialog->editedConfig()).name, "Night");    // stored trimmed
}

TEST(ServersPage, SoundDialogStartsFromTheDefaultShownOnTheSoundPage)
{
    ServersDialog d(
        oneServer(serverProfile("a1", "Studio", "icecast2", "http://radio.example.com:8000/live")));
    auto* soundPagePreset =
        d.field<QWidget>("defaultProcessing")->findChild<QComboBox*>(QStringLiteral("preset"));
    soundPagePreset->setCurrentIndex(soundPagePreset->findData(QStringLiteral("radio")));
    QString presetShown;
    qwtest::ModalHandler ok([&](QWidget* modal) {
        presetShown = modal->findChild<QComboBox*>(QStringLiteral("preset"))->currentData().toString();
        qobject_cast<QDialog*>(modal)->accept();
    });
    d.box("useDefaultProcessing")->setChecked(false);
    d.field<QPushButton>("soundSetup")->click();
    ASSERT_TRUE(ok.handled());
    EXPECT_EQ(presetShown, QStringLiteral("radio"));
    const ServerProfile stored = onlyServer(d.dialog->editedConfig());
    EXPECT_FALSE(stored.useDefaultProcessing);
    EXPECT_EQ(stored.processing.preset, "radio");
}

TEST(ServersPage, AcceptedVideoDialogOfAServiceThatNeedsVideoKeepsVideoOn)
{
    ServerProfile youTube = serverProfile("r1", "Tube", "rtmp", "rtmps://a.rtmps.youtube.com/live2");
    youTube.video.enabled = false;
    ServersDialog d(oneServer(youTube));
    QString title;
    qwtest::ModalHandler ok([&](QWidget* modal) {
        title = modal->windowTitle();
        qobject_cast<QDialog*>(modal)->accept();
    });
    d.box("useDefaultVideo")->setChecked(false);  // no keyboard focus: opens nothing
    EXPECT_FALSE(ok.handled());
    d.field<QPushButton>("videoSetup")->click();
    ASSERT_TRUE(ok.handled());
    EXPECT_EQ(title, QStringLiteral("Video for Tube"));
    EXPECT_FALSE(d.box("useDefaultVideo")->isChecked());
    const ServerProfile stored = onlyServer(d.dialog->editedConfig());
    EXPECT_FALSE(stored.useDefaultVideo);
    EXPECT_TRUE(stored.video.enabled);
}

// Lets the posted layout requests and the zero timers of the editor run out, without waiting on time.
void settle()
{
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The visible rows of the editor's forms, each label and field with its place in the editor.
QList<std::pair<QString, QRect>> formCells(const ServersDialog& d)
{
    QList<std::pair<QString, QRect>> cells;
    QWidget* editor = d.editor();
    for (QFormLayout* form : editor->findChildren<QFormLayout*>()) {
        if (!form->parentWidget()->isVisibleTo(editor)) continue;
        for (int row = 0; row < form->rowCount(); ++row) {
            if (!form->isRowVisible(row)) continue;
            for (const auto role :
                 {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
                QLayoutItem* item = form->itemAt(row, role);
                // A row without label answers for the field's place and the spanning one alike.
                if (!item || !item->widget() ||
                    (role == QFormLayout::SpanningRole && item == form->itemAt(row, QFormLayout::FieldRole)))
                    continue;
                QWidget* widget = item->widget();
                const QString name = QStringLiteral("row %1 %2")
                                         .arg(row)
                                         .arg(widget->objectName().isEmpty()
                                                  ? QString::fromLatin1(widget->metaObject()->className())
                                                  : widget->objectName());
                cells.append({name, QRect(widget->mapTo(editor, QPoint(0, 0)), widget->size())});
                EXPECT_GE(widget->height(), widget->minimumSizeHint().height()) << name.toStdString();
            }
        }
    }
    return cells;
}

// Switching between servers of different types shows and hides rows and changes how the rows wrap;
// no row may then lie over another, wide or narrow.
TEST(ServersPage, SwitchingServerTypesLaysNoRowOverAnother)
{
    AppConfig config;
    config.servers = {serverProfile("a", "Icecast", "icecast2", "https://radio.example.com:8443/live.mp3"),
                      serverProfile("b", "Twitch", "rtmp", "rtmp://live.twitch.tv/app"),
                      serverProfile("c", "DNAS", "shoutcast2", "http://sc.example.com:8000/")};
    config.activeServerId = "a";
    ServersDialog d(config);
    for (const QSize size : {QSize(860, 660), d.dialog->minimumSize()}) {
        d.dialog->resize(size);
        for (const int row : {1, 2, 0, 1, 0, 2}) {
            SCOPED_TRACE(QStringLiteral("%1x%2, server %3")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(row)
                             .toStdString());
            d.list()->setCurrentRow(row);
            settle();
            const auto cells = formCells(d);
            ASSERT_GT(cells.size(), 10);
            for (int i = 0; i < cells.size(); ++i)
                for (int j = i + 1; j < cells.size(); ++j)
                    EXPECT_FALSE(cells[i].second.intersects(cells[j].second))
                        << cells[i].first.toStdString() << " lies over " << cells[j].first.toStdString();
        }
    }
}


void expectNoRowOverAnother(const ServersDialog& d)
{
    const auto cells = formCells(d);
    ASSERT_GT(cells.size(), 10);
    for (int i = 0; i < cells.size(); ++i)
        for (int j = i + 1; j < cells.size(); ++j)
            EXPECT_FALSE(cells[i].second.intersects(cells[j].second))
                << cells[i].first.toStdString() << " lies over " << cells[j].first.toStdString();
}

// Hidden form rows once kept stale places that the form wrote past its own tables with: the heap
// broke, and the next new help text crashed. Every way of reaching another server type goes through
// the same rows, so each must leave the form whole, in both languages, wide and narrow.
TEST(ServersPage, EveryWayOfSwitchingServerTypesLeavesTheFormWhole)
{
    enum class How { PickInList, PickTypeInEditor, Duplicate, ResizeWhileRtmpShown, FormatAndSizeOnEach };
    struct Path {
        const char* name;
        const char* language;
        bool smallest;
        bool moreOpen;
        How how;
    };
    const Path paths[] = {
        {"list, English, wide", "en", false, false, How::PickInList},
        {"list, German, wide", "de", false, false, How::PickInList},
        {"list, German, smallest", "de", true, false, How::PickInList},
        {"list, English, smallest, more options open", "en", true, true, How::PickInList},
        {"type combo, English, wide", "en", false, false, How::PickTypeInEditor},
        {"type combo, German, smallest, more options open", "de", true, true, How::PickTypeInEditor},
        {"duplicate, English, wide", "en", false, true, How::Duplicate},
        {"duplicate, German, smallest", "de", true, false, How::Duplicate},
        {"resize on RTMP, English", "en", false, false, How::ResizeWhileRtmpShown},
        {"resize on RTMP, German, more options open", "de", false, true, How::ResizeWhileRtmpShown},
        // AAC hides the variable bitrate row of More options without any type change.
        {"AAC and MP3 while resizing, German, more options open", "de", false, true,
         How::FormatAndSizeOnEach},
    };
    const struct {
        int row;
        const char* type;
    } steps[] = {{0, "icecast2"}, {1, "rtmp"}, {2, "shoutcast2"}, {0, "icecast2"}, {1, "rtmp"}};

    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        ASSERT_TRUE(installTranslations(QString::fromLatin1(path.language), QStringLiteral(QW_TRANSLATIONS_DIR)));
        AppConfig config;
        config.servers = {serverProfile("a", "Icecast", "icecast2", "https://radio.example.com:8443/live.mp3"),
                          serverProfile("b", "Twitch", "rtmp", "rtmp://live.twitch.tv/app"),
                          serverProfile("c", "DNAS", "shoutcast2", "http://sc.example.com:8000/")};
        config.activeServerId = "a";
        ServersDialog d(config);
        const QSize wide(860, 660);
        const QSize narrow = d.dialog->minimumSize();
        d.dialog->resize(path.smallest ? narrow : wide);
        if (path.moreOpen) d.openMoreOptions();
        settle();
        for (const auto& step : steps) {
            SCOPED_TRACE(step.type);
            switch (path.how) {
            case How::PickInList:
                d.list()->setCurrentRow(step.row);
                break;
            case How::PickTypeInEditor:
                d.choose("serverType", QString::fromLatin1(step.type));
                break;
            case How::Duplicate:
                d.list()->setCurrentRow(step.row);
                settle();
                d.field<QPushButton>("duplicateServer")->click();
                break;
            case How::ResizeWhileRtmpShown:
                d.list()->setCurrentRow(step.row);
                if (QLatin1String(step.type) == QLatin1String("rtmp"))
                    for (const QSize size : {narrow, wide, narrow, wide}) {
                        d.dialog->resize(size);
                        settle();
                    }
                break;
            case How::FormatAndSizeOnEach:
                d.list()->setCurrentRow(step.row);
                settle();
                if (QLatin1String(step.type) == QLatin1String("rtmp")) break;  // AAC only
                for (const QSize size : {narrow, wide}) {
                    for (const char* format : {"aac", "mp3"}) {
                        d.choose("serverFormat", QString::fromLatin1(format));
                        settle();
                        expectNoRowOverAnother(d);
                    }
                    d.dialog->resize(size);
                    settle();
                    expectNoRowOverAnother(d);
                }
                break;
            }
            settle();
            ASSERT_EQ(d.combo("serverType")->currentData().toString(), QString::fromLatin1(step.type));
            expectNoRowOverAnother(d);
        }
    }
    ASSERT_TRUE(installTranslations(QStringLiteral("en"), QStringLiteral(QW_TRANSLATIONS_DIR)));
}

}  // namespace

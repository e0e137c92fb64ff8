/*
 * Tests the update checker. It covers parsing the manifest out of the page text, comparing
 * versions, keeping only HTTPS download addresses on the update host, when a check is due,
 * remembered notices and installers, and the "what's new" items. Against a local HTTPS server
 * trusted through a test certificate authority, it also runs the check and the installer download.
 * Settings under "updates" are cleared before and after the tests that use them, so stored state
 * does not carry over. Times are passed in as seconds, so the due rules can be tested at exact
 * edges around kNow.
 */
#include "app/translations.h"
#include "app/updatechecker.h"

#include "tests/app/appapplicationenvironment.h"
#include "tests/support/httpsstandin.h"
#include "tests/support/peerprocess.h"
#include "tests/support/ports.h"
#include "tests/support/tempdir.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace kestrelux::gui;
using qwtest::HttpsStandIn;

namespace {

// A fixed time is passed to each check, so the results do not depend on the clock.
constexpr int64_t kNow = 1'780'000'000;

std::string maker()
{
    return updateHost().toStdString();
}

void clearUpdateSettings()
{
    QSettings settings;
    settings.remove(QStringLiteral("updates"));
    // sync writes the removal to storage at once, before the next test reads the settings.
    settings.sync();
}

QString setting(const char* name)
{
    // Reads one stored value through updateSettingKey, so the tests never spell out the group
    // prefix.
    return QSettings().value(updateSettingKey(QString::fromLatin1(name))).toString();
}

// Gives a lower-case hex digest of 64 characters, used as the checksum a download must match.
std::string sha256Hex(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

TEST(UpdateManifest, ReadsThePagesJsonObject)
{
    // Cases without a download address expect the product page as their download.
    const QString page = QStringLiteral("https://%1/quillonwave/").arg(updateHost());
    const std::string onHost = "https://downloads." + maker() + "/q-1.2.0.run";
    struct Case {
        const char* name;
        std::string body;
        const char* version;  // nullptr: no manifest
        QStringList notes;
        QString download;
        QString sha256;
    };
    // The object may sit in rendered page HTML with typographic quotes, paragraph tags and a
    // no-break space, in HTML-escaped text, or bare between other text. A version needs two to
    // four dot-separated numbers. The checksum is trimmed. Blank and non-text notes are skipped,
    // at most five are kept, and each is cut to 200 characters.
    const std::vector<Case> cases = {
        {"rendered page with paragraphs and typographic quotes",
         R"([{"content":{"rendered":"<p>{\u201cversion\u201d: \u201c1.2.0\u201d,<\/p>\n<p>\u201cdownload\u201d:)"
         R"( \u201c)" +
             onHost + R"(\u201d, \u201csha256\u201d:\u00a0\u201c AB12 \u201d}<\/p>"}}])",
         "1.2.0",
         {},
         QString::fromStdString(onHost),
         "AB12"},
        {"plain object", R"(x {"version":" 1.2 ","notes":["a","  ","b"]} y)", "1.2", {"a", "b"}, page, ""},
        {"content given as text",
         R"([{"content":"{&quot;version&quot;:&quot;2.0.1.7&quot;}"}])",
         "2.0.1.7",
         {},
         page,
         ""},
        {"seven notes, empty and non-text skipped",
         R"({"version":"3.0","notes":["1","",2,"3","4","5","6","7"]})",
         "3.0",
         {"1", "3", "4", "5", "6"},
         page,
         ""},
        {"a long note is cut",
         R"({"version":"3.0","notes":[")" + std::string(250, 'n') + R"("]})",
         "3.0",
         {QString(200, u'n')},
         page,
         ""},
        {"one number is no version", R"({"version":"1"})", nullptr, {}, {}, {}},
        {"five numbers are too many", R"({"version":"1.2.3.4.5"})", nullptr, {}, {}, {}},
        {"letters", R"({"version":"v2.0"})", nullptr, {}, {}, {}},
        {"empty page list", "[]", nullptr, {}, {}, {}},
        {"no object", "version 1.2", nullptr, {}, {}, {}},
        {"brace order reversed", "} {", nullptr, {}, {}, {}},
        {"an array inside braces", R"({ [1] })", nullptr, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<UpdateInfo> info = parseUpdateManifest(QByteArray::fromStdString(c.body));
        if (!c.version) {
            EXPECT_FALSE(info.has_value());
            continue;
        }
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->version, QLatin1String(c.version));
        EXPECT_EQ(info->notes, c.notes);
        EXPECT_EQ(info->download.toString(), c.download);
        EXPECT_EQ(info->sha256, c.sha256);
    }
}

TEST(UpdateVersions, ComparesNumberByNumber)
{
    struct Case {
        const char *a, *b;
        bool newer;
    };
    const Case cases[] = {
        {"1.0.50", "1.0.49", true},    {"1.0.49", "1.0.49", false},     {"1.0.49.0", "1.0.49", false},
        {"1.0.49", "1.0.49.0", false}, {"1.0.50-beta", "1.0.49", true}, {"1.1", "1.0.49", true},
        {"1.0.9", "1.0.49", false},    {"v2.0", "1.0.49", false},       {"2.0", "", false},
        {" 2", "1.9.9", true},         {"99999999999.0", "1.0", false}, {"1.0.49.1", "1.0.49", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
    // Reading stops at the first part that is not a number: " 1.2.x3" yields 1 and 2.
    EXPECT_EQ(leadingVersion(QStringLiteral(" 1.2.x3")), (QList<int>{1, 2}));
}

TEST(UpdateDownloadAddress, OnlyHttpsOnTheMakersHost)
{
    const QString m = updateHost();
    struct Case {
        QString address;
        bool kept;
    };
    // Only https on the host itself or one of its subdomains, in any letter case, is kept. A host
    // that merely ends or starts with the update host's name, other schemes, and text that is not
    // an address all give the product page.
    const Case cases[] = {
        {"https://" + m + "/f.run", true},
        {"https://downloads." + m + "/f.run", true},
        {"https://DOWNLOADS." + m.toUpper() + "/f.run", true},
        {"http://" + m + "/f.run", false},
        {"https://evil" + m + "/f.run", false},
        {"https://" + m + ".evil.example/f.run", false},
        {"https://other.example/f.run", false},
        {"ftp://" + m + "/f.run", false},
        {"not a url at all", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validatedDownloadUrl(c.address), c.kept ? QUrl(c.address) : productPageUrl())
            << c.address.toStdString();
    EXPECT_EQ(productPageUrl().toString(), "https://" + m + "/quillonwave/");
}

TEST(UpdateState, DueAfterTwentyHoursOrWhenTheClockWentBack)
{
    // With no stored lastCheck, a check is due.
    clearUpdateSettings();
    EXPECT_TRUE(updateCheckDue(kNow));
    QSettings().setValue(updateSettingKey("lastCheck"), static_cast<qint64>(kNow));
    struct Case {
        int64_t now;
        bool due;
    };
    // 72000 seconds is twenty hours: kNow + 71999 is not due, kNow + 72000 is. A time before the
    // stored check, such as kNow - 1, is due as well.
    const Case cases[] = {{kNow, false}, {kNow + 71999, false}, {kNow + 72000, true}, {kNow - 1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(updateCheckDue(c.now), c.due) << c.now - kNow;
    clearUpdateSettings();
}

TEST(UpdateState, NoticeAndPendingInstallerAreRememberedOnce)
{
    clearUpdateSettings();
    // The notice is remembered per version, so marking 1.2.0 does not cover 1.3.0.
    EXPECT_FALSE(updateNoticeShown("1.2.0"));
    markUpdateNoticeShown("1.2.0");
    EXPECT_TRUE(updateNoticeShown("1.2.0"));
    EXPECT_FALSE(updateNoticeShown("1.3.0"));

    setPendingInstaller("/tmp/setup.run");
    // takePendingInstaller returns the path and clears it, so a second call gives an empty string.
    EXPECT_EQ(takePendingInstaller(), "/tmp/setup.run");
    EXPECT_EQ(takePendingInstaller(), "");
    clearUpdateSettings();
}

TEST(WhatsNew, TakesTheLastSectionOfTheVersionOutsideComments)
{
    qwtest::TempDir dir;
    const std::string file = dir.file("WHATS_NEW.md");
    // The file has two sections for 1.0.49, and the later one is used. Lines inside comments are
    // skipped, including text that follows a comment closed on the same line, and so are blank
    // items. Items are trimmed, cut to 200 characters, and at most five are kept, so "six" is
    // dropped.
    qwtest::writeFile(file, "# What's new\n"
                            "## 1.0.49 first\n- old one\n"
                            "## 1.0.48\n- other version\n"
                            "## 1.0.49 (again)\n"
                            "- one\n"
                            "<!-- hidden\n- not this\n-->\n"
                            "<!-- --> - nor this\n"
                            "-   \n"
                            "  - two  \n"
                            "- " +
                                std::string(230, 'x') +
                                "\n"
                                "- four\n- five\n- six\n"
                                "## 1.0.50\n- later\n");
    const QStringList items = whatsNewItems("1.0.49", QString::fromStdString(file));
    EXPECT_EQ(items, (QStringList{"one", "two", QString(200, u'x'), "four", "five"}));
    // A missing file and a version without a section both give an empty list.
    EXPECT_TRUE(whatsNewItems("1.0.49", QString::fromStdString(dir.file("missing.md"))).isEmpty());
    EXPECT_TRUE(whatsNewItems("9.9", QString::fromStdString(file)).isEmpty());
}

// The maker's site and its download host, served by a local HTTPS server with a test authority.
class UpdateServerTest : public ::testing::Test {
protected:
    // The test certificate authority is trusted, and the server answers for the update host, its
    // downloads subdomain and a foreign host, with the client routed to it.
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("openssl");
        ASSERT_TRUE(m_ca.ok()) << m_ca.error();
        m_ca.trustCa();
        ASSERT_TRUE(m_server.start(m_ca, {maker(), "downloads." + maker(), "foreign.example"}));
        m_server.routeClientHere();
        clearUpdateSettings();
    }
    void TearDown() override { clearUpdateSettings(); }

    // Builds the page in the same shape as the first parse case: a JSON list with the object
    // inside rendered HTML, written with typographic quotes.
    void offer(const std::string& version, const std::string& download, const std::string& sha256)
    {
        const std::string object = R"({\u201cversion\u201d: \u201c)" + version +
                                   R"(\u201d, \u201cdownload\u201d: \u201c)" + download +
                                   R"(\u201d, \u201csha256\u201d: \u201c)" + sha256 +
                                   R"(\u201d, \u201cnotes\u201d: [\u201cFaster\u201d]})";
        m_server.on(maker(), manifestPath(),
                    {{200, R"([{"content":{"rendered":"<p>)" + object + R"(<\/p>"}}])"}});
    }

    // Makes a 1.2.0 offer directly, without a check, so downloads can be tried with any address
    // and checksum. StrictMode leaves a malformed address invalid.
    UpdateInfo downloadOffer(const std::string& address, const std::string& sha256)
    {
        UpdateInfo info;
        info.version = "1.2.0";
        info.download = QUrl(QString::fromStdString(address), QUrl::StrictMode);
        info.sha256 = QString::fromStdString(sha256);
        return info;
    }

    qwtest::TestCa m_ca;
    HttpsStandIn m_server;
    qwtest::TempDir m_dir;
};

TEST_F(UpdateServerTest, NewerVersionIsFoundAndRemembered)
{
    const std::string address = "https://downloads." + maker() + "/q.run";
    offer("1.2.0", address, std::string(64, 'a'));
    // One check reads the manifest, stores the version, address, checksum and time, and reports
    // the newer version.
    const UpdateCheckResult result = checkForUpdate(kNow);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.latestVersion, "1.2.0");
    ASSERT_TRUE(result.update.has_value());
    EXPECT_EQ(result.update->notes, QStringList{"Faster"});
    EXPECT_EQ(result.update->download.toString().toStdString(), address);

    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The request asks only for the content of the page with the update slug.
    EXPECT_EQ(requests[0].target, "/wp-json/wp/v2/pages?slug=quillonwave-update&_fields=content");
    EXPECT_EQ(setting("latest"), "1.2.0");
    EXPECT_EQ(setting("download").toStdString(), address);
    EXPECT_EQ(setting("sha256"), QString(64, u'a'));
    EXPECT_EQ(setting("lastCheck").toLongLong(), kNow);
    // An hour later the check is not due, since the stored time is kNow.
    EXPECT_FALSE(updateCheckDue(kNow + 3600));
    const std::optional<UpdateInfo> remembered = pendingUpdate();
    ASSERT_TRUE(remembered.has_value());
    EXPECT_EQ(remembered->version, "1.2.0");
    EXPECT_EQ(remembered->download.toString().toStdString(), address);

    // The same version as the running one is read and stored, but offers nothing.
    offer("1.0.49", address, "");
    const UpdateCheckResult same = checkForUpdate(kNow + 10);
    EXPECT_TRUE(same.ok);
    EXPECT_FALSE(same.update.has_value());
    EXPECT_EQ(setting("latest"), "1.0.49");
    // After a check that finds nothing newer, pendingUpdate is empty, so the earlier 1.2.0 offer
    // is not kept.
    EXPECT_FALSE(pendingUpdate().has_value());
}

TEST_F(UpdateServerTest, FailedChecksLeaveTheLastCheckTime)
{
    // A stored time and version are set first, to show that failing checks touch neither.
    QSettings().setValue(updateSettingKey("lastCheck"), static_cast<qint64>(kNow - 100000));
    QSettings().setValue(updateSettingKey("latest"), "1.1.0");
    struct Case {
        const char* name;
        HttpsStandIn::Reply reply;
        QString error;
    };
    // A non-200 answer and a page without a version each fail with their own message. lastCheck
    // stays old, so the check is still due.
    const Case cases[] = {
        {"server error", {503, "busy", "text/plain"}, updateHost() + " answered HTTP 503"},
        {"no version",
         {200, R"([{"content":{"rendered":"<p>soon</p>"}}])"},
         "the answer of " + updateHost() + " contains no version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.on(maker(), manifestPath(), {c.reply});
        const UpdateCheckResult result = checkForUpdate(kNow);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(setting("lastCheck").toLongLong(), kNow - 100000);
        EXPECT_EQ(setting("latest"), "1.1.0");
        EXPECT_TRUE(updateCheckDue(kNow));
    }
    // For a server that hangs up, only the presence of an error text is checked.
    m_server.on(maker(), manifestPath(), {HttpsStandIn::Reply::hangingUp()});
    const UpdateCheckResult lost = checkForUpdate(kNow);
    EXPECT_FALSE(lost.ok);
    EXPECT_FALSE(lost.error.isEmpty());
}

TEST_F(UpdateServerTest, MatchingDownloadBecomesAnExecutableInstaller)
{
    const std::string installer = "#!/bin/sh\necho installing\n";
    // The path is sent as the address writes it, never decoded.
    m_server.on("downloads." + maker(), "/files/Quillon%20wave%2B1.2.run",
                {{200, installer, "application/octet-stream"}});
    const QString target = QString::fromStdString(m_dir.file("updates/new/installer.run"));
    std::vector<int> progress;
    // The checksum is given upper-case with a leading space and must still match. The query "?x=1"
    // is not part of the request the server records.
    const QString error = downloadUpdate(
        downloadOffer("https://downloads." + maker() + "/files/Quillon%20wave%2B1.2.run?x=1",
                      " " + QString::fromStdString(sha256Hex(installer)).toUpper().toStdString()),
        target, [&](int percent) { progress.push_back(percent); });
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(qwtest::readFile(target.toStdString()), installer);
    // The installer is left executable, and no ".part" file remains beside it.
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(target + ".part"));
    // This download reports its progress at 5, 80 and 100 percent.
    EXPECT_EQ(progress, (std::vector<int>{5, 80, 100}));
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/files/Quillon%20wave%2B1.2.run");
}

TEST_F(UpdateServerTest, RefusedDownloadsLeaveNoFileAndKeepTheOldOne)
{
    const std::string installer = "real installer";
    const std::string good = sha256Hex(installer);
    const std::string host = "downloads." + maker();
    m_server.on(host, "/q.run", {{200, installer, "application/octet-stream"}});
    m_server.on(host, "/gone.run", {{404, "no", "text/plain"}});
    m_server.on(host, "/to-foreign.run",
                {{302, "", "text/plain", "Location: https://foreign.example/q.run\r\n"}});
    m_server.on(host, "/to-http.run", {{302, "", "text/plain", "Location: http://" + host + "/q.run\r\n"}});
    m_server.on(host, "/to-maker.run",
                {{302, "", "text/plain", "Location: https://" + maker() + "/q.run\r\n"}});
    m_server.on(maker(), "/q.run", {{200, "other bytes", "application/octet-stream"}});
    m_server.on("foreign.example", "/q.run", {{200, installer, "application/octet-stream"}});

    const QString m = updateHost();
    struct Case {
        const char* name;
        std::string address, sha256;
        QString error;
        size_t requests;
    };
    // Each case also gives how many requests it sends. A checksum one character short counts as
    // none, and no request is sent. An address that is not https on the update host is refused
    // without a request. A 404, or a redirect to a foreign host or to http, is reported with its
    // status after one request. A redirect within the update host is followed, making two
    // requests, and then fails the checksum.
    const std::vector<Case> cases = {
        {"wrong checksum", "https://" + host + "/q.run", std::string(64, '0'),
         "the download does not match the checksum in the update information; nothing was installed", 1},
        {"checksum one short", "https://" + host + "/q.run", good.substr(1),
         "the update information has no checksum, so the download cannot be verified; get the new version "
         "from " +
             m,
         0},
        {"not found", "https://" + host + "/gone.run", good, m + " answered HTTP 404 while downloading", 1},
        {"redirect to a foreign host", "https://" + host + "/to-foreign.run", good,
         m + " answered HTTP 302 while downloading", 1},
        {"redirect to http", "https://" + host + "/to-http.run", good,
         m + " answered HTTP 302 while downloading", 1},
        {"redirect on the maker's host is followed", "https://" + host + "/to-maker.run", good,
         "the download does not match the checksum in the update information; nothing was installed", 2},
        {"http address", "http://" + host + "/q.run", good,
         "the download address in the update information is not on " + m, 0},
        {"host that only ends like the maker's", "https://evil" + maker() + "/q.run", good,
         "the download address in the update information is not on " + m, 0},
    };
    const QString target = QString::fromStdString(m_dir.file("installer.run"));
    // An earlier installer lies at the target, and every refused download must leave it as it was.
    qwtest::writeFile(target.toStdString(), "previous installer");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.clearRequests();
        EXPECT_EQ(downloadUpdate(downloadOffer(c.address, c.sha256), target), c.error);
        EXPECT_EQ(m_server.requests().size(), c.requests);
        EXPECT_EQ(qwtest::readFile(target.toStdString()), "previous installer");
        EXPECT_FALSE(QFileInfo::exists(target + ".part"));
    }
}

// A download that reaches no server says so in the language of the interface; the request's own
// message inside the brackets stays in English.
TEST_F(UpdateServerTest, ADownloadThatReachesNoServerGivesTheRequestsMessageInEnglish)
{
    // This host is routed to a free loopback port, so the download cannot reach a server.
    const std::string host = "closed." + maker();
    // Appends a route for that host to the routes already in the variable.
    const std::string routes = std::string(std::getenv(kestrelux::kHttpsTestConnectToVariable)) + "," + host +
                               ":443:127.0.0.1:" + std::to_string(qwtest::freeLoopbackPort());
    ::setenv(kestrelux::kHttpsTestConnectToVariable, routes.c_str(), 1);
    struct Case {
        const char* language;
        QString start;
    };
    // The request's own message, in brackets, is the same in both languages; only the opening
    // words are translated.
    const std::string request = "(sending failed (could not connect to " + host + " (7: ";
    const Case cases[] = {
        {"en", QString::fromStdString("could not download the new version " + request)},
        {"de", QString::fromStdString("die neue Version konnte nicht heruntergeladen werden " + request)},
    };
    const QString target = QString::fromStdString(m_dir.file("installer.run"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(installTranslations(QString::fromLatin1(c.language), QStringLiteral(QW_TRANSLATIONS_DIR)));
        const QString error = downloadUpdate(downloadOffer("https://" + host + "/q.run", std::string(64, '0')), target);
        // English is put back right after the call, before the checks, so German does not stay
        // installed.
        installTranslations(QStringLiteral("en"), QStringLiteral(QW_TRANSLATIONS_DIR));
        EXPECT_TRUE(error.startsWith(c.start)) << error.toStdString();
        // Nothing is written at the target when no server is reached.
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

}  // namespace

/*
 * Checks the maker's page for a newer version and downloads its installer. Worker threads call
 * fetchUpdatePage and fetchUpdate, which touch only the network and disk. The GUI thread then
 * calls readUpdatePage and updateDownloadFailure, which translate the outcome and write the
 * per-user QSettings store under "updates/" keys. A successful check records lastCheck, latest,
 * download and sha256; updateCheckDue and pendingUpdate read these back on later runs. A verified
 * installer's path is parked with setPendingInstaller and started detached by
 * startPendingInstaller once the event loop has ended.
 */
#include "app/updatechecker.h"

#include "app/translations.h"
#include "engine/debuglog.h"
#include "engine/message.h"
#include "metadata/curlhttps.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTextDocumentFragment>

namespace kestrelux::gui {

namespace {

constexpr const char* kRunningVersion = QW_RUNNING_VERSION;
constexpr const char* kLogTag = "UPDATE";
// updateCheckDue compares with a strict ">", so a check is due from 72000 s after the last one:
// with last 1000 and now 73000, 72000 > 71999.
constexpr int64_t kRecheckAfterSeconds = 71999;  // due once 20 hours have passed
// Also limits the bullets that whatsNewItems returns.
constexpr int kMaxNotes = 5;
constexpr int kMaxNoteChars = 200;
// A whole installer, also over a slow line; the manifest keeps the client's smaller defaults.
constexpr HttpsLimits kDownloadLimits{30 * 60 * 1000, size_t{512} << 20};

void log(const QString& line)
{
    DebugLog::write(kLogTag, line.toStdString());
}

// Only the GUI thread touches it (set after a download, taken after the event loop).
QString& pendingInstaller()
{
    // Empty means no installer is waiting.
    static QString path;
    return path;
}

// The URL must be valid and use https, and its host, lowercased, must equal the maker's host or
// end in "." followed by it.
bool isOnMakersHost(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https")) return false;
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    const QString maker = updateHost();
    // The leading dot lets a subdomain of the maker's host pass while refusing a longer name that
    // merely ends in the same letters.
    return host == maker || host.endsWith(u'.' + maker);
}

QString trimmedText(const QJsonValue& value)
{
    // A number, null or missing value gives an empty string, which later fails the version check
    // or leaves sha256 empty.
    return value.isString() ? value.toString().trimmed() : QString();
}

}  // namespace

QString updateHost()
{
    return QStringLiteral(QW_UPDATE_HOST);
}

QString updateSettingKey(const QString& name)
{
    return QStringLiteral("updates/") + name;
}

const std::string& manifestPath()
{
    // Asks for the page carrying the manifest and only its content field; parseUpdateManifest
    // expects the answer as a JSON array of pages.
    static const std::string path = "/wp-json/wp/v2/pages?slug=quillonwave-update&_fields=content";
    return path;
}

QUrl productPageUrl()
{
    return QUrl(QStringLiteral("https://%1/quillonwave/").arg(updateHost()));
}

QList<int> leadingVersion(const QString& text)
{
    // Leading digits with dots, after optional whitespace; the rest is ignored. "2.10.1-rc1" gives
    // [2,10,1], while "v2.1" gives an empty list.
    static const QRegularExpression leading(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)*)"));
    const QRegularExpressionMatch match = leading.match(text);
    QList<int> parts;
    if (!match.hasMatch()) return parts;
    for (const QString& part : match.captured(1).split(u'.')) {
        bool ok = false;
        const int value = part.toInt(&ok);
        // The pattern allows only digits, so toInt fails only on overflow, and that part counts as
        // 0.
        parts.append(ok ? value : 0);
    }
    return parts;
}

bool isNewerVersion(const QString& a, const QString& b)
{
    const QList<int> left = leadingVersion(a);
    const QList<int> right = leadingVersion(b);
    // If either side has no version, the answer is "not newer", so a missing stored version yields
    // no pending update.
    if (left.isEmpty() || right.isEmpty()) return false;
    // A missing part counts as 0: "1.2" and "1.2.0" are equal, so the result is false. For "1.10"
    // against "1.9", the second part decides: 10 > 9.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const int l = left.value(i, 0);
        const int r = right.value(i, 0);
        if (l != r) return l > r;
    }
    return false;
}

QUrl validatedDownloadUrl(const QString& text)
{
    // In StrictMode, malformed text gives an invalid URL, which falls back to the product page.
    const QUrl url(text, QUrl::StrictMode);
    return isOnMakersHost(url) ? url : productPageUrl();
}

std::optional<UpdateInfo> parseUpdateManifest(const QByteArray& page)
{
    // A body that is not a JSON array, such as a bare JSON object or plain text, is searched as it
    // stands.
    QString text = QString::fromUtf8(page);
    const QJsonDocument document = QJsonDocument::fromJson(page);
    if (document.isArray()) {
        const QJsonArray pages = document.array();
        if (pages.isEmpty()) return std::nullopt;
        // Only the first page counts; its content is either an object with "rendered" HTML or a
        // plain value.
        const QJsonValue content = pages.first().toObject().value(QStringLiteral("content"));
        const QString html = content.isObject()
                                 ? content.toObject().value(QStringLiteral("rendered")).toString()
                                 : content.toVariant().toString();
        // Reduces the HTML to plain text, so tags and entities around the manifest are gone before
        // the braces are searched.
        text = QTextDocumentFragment::fromHtml(html).toPlainText();
    }
    // Typographic quotes become '"' and non-breaking spaces become spaces, so a manifest typed
    // into the page still parses as JSON.
    for (const char16_t quote : {u'\u201C', u'\u201D', u'\u201E', u'\u2033', u'\u00AB', u'\u00BB'})
        text.replace(QChar(quote), u'"');
    text.replace(QChar(u'\u00A0'), u' ');

    // Takes the text from the first '{' to the last '}'. Surrounding prose is ignored and nested
    // objects are kept whole.
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.lastIndexOf(u'}');
    if (open < 0 || close <= open) return std::nullopt;
    const QJsonDocument manifest = QJsonDocument::fromJson(text.mid(open, close - open + 1).toUtf8());
    if (!manifest.isObject()) return std::nullopt;
    const QJsonObject object = manifest.object();

    UpdateInfo info;
    info.version = trimmedText(object.value(QStringLiteral("version")));
    static const QRegularExpression versionForm(QStringLiteral("^\\d+(\\.\\d+){1,3}$"));
    if (!versionForm.match(info.version).hasMatch()) return std::nullopt;
    const QJsonValue notes = object.value(QStringLiteral("notes"));
    if (notes.isArray()) {
        for (const QJsonValue& note : notes.toArray()) {
            // Empty notes are skipped and do not count toward the five; each kept note is cut to
            // 200 characters.
            if (info.notes.size() >= kMaxNotes) break;
            const QString line = trimmedText(note);
            if (!line.isEmpty()) info.notes.append(line.left(kMaxNoteChars));
        }
    }
    // An address off the maker's host does not reject the manifest; it is replaced by the product
    // page.
    info.download = validatedDownloadUrl(object.value(QStringLiteral("download")).toString());
    // Kept as given; fetchUpdate checks its length before any download.
    info.sha256 = trimmedText(object.value(QStringLiteral("sha256")));
    return info;
}

UpdateCheckResult checkForUpdate()
{
    return checkForUpdate(QDateTime::currentSecsSinceEpoch());
}

UpdateCheckResult checkForUpdate(int64_t nowSeconds)
{
    return readUpdatePage(fetchUpdatePage(), nowSeconds);
}

UpdatePage fetchUpdatePage(Cancellation* cancellation)
{
    UpdatePage page;
    // Uses the default limits, which are smaller than the installer download's.
    page.answered = httpsRequest(updateHost().toStdString(), "GET", manifestPath(), {}, {}, page.response,
                                 page.error, {}, {}, HttpsLimits(), cancellation);
    return page;
}

UpdateCheckResult readUpdatePage(const UpdatePage& page, int64_t nowSeconds)
{
    UpdateCheckResult result;
    const HttpsResponse& response = page.response;
    std::optional<UpdateInfo> manifest;
    // No answer, an HTTP status outside 200 to 299, or a page without a valid version: each is
    // logged in English and given a translated reason.
    if (!page.answered) {
        log(QStringLiteral("no connection to %1: %2")
                .arg(updateHost(), QString::fromStdString(page.error.render())));
        result.error = translateMessage(page.error);
    } else if (response.status < 200 || response.status > 299) {
        log(QStringLiteral("%1 answered HTTP %2").arg(updateHost()).arg(response.status));
        result.error = QCoreApplication::translate("UpdateCheck", "%1 answered HTTP %2")
                           .arg(updateHost())
                           .arg(response.status);
    } else {
        manifest = parseUpdateManifest(QByteArray::fromStdString(response.body));
        if (!manifest) {
            log(QStringLiteral("no version in the update manifest"));
            result.error = QCoreApplication::translate("UpdateCheck", "the answer of %1 contains no version")
                               .arg(updateHost());
        }
    }

    QSettings settings;
    if (!manifest) return result;  // the last check time stays, so the next due check tries again
    // Recorded for any valid manifest, even when it offers nothing newer.
    settings.setValue(updateSettingKey(QStringLiteral("lastCheck")), static_cast<qint64>(nowSeconds));
    result.ok = true;
    result.latestVersion = manifest->version;
    const QString running = QString::fromLatin1(kRunningVersion);
    // result.update is set only for a newer version. The stored "latest" is compared again by
    // pendingUpdate, so it stops being offered once the running version catches up.
    if (isNewerVersion(manifest->version, running)) result.update = manifest;
    log(QStringLiteral("newest version %1, this is %2").arg(manifest->version, running));
    settings.setValue(updateSettingKey(QStringLiteral("latest")), manifest->version);
    settings.setValue(updateSettingKey(QStringLiteral("download")), manifest->download.toString());
    settings.setValue(updateSettingKey(QStringLiteral("sha256")), manifest->sha256);
    return result;
}

QString downloadUpdate(const UpdateInfo& update, const QString& targetPath,
                       const std::function<void(int)>& progress)
{
    return updateDownloadFailure(fetchUpdate(update, targetPath, progress), targetPath);
}

UpdateDownload fetchUpdate(const UpdateInfo& update, const QString& targetPath,
                           const std::function<void(int)>& progress, Cancellation* cancellation)
{
    using Failure = UpdateDownload::Failure;
    UpdateDownload outcome;
    // Returns a copy of outcome with the failure set, so each early return carries the fields
    // already filled, such as noAnswer or status.
    const auto failed = [&outcome](Failure failure) {
        outcome.failure = failure;
        return outcome;
    };
    const auto report = [&](int percent) {
        if (progress) progress(percent);
    };
    // Lowercased because toHex yields lowercase hex digits.
    const QString checksum = update.sha256.trimmed().toLower();
    // The host must be the maker's or one below it: a name that merely ends in the same letters is not.
    if (!isOnMakersHost(update.download)) return failed(Failure::NotOnMakersHost);
    // A SHA-256 digest is 64 hex characters; other content of the right length fails only later,
    // as Mismatch.
    if (checksum.size() != 64) return failed(Failure::NoChecksum);
    // Progress jumps through 5, 80 and 100, with nothing reported during the transfer.
    report(5);

    // The path goes out as the address has it, percent-encoded: a decoded one would be another request.
    const std::string host = update.download.host(QUrl::FullyEncoded).toStdString();
    std::string path = update.download.path(QUrl::FullyEncoded).toStdString();
    if (path.empty()) path = "/";
    // Each redirect target must pass the same host check as the first address.
    const HttpsRedirectRule stayOnMakersHost = [](const std::string& url) {
        return isOnMakersHost(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    };
    HttpsResponse response;
    if (!httpsRequest(host, "GET", path, {}, {}, response, outcome.noAnswer, {}, stayOnMakersHost,
                      kDownloadLimits, cancellation))
        return failed(Failure::NoAnswer);
    if (response.status < 200 || response.status > 299) {
        outcome.status = response.status;
        return failed(Failure::HttpStatus);
    }

    report(80);
    // The body goes to "<target>.part" and is renamed only after its checksum matches, so
    // targetPath never holds an unverified file.
    const QString partPath = targetPath + QStringLiteral(".part");
    QDir().mkpath(QFileInfo(targetPath).absolutePath());
    {
        QFile part(partPath);
        // Opening, writing every byte and flushing must all succeed; a short write counts as a
        // failure.
        const bool written = part.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                             part.write(response.body.data(), static_cast<qint64>(response.body.size())) ==
                                 static_cast<qint64>(response.body.size()) &&
                             part.flush();
        // Closed before the separate read-back below.
        part.close();
        if (!written) {
            QFile::remove(partPath);
            return failed(Failure::NotSaved);
        }
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    {
        QFile part(partPath);
        // Hashes the file as it lies on disk rather than the body in memory, so the check covers
        // what was actually written.
        if (!part.open(QIODevice::ReadOnly) || !hash.addData(&part)) {
            part.close();
            QFile::remove(partPath);
            return failed(Failure::NotReadBack);
        }
    }
    // The comparison is exact, between lowercase hex strings.
    if (QString::fromLatin1(hash.result().toHex()) != checksum) {
        QFile::remove(partPath);
        return failed(Failure::Mismatch);
    }
    // The installer is started as a program after the event loop.
    const QFile::Permissions runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // QFile::rename does not overwrite an existing file, so the old installer is removed first.
    if (QFileInfo::exists(targetPath)) QFile::remove(targetPath);
    // Owner read, write and execute only.
    if (!QFile::setPermissions(partPath, runnable) || !QFile::rename(partPath, targetPath)) {
        QFile::remove(partPath);
        return failed(Failure::NotPlaced);
    }
    report(100);
    return outcome;
}

QString updateDownloadFailure(const UpdateDownload& download, const QString& targetPath)
{
    using Failure = UpdateDownload::Failure;
    switch (download.failure) {
    case Failure::None:
        return QString();
    case Failure::NotOnMakersHost:
        return QCoreApplication::translate("UpdateCheck",
                                           "the download address in the update information is not on %1")
            .arg(updateHost());
    case Failure::NoChecksum:
        return QCoreApplication::translate(
                   "UpdateCheck",
                   "the update information has no checksum, so the download cannot be verified; get the new "
                   "version from %1")
            .arg(updateHost());
    case Failure::NoAnswer:
        return QCoreApplication::translate("UpdateCheck", "could not download the new version (%1)")
            .arg(QString::fromStdString(download.noAnswer.render()));
    case Failure::HttpStatus:
        return QCoreApplication::translate("UpdateCheck", "%1 answered HTTP %2 while downloading")
            .arg(updateHost())
            .arg(download.status);
    case Failure::NotSaved:
        return QCoreApplication::translate("UpdateCheck", "could not save the download to %1").arg(targetPath);
    case Failure::NotReadBack:
        return QCoreApplication::translate("UpdateCheck", "could not read the download back for the checksum");
    case Failure::Mismatch:
        return QCoreApplication::translate(
            "UpdateCheck",
            "the download does not match the checksum in the update information; nothing was installed");
    case Failure::NotPlaced:
        return QCoreApplication::translate("UpdateCheck", "could not put the download in place");
    }
    // Reached only for a value outside the enumeration.
    return QString();
}

bool updateCheckDue()
{
    return updateCheckDue(QDateTime::currentSecsSinceEpoch());
}

bool updateCheckDue(int64_t nowSeconds)
{
    const int64_t last = QSettings().value(updateSettingKey(QStringLiteral("lastCheck")), 0).toLongLong();
    // A check is due when none has been recorded, when more than 71999 s have passed, or when the
    // stored time lies ahead of now, so a clock set back cannot hold checks off.
    return last <= 0 || nowSeconds - last > kRecheckAfterSeconds || last > nowSeconds;
}

std::optional<UpdateInfo> pendingUpdate()
{
    // Reads back the values written by readUpdatePage; notes are not stored, so info.notes stays
    // empty.
    const QSettings settings;
    const QString latest = settings.value(updateSettingKey(QStringLiteral("latest"))).toString();
    // Compared with the running version on every call, so the offer disappears once that version
    // is installed.
    if (!isNewerVersion(latest, QString::fromLatin1(kRunningVersion))) return std::nullopt;
    UpdateInfo info;
    info.version = latest;
    info.download =
        validatedDownloadUrl(settings.value(updateSettingKey(QStringLiteral("download"))).toString());
    info.sha256 = settings.value(updateSettingKey(QStringLiteral("sha256"))).toString();
    return info;
}

bool updateNoticeShown(const QString& version)
{
    // An exact string match with the version last passed to markUpdateNoticeShown.
    return QSettings().value(updateSettingKey(QStringLiteral("noticeShown"))).toString() == version;
}

void markUpdateNoticeShown(const QString& version)
{
    QSettings().setValue(updateSettingKey(QStringLiteral("noticeShown")), version);
}

void setPendingInstaller(const QString& path)
{
    pendingInstaller() = path;
}

QString takePendingInstaller()
{
    // exchange leaves the path empty, so a second take or start finds nothing.
    return std::exchange(pendingInstaller(), QString());
}

bool startPendingInstaller()
{
    const QString installer = takePendingInstaller();
    if (installer.isEmpty()) return false;
    // Started detached with no arguments, so the installer outlives this process.
    if (QProcess::startDetached(installer, {})) return true;
    log(QStringLiteral("could not start the installer %1").arg(installer));
    return false;
}

QStringList whatsNewItems(const QString& version, const QString& path)
{
    const QString file =
        path.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/WHATS_NEW.md") : path;
    QFile input(file);
    QStringList items;
    // A missing or unreadable file gives an empty list.
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text)) return items;
    const QStringList lines = QString::fromUtf8(input.readAll()).split(u'\n');
    bool inComment = false;
    bool collecting = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // Lines inside a multi-line HTML comment are skipped up to and including the line
        // containing "-->".
        if (inComment) {
            if (line.contains(QLatin1String("-->"))) inComment = false;
            continue;
        }
        if (line.contains(QLatin1String("<!--"))) {
            // A comment opened and closed on one line skips only that line.
            inComment = !line.contains(QLatin1String("-->"));
            continue;
        }
        if (line.startsWith(QLatin1String("## "))) {
            const QString heading = line.mid(3).trimmed();
            // Only the heading's first word is compared: "## 1.4.0 notes" matches version "1.4.0".
            collecting = heading.section(u' ', 0, 0) == version;
            // A later heading with the same version restarts the list, so the last such section
            // wins; any other heading stops collecting.
            if (collecting) items.clear();
            continue;
        }
        // Only "- " bullets count, at most five of them, each cut to 200 characters.
        if (collecting && line.startsWith(QLatin1String("- ")) && items.size() < kMaxNotes) {
            const QString item = line.mid(2).trimmed();
            if (!item.isEmpty()) items.append(item.left(kMaxNoteChars));
        }
    }
    return items;
}

}  // namespace kestrelux::gui

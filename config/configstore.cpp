// The file side of config.json: where it lives, loading, atomic saving, setting it aside.
#include "config/configstore.h"

#include "config/credentialstore.h"
#include "config/credentialtargets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelux::ConfigStore {
namespace {

constexpr int kMaxBrokenCopies = 999;
// A thousand servers take about 2.5 MB. Far larger files are refused before parsing, which would need
// some 20 times their size in memory and seconds of the GUI thread.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
const QString kBrokenTimeFormat = QStringLiteral("yyyy-MM-dd-HHmmss");

// Qt derives the per-user configuration folder from the organisation and application names; built
// here from the names themselves so that it does not depend on who set them.
QString configFolderOf(const QString& organisation, const QString& application)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/' + organisation +
           '/' + application;
}

// Opens path for reading without waiting: opening a pipe put in its place would wait for a writer and
// hold the start-up. A link to a regular file is followed; anything else is refused with why.
bool openRegularFile(const QString& path, QFile& file, QString& why)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        why = qt_error_string(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        why = qt_error_string(errno);
        ::close(descriptor);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = QCoreApplication::translate("ConfigStore", "not a regular file");
        ::close(descriptor);
        return false;
    }
    // Once open, the file closes the descriptor.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        why = file.errorString();
        ::close(descriptor);
        return false;
    }
    return true;
}

}  // namespace

QString defaultPath()
{
    return configFolderOf(QStringLiteral("Quillonwave"), QStringLiteral("Quillonwave")) +
           QStringLiteral("/config.json");
}

QString readSetting(const QString& path, const QString& key)
{
    const QString fallback = QStringLiteral("auto");
    QFile file;
    QString why;
    if (!openRegularFile(path, file, why) || file.size() > kMaxFileBytes) return fallback;
    const QJsonValue value = QJsonDocument::fromJson(file.readAll()).object().value(key);
    return value.isString() && !value.toString().isEmpty() ? value.toString() : fallback;
}

bool load(const QString& path, AppConfig& out, QString& error)
{
    if (!QFileInfo::exists(path)) {
        out = AppConfig();
        error.clear();
        return true;
    }
    QFile file;
    QString why;
    if (!openRegularFile(path, file, why)) {
        error = QCoreApplication::translate("ConfigStore", "Cannot open %1: %2").arg(path, why);
        return false;
    }
    if (file.size() > kMaxFileBytes) {
        error = QCoreApplication::translate("ConfigStore", "Cannot open %1: %2")
                    .arg(path, qt_error_string(EFBIG));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error =
            QCoreApplication::translate("ConfigStore", "Cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    return fromJson(bytes, out, error);
}

bool save(const QString& path, const AppConfig& config, QString& error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        error = QCoreApplication::translate("ConfigStore", "Cannot create folder %1.").arg(folder);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = toJson(config);
    if (file.write(bytes) != bytes.size()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    error.clear();
    return true;
}

bool keepBrokenFile(const QString& path, QString& keptAs)
{
    return keepBrokenFile(path, keptAs, [] { return QDateTime::currentDateTime(); });
}

bool keepBrokenFile(const QString& path, QString& keptAs, const std::function<QDateTime()>& now)
{
    keptAs.clear();
    if (!QFileInfo::exists(path)) return false;
    const auto stamped = [&] {
        return path + QStringLiteral(".broken-") + now().toString(kBrokenTimeFormat);
    };
    QString candidate = stamped();
    for (int n = 1; n <= kMaxBrokenCopies && QFileInfo::exists(candidate); ++n)
        candidate = stamped() + '-' + QString::number(n);
    // Neither call replaces an existing file: with all 999 names taken both fail.
    if (!QFile::rename(path, candidate) && !QFile::copy(path, candidate)) return false;
    keptAs = candidate;
    return true;
}

bool importLegacyConfig(const QString& path)
{
    if (QFileInfo::exists(path)) return false;
    const QString former = configFolderOf(QStringLiteral("Kestrelux"), QStringLiteral("Kestrelux")) +
                           QStringLiteral("/config.json");
    if (!QFileInfo::exists(former)) return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QFile::copy(former, path);
}

std::optional<std::string> readStreamKey(const ServerProfile& server)
{
    return readStreamKey(credentialStore(), server);
}

std::optional<std::string> readStreamKey(ICredentialStore& store, const ServerProfile& server)
{
    for (const std::string& target : {streamKeyTarget(server), legacyStreamKeyTarget(server)}) {
        std::string key;
        if (lookupCredential(store, target, key) != CredentialLookup::Found) continue;
        const char* const blanks = " \t\r\n";
        const size_t first = key.find_first_not_of(blanks);
        std::optional<std::string> trimmed;
        if (first != std::string::npos) trimmed = key.substr(first, key.find_last_not_of(blanks) - first + 1);
        wipeSecret(key);
        if (trimmed) return trimmed;
    }
    return std::nullopt;
}

}  // namespace kestrelux::ConfigStore

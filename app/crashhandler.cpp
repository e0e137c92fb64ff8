/*
 * Keeps a folder of crash reports and hands it to the signal-level handler. installCrashHandler
 * prunes the folder, then passes its absolute, cleaned, locally encoded path on. listCrashDumps
 * gives the report files newest first. takeNewCrashDumps keeps a modification-time mark in
 * QSettings, so each report counts as new in only one run.
 */
#include "app/crashhandler.h"

#include "app/crashsignals.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace kestrelux {

namespace {

constexpr int kReportsKept = 10;
const char* const kLastSeenKey = "crash/lastSeen";

}  // namespace

QString crashDumpFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/crashes");
}

void installCrashHandler(const QString& folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) return;
    const QFileInfoList reports = listCrashDumps(folder);
    // The list is newest first, so dropping everything from index 10 on keeps the ten newest; a
    // failed remove is ignored.
    for (qsizetype i = kReportsKept; i < reports.size(); ++i)
        QFile::remove(reports.at(i).absoluteFilePath());
    installCrashSignalHandlers(QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath())).toStdString(),
                               QW_RUNNING_VERSION);
}

QStringList takeNewCrashDumps(const QString& folder)
{
    QSettings settings;
    // With no mark stored the mark is 0, so on first use every report counts as new. Example:
    // reports modified at 500 and 300 with a mark of 400 give only the first, and the mark moves
    // to 500.
    const qint64 lastSeen = settings.value(QLatin1String(kLastSeenKey), 0).toLongLong();
    qint64 newest = lastSeen;
    QStringList result;
    for (const QFileInfo& report : listCrashDumps(folder)) {
        const qint64 modified = report.lastModified().toMSecsSinceEpoch();
        if (modified <= lastSeen) continue;
        result.append(report.absoluteFilePath());
        newest = std::max(newest, modified);
    }
    if (newest > lastSeen) settings.setValue(QLatin1String(kLastSeenKey), newest);
    return result;
}

QFileInfoList listCrashDumps(const QString& folder)
{
    if (folder.isEmpty()) return {};
    return QDir(folder).entryInfoList({QStringLiteral("Quillonwave-*.dmp")}, QDir::Files | QDir::Hidden,
                                      QDir::Time);
}

}  // namespace kestrelux

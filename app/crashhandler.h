#pragma once

#include <QFileInfoList>
#include <QString>
#include <QStringList>

namespace kestrelux {

// The per-user configuration folder (the one that holds config.json) followed by "/crashes".
QString crashDumpFolder();

// Creates the folder, keeps only the 10 newest reports in it and installs the fatal-signal handlers
// that write one report "Quillonwave-VERSION-yyyyMMdd-HHmmss.dmp" there when the process crashes.
// Installs nothing when the folder cannot be made or its path is too long. Main thread, at start-up,
// before other threads exist; a second call only changes the folder.
void installCrashHandler(const QString& folder);

// The reports modified after the settings store's "crash/lastSeen", newest first; moves that mark to
// the newest of them, so that each report is listed once.
QStringList takeNewCrashDumps(const QString& folder);

// The files "Quillonwave-*.dmp" of the folder, newest first.
QFileInfoList listCrashDumps(const QString& folder);

}  // namespace kestrelux

#pragma once

#include <QLocale>
#include <QString>

namespace kestrelux {

// Steps of start-up that read config.json directly, before the main window loads it. GUI thread.

// The program's and Qt's translations for the file's "language".
void installInterfaceLanguage(const QString& configPath);

// The file's "formatLocale" as the application's default locale.
void installNumberFormat(const QString& configPath);

// The locale for a "formatLocale" value: the system's for "auto" or empty, else the named one; numbers
// without group separators (1234, not 1,234) in every case.
QLocale numberFormatLocale(const QString& setting);

}  // namespace kestrelux

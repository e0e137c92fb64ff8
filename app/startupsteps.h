#pragma once

#include "app/singleinstance.h"

#include <QLocale>
#include <QString>

namespace kestrelux {

// Steps of start-up that read config.json directly, before the main window loads it. GUI thread.

// The program's and Qt's translations for the file's "language".
void installInterfaceLanguage(const QString& configPath);

// The file's "formatLocale" as the application's default locale.
void installNumberFormat(const QString& configPath);

// A start that did not become the only instance ends here, with the status this returns: 0 when the
// running one took the request to show its window. When it did not answer, the user would otherwise see
// nothing at all: a box in the interface language of the file says why no window comes, and the status
// is 1.
int endSecondStart(SingleInstance::Start start, const QString& configPath);

// The locale for a "formatLocale" value: the system's for "auto" or empty, else the named one; numbers
// without group separators (1234, not 1,234) in every case.
QLocale numberFormatLocale(const QString& setting);

}  // namespace kestrelux

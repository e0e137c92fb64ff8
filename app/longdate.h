#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace kestrelux::gui {

// The date in the locale's long format without the weekday ("March 5, 2026"). Any thread.
QString longDateWithoutWeekday(const QDate& date, const QLocale& locale);

// A date format with a leading or trailing weekday ("dddd") and its punctuation removed.
QString withoutWeekday(const QString& format);

}  // namespace kestrelux::gui

/*
 * Drops the weekday from a locale's long date format, then formats the date with what remains.
 */
#include "app/longdate.h"

#include <QRegularExpression>

namespace kestrelux::gui {

QString longDateWithoutWeekday(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, withoutWeekday(locale.dateFormat(QLocale::LongFormat)));
}

QString withoutWeekday(const QString& format)
{
    // "dddd, MMMM d, yyyy" loses "dddd, " and gives "MMMM d, yyyy"; a dddd in the middle stays.
    static const QRegularExpression weekday(QStringLiteral("^\\s*dddd[,.]?\\s*|[,.]?\\s*dddd\\s*$"));
    return QString(format).remove(weekday).trimmed();
}

}  // namespace kestrelux::gui

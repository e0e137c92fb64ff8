/*
 * Checks withoutWeekday, which removes the dddd field of a date format together with the
 * punctuation and spaces that belong to it, and longDateWithoutWeekday, which writes a date in a
 * locale's long form without the weekday.
 */
#include "app/longdate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kestrelux::gui::longDateWithoutWeekday;
using kestrelux::gui::withoutWeekday;

TEST(LongDate, TheWeekdayGoesWithItsPunctuation)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"dddd, MMMM d, yyyy", "MMMM d, yyyy"},
        {"dddd d MMMM yyyy", "d MMMM yyyy"},
        {"dddd. d. MMMM yyyy", "d. MMMM yyyy"},
        {"d MMMM yyyy, dddd", "d MMMM yyyy"},
        {"yyyy'年'M'月'd'日'dddd", "yyyy'年'M'月'd'日'"},
        {"  dddd,  d MMMM yyyy  ", "d MMMM yyyy"},
        {"d MMMM yyyy", "d MMMM yyyy"},
        {"d MMM yyyy (ddd)", "d MMM yyyy (ddd)"},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(withoutWeekday(QString::fromUtf8(format)).toStdString(), expected) << format;
}

TEST(LongDate, FormatsInTheLocale)
{
    const QDate date(2026, 3, 5);
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"en_US", "March 5, 2026"},
        {"de_DE", "5. März 2026"},
        {"fr_FR", "5 mars 2026"},
        {"en_GB", "5 March 2026"},
    };
    // The expected texts follow Qt's locale data for each locale name, with the weekday left out.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(longDateWithoutWeekday(date, QLocale(QString::fromLatin1(name))).toStdString(), expected)
            << name;
}

}  // namespace

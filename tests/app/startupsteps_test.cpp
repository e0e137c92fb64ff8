#include "app/startupsteps.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kestrelux::numberFormatLocale;

TEST(NumberFormat, NamedOrSystemLocaleWithoutGroupSeparators)
{
    struct Case {
        const char* setting;
        QString name;
        const char* number;  // 1234567.5 with one decimal
    };
    const QLocale system = QLocale::system();
    const std::vector<Case> cases = {
        {"de_DE", QStringLiteral("de_DE"), "1234567,5"},
        {"en_US", QStringLiteral("en_US"), "1234567.5"},
        {"fr_FR", QStringLiteral("fr_FR"), "1234567,5"},
        {"auto", system.name(), nullptr},
        {"", system.name(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const QLocale locale = numberFormatLocale(QString::fromLatin1(c.setting));
        EXPECT_EQ(locale.name(), c.name);
        EXPECT_TRUE(locale.numberOptions().testFlag(QLocale::OmitGroupSeparator));
        const QString number = locale.toString(1234567.5, 'f', 1);
        if (c.number != nullptr) {
            EXPECT_EQ(number.toStdString(), c.number);
        }
        EXPECT_EQ(number.size(), 9) << number.toStdString();  // seven digits, the point, one decimal
    }
}

TEST(NumberFormat, ReadStraightFromTheConfigurationFile)
{
    const qwtest::TempDir dir;
    const QLocale before;
    struct Case {
        const char* file;  // null: no file
        QString name;
    };
    const std::vector<Case> cases = {
        {R"({"version": 1, "formatLocale": "de_DE"})", QStringLiteral("de_DE")},
        {R"({"version": 1, "formatLocale": "auto"})", QLocale::system().name()},
        {R"({"version": 1, "formatLocale": 7})", QLocale::system().name()},
        {"not json", QLocale::system().name()},
        {nullptr, QLocale::system().name()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "no file");
        const std::string path = dir.file(c.file != nullptr ? "config.json" : "missing.json");
        if (c.file != nullptr) qwtest::writeFile(path, c.file);
        kestrelux::installNumberFormat(QString::fromStdString(path));
        EXPECT_EQ(QLocale().name(), c.name);
        EXPECT_EQ(QLocale().toString(1234567).size(), 7);
    }
    QLocale::setDefault(before);
}

}  // namespace

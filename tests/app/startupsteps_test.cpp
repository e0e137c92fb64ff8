/*
 * Checks two start-up steps: which locale formats numbers, whether it comes from a setting string
 * or straight from the configuration file, and how a second start ends depending on what the
 * running instance did with its request. Each test runs a table of cases under SCOPED_TRACE, so a
 * failure names its case. The configuration tests write a file into a temporary folder and pass
 * its path to the step. The number-format test restores the process-wide default locale at its
 * end, and the second-start test reinstalls English after every case so that the language it
 * configured does not carry into later cases or tests.
 */
#include "app/startupsteps.h"
#include "app/translations.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/gui/modalanswers.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kestrelux::numberFormatLocale;

TEST(NumberFormat, NamedOrSystemLocaleWithoutGroupSeparators)
{
    // Each case pairs a setting with the locale name it must give. A null number means the exact
    // characters depend on the machine's system locale, so for that case only the length is
    // checked.
    struct Case {
        const char* setting;
        QString name;
        const char* number;  // 1234567.5 with one decimal
    };
    // "auto" and the empty setting both fall back to the system locale, so their expected name is
    // read from it at run time rather than written down.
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
        // Group separators are left out in every case. With them, en_US would print 1234567.5 as
        // "1,234,567.5", which is eleven characters instead of nine.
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
    // A default-constructed QLocale captures the current default, so it can be put back at the
    // end, because installNumberFormat changes the default for the whole process.
    const QLocale before;
    struct Case {
        const char* file;  // null: no file
        QString name;
    };
    // A formatLocale that is not a string, text that is not JSON and a missing file each fall back
    // to the system locale, the same as "auto".
    const std::vector<Case> cases = {
        {R"({"version": 1, "formatLocale": "de_DE"})", QStringLiteral("de_DE")},
        {R"({"version": 1, "formatLocale": "auto"})", QLocale::system().name()},
        {R"({"version": 1, "formatLocale": 7})", QLocale::system().name()},
        {"not json", QLocale::system().name()},
        {nullptr, QLocale::system().name()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "no file");
        // Missing cases use a file name that is never written, so a config.json left by an earlier
        // case cannot be read by mistake.
        const std::string path = dir.file(c.file != nullptr ? "config.json" : "missing.json");
        if (c.file != nullptr) qwtest::writeFile(path, c.file);
        kestrelux::installNumberFormat(QString::fromStdString(path));
        EXPECT_EQ(QLocale().name(), c.name);
        // Seven characters for 1234567 confirms that the installed default also omits group
        // separators.
        EXPECT_EQ(QLocale().toString(1234567).size(), 7);
    }
    QLocale::setDefault(before);
}

// A start that found the program running and got no answer from it would end without a window and
// without a word: it says why, in the configured language, and ends with a failure. One whose request
// was taken ends quietly.
TEST(SecondStart, OneThatNobodyAnsweredSaysSoAndFails)
{
    using Start = kestrelux::SingleInstance::Start;
    struct Case {
        const char* name;
        Start start;
        const char* language;
        const char* text;  // null: no box
        int status;
    };
    const Case cases[] = {
        {"no answer", Start::NoAnswer, "en",
         "Quillonwave is still running or still ending, and it does not answer.\n"
         "Start Quillonwave again once it has ended.",
         1},
        {"no answer, in German", Start::NoAnswer, "de",
         "Quillonwave läuft noch oder wird noch beendet und antwortet nicht.\n"
         "Starten Sie Quillonwave erneut, sobald es beendet ist.",
         1},
        {"handed over", Start::HandedOver, "de", nullptr, 0},
    };
    const qwtest::TempDir dir;
    const std::string config = dir.file("config.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is rewritten for each case with only a version and the language, since
        // endSecondStart reads the language from the path it is given.
        qwtest::writeFile(config, std::string(R"({"version": 1, "language": ")") + c.language + "\"}");
        QString title, text;
        std::vector<qwtest::ModalAnswers::Step> steps;
        // Only cases that expect a box queue a modal answer. The answer records the box's title
        // and text into the two strings and presses OK.
        if (c.text != nullptr) steps.push_back(qwtest::recordAndClick(title, text, QStringLiteral("OK")));
        int status = -1;
        {
            // The modal answers live only for the duration of the call, and answers.done() is
            // checked inside that block, before the status and the recorded texts are compared.
            const qwtest::ModalAnswers answers(steps);
            status = kestrelux::endSecondStart(c.start, QString::fromStdString(config));
            EXPECT_TRUE(answers.done());
        }
        EXPECT_EQ(status, c.status);
        if (c.text != nullptr) {
            EXPECT_EQ(title.toStdString(), "Quillonwave");
            EXPECT_EQ(text.toStdString(), c.text);
        }
        // Putting English back after each case keeps the German of one case from affecting the
        // next case and any later test.
        kestrelux::gui::installTranslations(QStringLiteral("en"), kestrelux::gui::translationsFolder());
    }
}

}  // namespace

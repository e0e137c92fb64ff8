/*
 * Tests how the interface language is found, chosen and installed. availableLanguages lists the
 * program's translation files in a folder, preferredUiLanguages reads the environment, and
 * chooseLanguage combines both with the setting. installTranslations then loads the program's
 * file, plus a Qt file when one lies beside it, and sets the layout direction and font. Further
 * tests cover the per-thread UntranslatedScope, translating Message values with nested arguments,
 * start-up reading the language from the configuration file, and display names. ScopedEnv controls
 * LANGUAGE for one test, and the fixture reinstalls English in TearDown.
 */
#include "app/startupsteps.h"
#include "app/translations.h"
#include "app/translator.h"
#include "app/untranslatedscope.h"

#include "tests/app/appapplicationenvironment.h"
#include "tests/support/tempdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

using namespace kestrelux::gui;
using kestrelux::Message;

namespace {

// Both folders come from compile definitions: the program's real translations, and a test folder
// that holds the right-to-left Arabic file.
const QString kProgramTranslations = QStringLiteral(QW_TRANSLATIONS_DIR);
const QString kTestTranslations = QStringLiteral(QW_TEST_TRANSLATIONS_DIR);

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv runs, because setenv may overwrite the
    // memory that getenv pointed to. A null value removes the variable for the scope.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores the saved value, or removes the variable when it had none before, so a variable
    // that was unset stays unset.
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // Copying is deleted so that two objects cannot both restore the same variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // The name is kept as a pointer, not copied, so it must outlive the object; every use here
    // passes a string literal.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Creates an empty file, or truncates an existing one. ASSERT_TRUE inside a void helper returns
// only from the helper, not from the calling test.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// QFile::copy does not overwrite an existing target, so each test copies into its own fresh
// temporary folder.
void copyFile(const QString& from, const QString& to)
{
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString() << " -> " << to.toStdString();
}

// TearDown also runs after a failed assertion, so a test that stops early still leaves English
// installed.
class TranslationsTest : public ::testing::Test {
protected:
    // Every test leaves the interface in English.
    void TearDown() override { installTranslations(QStringLiteral("en"), kProgramTranslations); }
};

TEST(ChooseLanguage, FollowsTheSettingThenThePreferredLanguages)
{
    struct Case {
        const char* name;
        QString setting;
        QStringList available, preferred;
        QString expected;
    };
    // The cases show the order of choice. A setting that has a file wins. Otherwise each preferred
    // language is tried in order: first whole, with the dash turned into an underscore ("pt-PT"
    // becomes "pt_PT"), then by its lower-cased language part ("DE-AT" becomes "de"). English is
    // the fallback, and "auto" in the available list is never taken as a code.
    const Case cases[] = {
        {"a setting with a file is used", "pt_BR", {"en", "pt_BR"}, {"de-DE"}, "pt_BR"},
        {"a setting without a file falls back", "fr", {"en", "de"}, {"de-DE"}, "de"},
        {"auto takes the region first", "auto", {"en", "pt_BR", "pt_PT"}, {"pt-PT", "en-US"}, "pt_PT"},
        {"then the language part", "auto", {"en", "pt_BR", "pt"}, {"pt-PT", "en-US"}, "pt"},
        {"the language part is lower-cased", "auto", {"en", "de"}, {"DE-AT"}, "de"},
        {"order of preference counts", "auto", {"en", "de", "fr"}, {"fr-FR", "de-DE"}, "fr"},
        {"nothing matches", "auto", {"en", "de"}, {"ja-JP", "zh-CN"}, "en"},
        {"no preferred languages", "auto", {"en", "de"}, {}, "en"},
        {"the word auto is never a code", "auto", {"en", "auto"}, {}, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseLanguage(c.setting, c.available, c.preferred), c.expected);
    }
}

TEST(AvailableLanguages, ListsTheProgramFilesOfTheFolderAfterEnglish)
{
    // The folder mixes in names that must be skipped: an empty code, a Qt file, a .ts source file,
    // and a folder named like a translation.
    qwtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    for (const char* name : {"kestrelux_pt_BR.qm", "kestrelux_de.qm", "kestrelux_.qm", "qtbase_fr.qm",
                             "kestrelux_en.qm", "kestrelux_it.ts"})
        touch(folder + u'/' + QLatin1String(name));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("kestrelux_nl.qm")));  // a folder, not a file

    // English comes first and appears once, even though kestrelux_en.qm also lies there; the
    // others follow, here "de" before "pt_BR". A missing folder still yields English alone.
    EXPECT_EQ(availableLanguages(folder), (QStringList{"en", "de", "pt_BR"}));
    EXPECT_EQ(availableLanguages(folder + QStringLiteral("/missing")), QStringList{"en"});
    // The program ships at least one real translation.
    EXPECT_GE(availableLanguages(kProgramTranslations).size(), 2);
}

TEST(PreferredUiLanguages, TakesLanguageVariableFirstEachOnce)
{
    // The value mixes a locale with an encoding, an empty entry, the same language in another
    // spelling, and "C". The checks expect the encoding stripped, underscores turned into dashes,
    // empty entries and "C" dropped, and the repeated language listed only once.
    const ScopedEnv language("LANGUAGE", "de_AT.UTF-8:fr::de-at:C");
    const QStringList preferred = preferredUiLanguages();
    // The list may be longer than the LANGUAGE entries, so only its first two places are fixed.
    ASSERT_GE(preferred.size(), 2);
    EXPECT_EQ(preferred[0], "de-AT");
    EXPECT_EQ(preferred[1], "fr");
    EXPECT_EQ(preferred.count(QStringLiteral("de-AT")) + preferred.count(QStringLiteral("de-at")), 1);
    EXPECT_FALSE(preferred.contains(QStringLiteral("C")));
}

TEST_F(TranslationsTest, LanguageVariableInstallsTheProgramsAndQtsGermanTranslation)
{
    const ScopedEnv language("LANGUAGE", "de_DE");
    // The three steps are chained as for an "auto" setting. de_DE has to reach the "de" file
    // through its language part.
    const QString code = chooseLanguage(QStringLiteral("auto"), availableLanguages(kProgramTranslations),
                                        preferredUiLanguages());
    ASSERT_EQ(code, "de");
    ASSERT_TRUE(installTranslations(code, kProgramTranslations));
    EXPECT_EQ(interfaceLanguage(), "de");
    // The program's folder also holds qtbase_de.qm, as another test copies it from there, so Qt's
    // own texts such as "Cancel" are translated too.
    EXPECT_TRUE(hasQtTranslation());
    EXPECT_EQ(QCoreApplication::translate("Message", "Recording saved: %1"), "Aufnahme gespeichert: %1");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    // Every context of the program is in the German file.
    const std::pair<const char*, const char*> texts[] = {
        {"Message", "Connected to %1"},
        {"UpdateCheck", "could not put the download in place"},
        {"kestrelux::gui::GlobalHotkeys", "%1 is already used by another program."},
    };
    // One text per context catches a context missing from the German file, since each one must
    // come back different from its English source.
    for (const auto& [context, source] : texts)
        EXPECT_NE(QCoreApplication::translate(context, source), QString::fromUtf8(source)) << context;

    // Back to English: nothing of the German translation stays installed.
    EXPECT_TRUE(installTranslations(QStringLiteral("en"), kProgramTranslations));
    // Switching back must take out Qt's German as well as the program's, or "Cancel" would stay
    // "Abbrechen".
    EXPECT_EQ(interfaceLanguage(), "en");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    EXPECT_EQ(QCoreApplication::translate("Message", "Recording saved: %1"), "Recording saved: %1");
}

// English is a translation of its own for the plural forms: "1 listener", not "1 listener(s)".
TEST_F(TranslationsTest, EnglishPluralFormsComeFromTheEnglishTranslation)
{
    // en_GB has no file of its own, so its language part "en" is chosen, and the German later in
    // the list is never reached.
    const ScopedEnv language("LANGUAGE", "en_GB:de");
    const QString code = chooseLanguage(QStringLiteral("auto"), availableLanguages(kProgramTranslations),
                                        preferredUiLanguages());
    ASSERT_EQ(code, "en");
    ASSERT_TRUE(installTranslations(code, kProgramTranslations));
    // Passing n as the count makes translate pick the plural form from the installed English file
    // instead of returning the "(s)" source.
    const auto listeners = [](int n) {
        return QCoreApplication::translate("kestrelux::gui::MainWindow", "%n listener(s)", nullptr, n);
    };
    EXPECT_EQ(listeners(1), "1 listener");
    EXPECT_EQ(listeners(2), "2 listeners");
    EXPECT_EQ(listeners(0), "0 listeners");
    EXPECT_EQ(QCoreApplication::translate("kestrelux::gui::MainWindow", "Imported from %1: %n server(s).",
                                          nullptr, 1),
              "Imported from %1: 1 server.");
    // Texts without plural stay their source.
    EXPECT_EQ(QCoreApplication::translate("Message", "Recording saved: %1"), "Recording saved: %1");

    ASSERT_TRUE(installTranslations(QStringLiteral("de"), kProgramTranslations));
    // German uses the same word for one and for many listeners, so both counts give "Hörer".
    EXPECT_EQ(listeners(1), "1 Hörer");
    EXPECT_EQ(listeners(2), "2 Hörer");
}

TEST_F(TranslationsTest, RightToLeftLanguageFlipsTheLayoutAndTheNextLanguageFlipsItBack)
{
    qwtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    // Only the Arabic and German program files are copied, with no Qt file, so installing Arabic
    // finds no Qt translation.
    copyFile(kTestTranslations + QStringLiteral("/kestrelux_ar.qm"),
             folder + QStringLiteral("/kestrelux_ar.qm"));
    copyFile(kProgramTranslations + QStringLiteral("/kestrelux_de.qm"),
             folder + QStringLiteral("/kestrelux_de.qm"));

    ASSERT_TRUE(installTranslations(QStringLiteral("ar"), folder));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(interfaceLanguage(), "ar");
    // Neither qtbase_ar nor qt_ar lies there: the program's translation alone.
    EXPECT_FALSE(hasQtTranslation());

    // Installing a left-to-right language after Arabic must set the direction back, because the
    // direction follows each newly installed language.
    ASSERT_TRUE(installTranslations(QStringLiteral("de"), folder));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

TEST_F(TranslationsTest, QtsOlderFileNameServesWhenQtbaseIsMissing)
{
    qwtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    copyFile(kProgramTranslations + QStringLiteral("/kestrelux_de.qm"),
             folder + QStringLiteral("/kestrelux_de.qm"));
    // The German Qt file is copied under the name qt_de.qm, with no qtbase_de.qm beside it, so the
    // lookup has to fall back to that name.
    copyFile(kProgramTranslations + QStringLiteral("/qtbase_de.qm"), folder + QStringLiteral("/qt_de.qm"));
    ASSERT_TRUE(installTranslations(QStringLiteral("de"), folder));
    EXPECT_TRUE(hasQtTranslation());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}

TEST_F(TranslationsTest, FailedInstallationLeavesEnglishAndTheInitialFont)
{
    // The font is captured before any install, so it can be compared after the failed one.
    const QFont initial = QGuiApplication::font();
    qwtest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    // The German file is placed under the zh_CN name. The font change shown below follows the
    // language code, not the file's content: installing zh_CN adds fallback families after the
    // initial family.
    copyFile(kProgramTranslations + QStringLiteral("/kestrelux_de.qm"),
             folder + QStringLiteral("/kestrelux_zh_CN.qm"));
    // An empty file cannot be loaded as a translation, so installing "xx" returns false.
    touch(folder + QStringLiteral("/kestrelux_xx.qm"));  // not a translation file

    ASSERT_TRUE(installTranslations(QStringLiteral("zh_CN"), folder));
    EXPECT_GT(QGuiApplication::font().families().size(), 1);
    EXPECT_EQ(QGuiApplication::font().families().value(0), initial.family());

    // The failed install does not keep zh_CN. It goes back to English, the initial font and
    // untranslated texts, not to the language before it.
    EXPECT_FALSE(installTranslations(QStringLiteral("xx"), folder));
    EXPECT_EQ(interfaceLanguage(), "en");
    EXPECT_EQ(QGuiApplication::font(), initial);
    EXPECT_EQ(QCoreApplication::translate("Message", "Recording saved: %1"), "Recording saved: %1");
}

TEST_F(TranslationsTest, UntranslatedScopeGivesEnglishOnItsOwnThreadOnly)
{
    ASSERT_TRUE(installTranslations(QStringLiteral("de"), kProgramTranslations));
    const auto text = [] { return QCoreApplication::translate("Message", "Recording saved: %1"); };
    const QString german = QStringLiteral("Aufnahme gespeichert: %1");
    EXPECT_EQ(text(), german);
    {
        // The scope makes translate return the source text on the thread that created it only; the
        // other thread below still gets German.
        const UntranslatedScope outer;
        EXPECT_EQ(text(), "Recording saved: %1");
        QString onOtherThread;
        std::thread other([&] { onOtherThread = text(); });
        other.join();
        EXPECT_EQ(onOtherThread, german);
        {
            // Scopes nest: when the inner one ends, the outer one still holds, so English lasts
            // until the outer scope ends.
            const UntranslatedScope inner;
            EXPECT_EQ(text(), "Recording saved: %1");
        }
        EXPECT_EQ(text(), "Recording saved: %1");
    }
    EXPECT_EQ(text(), german);
}

TEST_F(TranslationsTest, MessagesAreTranslatedWithTheirNestedArgumentsInOnePass)
{
    ASSERT_TRUE(installTranslations(QStringLiteral("de"), kProgramTranslations));
    // The argument holds a placeholder of its own. The outer text is filled in one pass, so the
    // "%2" inside the argument is not filled again.
    const Message nested("Recording saved: %1", {"a %2 b.mp3"});
    struct Case {
        const char* name;
        Message message;
        QString expected;
    };
    // An empty Message gives an empty string. The extra argument "x" does not replace the "%1"
    // left inside the first argument. A nested Message is translated itself. fromText stays as
    // given, even with "%" and "%1" in it. A missing argument leaves nothing where "%1" stood.
    const Case cases[] = {
        {"no text", Message(), ""},
        {"argument keeps its own placeholder", Message("Recording saved: %1", {"%2 %1.mp3", "x"}),
         "Aufnahme gespeichert: %2 %1.mp3"},
        {"nested message translated too", Message("Recording could not start: %1", {nested}),
         "Die Aufnahme konnte nicht starten: Aufnahme gespeichert: a %2 b.mp3"},
        {"untranslated text stays English", Message::fromText("50% done %1"), "50% done %1"},
        {"missing argument dropped", Message("Recording saved: %1"), "Aufnahme gespeichert: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(translateMessage(c.message), c.expected);
    }
    // Under the scope, translateMessage must give exactly what render gives for the same nested
    // message.
    const UntranslatedScope english;
    EXPECT_EQ(translateMessage(Message("Recording could not start: %1", {nested})).toStdString(),
              Message("Recording could not start: %1", {nested}).render());
}

TEST_F(TranslationsTest, StartUpInstallsTheLanguageOfTheConfigurationFile)
{
    // Beside this test program lie the program's translations and the right-to-left test one.
    ASSERT_EQ(translationsFolder(), QCoreApplication::applicationDirPath() + "/translations");
    // German must be among the translations beside the test program, or the cases below cannot
    // pass.
    ASSERT_TRUE(availableLanguages(translationsFolder()).contains("de"));
    qwtest::TempDir dir;
    struct Case {
        const char* file;  // null: no file
        const char* languageVariable;
        QString installed;
        Qt::LayoutDirection direction;
    };
    // An explicit language that has a file wins over LANGUAGE, and that includes "en". "auto", a
    // non-string value, text that is not JSON and a missing file all follow LANGUAGE:
    // "de_CH.UTF-8" gives "de" and "ar_EG" gives "ar". An unavailable "fr" also follows LANGUAGE,
    // where "fr" has no file and "ar" comes next.
    const Case cases[] = {
        {R"({"version": 1, "language": "de"})", "ar", "de", Qt::LeftToRight},
        {R"({"version": 1, "language": "ar"})", "de", "ar", Qt::RightToLeft},
        {R"({"version": 1, "language": "auto"})", "de_CH.UTF-8", "de", Qt::LeftToRight},
        {R"({"version": 1, "language": "fr"})", "fr:ar", "ar", Qt::RightToLeft},
        {R"({"version": 1, "language": 5})", "de", "de", Qt::LeftToRight},
        {"not json", "ar_EG", "ar", Qt::RightToLeft},
        {nullptr, "de", "de", Qt::LeftToRight},
        {R"({"version": 1, "language": "en"})", "de", "en", Qt::LeftToRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        const ScopedEnv language("LANGUAGE", c.languageVariable);
        const std::string path = dir.file(c.file ? "config.json" : "missing.json");
        if (c.file) qwtest::writeFile(path, c.file);
        kestrelux::installInterfaceLanguage(QString::fromStdString(path));
        EXPECT_EQ(interfaceLanguage(), c.installed);
        EXPECT_EQ(QGuiApplication::layoutDirection(), c.direction);
        // Qt's own German lies beside the program's (its English is empty); the Arabic test
        // translation comes alone.
        EXPECT_EQ(hasQtTranslation(), c.installed == "de");
    }
}

TEST(LanguageDisplayName, NamesLanguagesInTheirOwnWords)
{
    struct Case {
        QString code, expected;
    };
    // Names are given in each language's own words, with the region in brackets for codes such as
    // pt_BR. An unknown code such as "qq" is returned unchanged.
    const Case cases[] = {
        {"en", "English"},
        {"es", "Español"},
        {"id", "Bahasa Indonesia"},
        {"pt_BR", "Português (Brasil)"},
        {"pt_PT", "Português (Portugal)"},
        {"de", "Deutsch"},
        {"fr", "Français"},
        {"qq", "qq"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(languageDisplayName(c.code), c.expected) << c.code.toStdString();
}

}  // namespace

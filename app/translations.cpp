/*
 * Picks and installs the interface language. It lists the languages the user prefers, from
 * $LANGUAGE and then the system locale, and the codes that have a program translation file in a
 * folder, then chooses one of them. It loads the program's and Qt's files for that code into
 * Translator objects kept in one function-local state, and sets the layout direction and font to
 * match. Each installTranslations call first removes whatever the previous call installed, so it
 * can run again when the setting changes. translateMessage turns engine messages into interface
 * text through whichever translators are installed.
 */
#include "app/translations.h"

#include "app/translator.h"
#include "app/untranslatedscope.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>

#include <memory>

namespace kestrelux::gui {

namespace {

// The source texts are in this language, so it needs no file: it is always listed as available and
// is the fallback when nothing loads.
constexpr const char* kBuiltInLanguage = "en";

// The installed translators and language; touched on the GUI thread only.
struct Installed {
    // QPointer becomes null if the translator is destroyed with its parent application, so discard
    // and hasQtTranslation never use a dangling pointer.
    QPointer<Translator> program;
    QPointer<Translator> qt;
    QString language = QString::fromLatin1(kBuiltInLanguage);
};

// A function-local static, built on first use, so the state exists before any install runs.
Installed& installed()
{
    static Installed state;
    return state;
}

// The translator is removed from the application before it is deleted. Deleting a QObject also
// takes it out of its parent's children, so the application will not delete it a second time.
void discard(QPointer<Translator>& slot)
{
    if (!slot) return;
    QCoreApplication::removeTranslator(slot.data());
    const std::unique_ptr<Translator> owned(slot.data());
    slot.clear();
}

// "de_DE.UTF-8@euro" -> "de-DE"; empty for the C locale.
QString languageTag(QString entry)
{
    // Cuts at the first '.' or '@': "de_DE.UTF-8@euro" becomes "de_DE" and then "de-DE". A
    // modifier such as "@latin" is dropped as well.
    const qsizetype cut = entry.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0) entry.truncate(cut);
    entry = entry.trimmed();
    // C and POSIX name no language; the empty tag returned here is then skipped by appendOnce.
    if (entry == QLatin1String("C") || entry == QLatin1String("POSIX")) return {};
    return entry.replace(u'_', u'-');
}

void appendOnce(QStringList& list, const QString& tag)
{
    // Compared without case, so "de-DE" and "de-de" count once. The first occurrence keeps its
    // place and spelling.
    if (!tag.isEmpty() && !list.contains(tag, Qt::CaseInsensitive)) list.append(tag);
}

// Fallback families for scripts that the usual interface fonts lack.
QStringList fallbackFamilies(const QString& code)
{
    // Every code starting with "zh" gets the Simplified Chinese family first, whatever its region.
    if (code.startsWith(QLatin1String("zh")))
        return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")};
    if (code == QLatin1String("ja")) return {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic")};
    if (code == QLatin1String("hi"))
        return {QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Lohit Devanagari")};
    return {};
}

}  // namespace

QString translationsFolder()
{
    // Relative to the executable's folder, not the working directory.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
}

QStringList preferredUiLanguages()
{
    QStringList languages;
    // GNU's list of languages stands in for the desktop's own list.
    const QString fromEnvironment = qEnvironmentVariable("LANGUAGE");
    // SkipEmptyParts drops empty entries between doubled colons; $LANGUAGE entries come before the
    // system's and keep their order.
    for (const QString& entry : fromEnvironment.split(u':', Qt::SkipEmptyParts))
        appendOnce(languages, languageTag(entry));
    for (const QString& tag : QLocale::system().uiLanguages())
        appendOnce(languages, tag);
    return languages;
}

QStringList availableLanguages(const QString& folder)
{
    // "en" stays first even when no file for it exists, and a kestrelux_en.qm does not add it
    // twice.
    QStringList codes{QString::fromLatin1(kBuiltInLanguage)};
    const QString prefix = QStringLiteral("kestrelux_");
    const QFileInfoList files =
        QDir(folder).entryInfoList({prefix + QStringLiteral("*.qm")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        // "kestrelux_pt_BR.qm" has the complete base name "kestrelux_pt_BR"; dropping the
        // 10-character prefix leaves "pt_BR".
        const QString code = file.completeBaseName().mid(prefix.size());
        if (!code.isEmpty() && !codes.contains(code)) codes.append(code);
    }
    return codes;
}

QString chooseLanguage(const QString& setting, const QStringList& available, const QStringList& preferred)
{
    // An explicit code counts only when a file for it exists; an unknown code is then handled as
    // if the setting were "auto".
    if (setting != QLatin1String("auto") && available.contains(setting)) return setting;
    // Preferred tags use dashes and file codes use underscores. "pt-BR" becomes "pt_BR" and is
    // tried exactly, then its base "pt". The first preference with any match wins, otherwise "en".
    for (QString language : preferred) {
        language.replace(u'-', u'_');
        if (available.contains(language)) return language;
        const QString base = language.section(u'_', 0, 0).toLower();
        if (available.contains(base)) return base;
    }
    return QString::fromLatin1(kBuiltInLanguage);
}

bool loadTranslator(const QString& path, QPointer<Translator>& slot)
{
    // There must be an application to parent the translator and to install it into.
    if (path.isEmpty() || !QFileInfo::exists(path) || !QCoreApplication::instance()) return false;
    auto* translator = new Translator(QCoreApplication::instance());  // owned by the application
    if (translator->load(path) && QCoreApplication::installTranslator(translator)) {
        QPointer<Translator> previous = slot;
        slot = translator;
        // The old translator is discarded only after the new one is installed, so a failed load
        // leaves the previous one in place.
        if (previous && previous != slot) discard(previous);
        return true;
    }
    // A failed load or install deletes the new translator and leaves the slot untouched.
    const std::unique_ptr<Translator> failed(translator);
    return false;
}

bool installTranslations(const QString& code, const QString& folder)
{
    Installed& state = installed();
    // Both slots are cleared first, so a code without files leaves no earlier language behind.
    discard(state.program);
    discard(state.qt);

    const QString programFile = folder + QStringLiteral("/kestrelux_%1.qm").arg(code);
    // Qt's dialogs are translated only together with the program's own texts; for a code without a
    // program file, both stay English.
    const bool loaded = QFileInfo::exists(programFile) && loadTranslator(programFile, state.program);
    if (loaded) {
        const QString qtbase = folder + QStringLiteral("/qtbase_%1.qm").arg(code);
        // qtbase_CODE is preferred over qt_CODE. If neither exists, loadTranslator refuses the
        // path and hasQtTranslation reports false.
        const QString qtFile =
            QFileInfo::exists(qtbase) ? qtbase : folder + QStringLiteral("/qt_%1.qm").arg(code);
        (void)loadTranslator(qtFile, state.qt);
    }
    state.language = loaded ? code : QString::fromLatin1(kBuiltInLanguage);

    // Right-to-left only when a translation actually loaded; every other case, failures included,
    // resets the direction to left-to-right.
    const bool rightToLeft = loaded && QLocale(code).textDirection() == Qt::RightToLeft;
    QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);

    // Captured once on the first call, so each later call starts from the original font instead of
    // stacking fallbacks from the previous language.
    static const QFont initialFont = QGuiApplication::font();
    QFont font = initialFont;
    if (loaded) {
        const QStringList fallbacks = fallbackFamilies(code);
        // The original family stays first; the fallbacks supply glyphs it lacks.
        if (!fallbacks.isEmpty()) font.setFamilies(QStringList{initialFont.family()} + fallbacks);
    }
    QGuiApplication::setFont(font);
    return loaded;
}

QString interfaceLanguage()
{
    return installed().language;
}

bool hasQtTranslation()
{
    return !installed().qt.isNull();
}

QString languageDisplayName(const QString& code)
{
    if (code == QLatin1String("en")) return QStringLiteral("English");
    if (code == QLatin1String("es")) return QStringLiteral("Español");
    if (code == QLatin1String("id")) return QStringLiteral("Bahasa Indonesia");
    if (code == QLatin1String("pt_BR")) return QStringLiteral("Português (Brasil)");
    if (code == QLatin1String("pt_PT")) return QStringLiteral("Português (Portugal)");
    const QLocale locale(code);
    // An unknown code gives the C locale, whose name is not this code's.
    QString name = locale.language() == QLocale::C ? QString() : locale.nativeLanguageName();
    if (name.isEmpty()) return code;
    // Capitalises a native name that starts in lower case.
    name[0] = name[0].toUpper();
    return name;
}

QString translateMessage(const Message& message)
{
    // A null or empty text gives an empty string.
    if (!message.text || !*message.text) return QString();
    const QString translated = QCoreApplication::translate("Message", message.text);
    std::vector<std::string> args;
    args.reserve(message.args.size());
    // English texts (the debug log's) keep the decimal point
    const QString point = UntranslatedScope::isActive() ? QStringLiteral(".") : QLocale().decimalPoint();
    for (const Message::Arg& arg : message.args) {
        // Nested messages go through the same translation and the same decimal-point rule.
        if (arg.nested)
            args.push_back(translateMessage(*arg.nested).toStdString());
        else if (arg.isDecimal)
            args.push_back(QString::fromStdString(arg.text).replace(u'.', point).toStdString());
        else
            args.push_back(arg.text);
    }
    return QString::fromStdString(substituteArgs(translated.toStdString(), args));
}

}  // namespace kestrelux::gui

#include "gui/settings/programpage.h"

#include "app/autostart.h"
#include "app/crashhandler.h"
#include "app/longdate.h"
#include "app/translations.h"
#include "engine/debuglog.h"
#include "gui/settings/hotkeyedit.h"
#include "gui/settings/pageutils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrelux::gui {

namespace {

// Item data for "follow the system" in both combos, saved to the config unchanged;
// fillFormatLocales and updateFormatExample also treat an empty value the way they treat this one.
const QString kAuto = QStringLiteral("auto");
// the built-in language and "auto" alone leave nothing to choose
constexpr int kLanguageChoicesShown = 3;

// Creates a check box owned by parent, with its object name and starting state set, so each option
// takes one call.
QCheckBox* checkBox(const QString& text, const QString& objectName, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    box->setChecked(checked);
    return box;
}

// Returns the index of the first item whose UserRole data equals data exactly, with case counted,
// or -1 when no item carries it.
int findData(const QComboBox* combo, const QString& data)
{
    return combo->findData(data, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

}  // namespace

// autostartEntry stays empty, which selects the default entry. today is taken once, so the format
// example keeps the same date for the page's whole life.
ProgramPage::Places ProgramPage::Places::current()
{
    return {gui::translationsFolder(), QString(), debugLogFilePath(), crashDumpFolder(), QDate::currentDate()};
}

ProgramPage::ProgramPage(const AppConfig& config, QWidget* parent) : ProgramPage(config, Places::current(), parent) {}

// The language form must exist before fillLanguages runs, because that function hides or shows its
// row. The connects come last, so filling the combos emits no signal into updateFormatExample
// while m_formatExample is still null.
ProgramPage::ProgramPage(const AppConfig& config, Places places, QWidget* parent)
    : SettingsPage(parent), m_places(std::move(places))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(tr("How Quillonwave itself behaves: language, starting when you log in, hotkeys, "
                                      "retrying a dropped stream and the debug log."),
                                   this));

    auto* languageBox = new QGroupBox(tr("Language and format"), this);
    m_languageForm = new QFormLayout(languageBox);
    m_language = narrowCombo(QStringLiteral("language"), languageBox);
    m_language->setToolTip(tr("Takes effect after restarting Quillonwave."));
    m_languageForm->addRow(tr("Language:"), m_language);
    fillLanguages(QString::fromStdString(config.language));
    m_formatLocale = narrowCombo(QStringLiteral("formatLocale"), languageBox);
    m_formatLocale->setToolTip(tr("How numbers and dates are written, for example the decimal sign. Takes effect "
                                  "after restarting Quillonwave."));
    m_languageForm->addRow(tr("Numbers and dates:"), m_formatLocale);
    fillFormatLocales(QString::fromStdString(config.formatLocale));
    m_formatExample = new QLabel(languageBox);
    m_formatExample->setObjectName(QStringLiteral("formatExample"));
    m_languageForm->addRow(QString(), m_formatExample);
    // Called directly because the currentIndexChanged connect is made only at the end of the
    // constructor.
    updateFormatExample();
    layout->addWidget(languageBox);

    auto* startBox = new QGroupBox(tr("Starting and the tray"), this);
    auto* startForm = new QFormLayout(startBox);
    // The state comes from the autostart entry on disk, not from AppConfig, and writeTo does not
    // store it.
    m_autostart = checkBox(tr("Start when I log in"), QStringLiteral("autostart"),
                           Autostart::isEnabled(m_places.autostartEntry), startBox);
    m_autostart->setToolTip(tr("Starts in the system tray. Servers with \"Connect automatically\" go on air by "
                               "themselves."));
    startForm->addRow(m_autostart);
    m_minimizeToTray =
        checkBox(tr("Minimize to system tray"), QStringLiteral("minimizeToTray"), config.minimizeToTray, startBox);
    startForm->addRow(m_minimizeToTray);
    m_checkForUpdates = checkBox(tr("Tell me when a new version is out"), QStringLiteral("checkForUpdates"),
                                 config.checkForUpdates, startBox);
    m_checkForUpdates->setToolTip(tr("Once a day Quillonwave asks the maker's web site which version is the newest. "
                                     "Nothing about you or your stream is sent."));
    startForm->addRow(m_checkForUpdates);
    layout->addWidget(startBox);

    auto* retryBox = new QGroupBox(tr("Dropped connection"), this);
    auto* retryForm = new QFormLayout(retryBox);
    m_retryWorkflow = checkBox(tr("Keep trying with a fixed retry schedule"), QStringLiteral("retryWorkflow"),
                               config.retryWorkflow, retryBox);
    m_retryWorkflow->setToolTip(tr("After a dropped or refused stream: every 5 seconds for 5 minutes, then every 15 "
                                   "minutes for 3 hours, and after that every hour. Off: Quillonwave waits longer "
                                   "after each attempt, up to once a minute."));
    retryForm->addRow(m_retryWorkflow);
    layout->addWidget(retryBox);

    auto* hotkeyBox = new QGroupBox(tr("Hotkeys"), this);
    auto* hotkeyForm = new QFormLayout(hotkeyBox);
    m_connectKey = hotkeyEdit(QStringLiteral("hotkeyConnect"), config.hotkeys.connect);
    hotkeyForm->addRow(tr("Connect:"), m_connectKey);
    m_recordKey = hotkeyEdit(QStringLiteral("hotkeyRecord"), config.hotkeys.record);
    hotkeyForm->addRow(tr("Record:"), m_recordKey);
    hotkeyForm->addRow(wrappedLabel(tr("These work in every program, also when Quillonwave is in the tray. Use a "
                                       "combination with Ctrl and/or Alt, for example Ctrl+Alt+R, so it does not clash "
                                       "with typing."),
                                    hotkeyBox));
    layout->addWidget(hotkeyBox);

    auto* troubleBox = new QGroupBox(tr("Troubleshooting"), this);
    auto* troubleForm = new QFormLayout(troubleBox);
    // Native separators are used only for the text shown in the tooltip; showDebugLog opens the
    // path from m_places unchanged.
    const QString logPath = QDir::toNativeSeparators(m_places.debugLog);
    m_debugLog = checkBox(tr("Keep a debug log"), QStringLiteral("debugLog"), config.debugLog, troubleBox);
    m_debugLog->setToolTip(tr("Writes what Quillonwave does to %1: connections and what the servers answer, dropped "
                              "audio or video, titles, and the messages from the log window. Passwords and stream "
                              "keys never appear in it. Only needed when something goes wrong.")
                               .arg(logPath));
    auto* showLog = new QPushButton(tr("Show log"), troubleBox);
    showLog->setObjectName(QStringLiteral("showDebugLog"));
    showLog->setToolTip(logPath);
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(m_debugLog, 1);
    logRow->addWidget(showLog);
    troubleForm->addRow(logRow);
    auto* crashReports = new QPushButton(tr("Crash reports"), troubleBox);
    crashReports->setObjectName(QStringLiteral("crashReports"));
    crashReports->setToolTip(tr("Opens the folder with crash reports. Quillonwave saves one there when it stops "
                                "unexpectedly; nothing is sent by itself."));
    auto* crashRow = new QHBoxLayout;
    crashRow->addStretch(1);
    crashRow->addWidget(crashReports);
    troubleForm->addRow(crashRow);
    layout->addWidget(troubleBox);
    layout->addStretch(1);

    connect(m_formatLocale, &QComboBox::currentIndexChanged, this, [this] { updateFormatExample(); });
    connect(showLog, &QPushButton::clicked, this, [this] { showDebugLog(); });
    connect(crashReports, &QPushButton::clicked, this, [this] { openCrashReports(); });
}

// Lists "Automatic" first, then each translation found in the folder. An unknown stored code is
// added at the end so it stays selected and is saved back unchanged. For example, with one
// translation and an unknown stored code, the combo holds three items and the third is chosen.
void ProgramPage::fillLanguages(const QString& stored)
{
    m_language->addItem(tr("Automatic (system language)"), kAuto);
    for (const QString& code : availableLanguages(m_places.translationsFolder))
        m_language->addItem(languageDisplayName(code), code);
    if (findData(m_language, stored) < 0) m_language->addItem(languageDisplayName(stored), stored);
    m_language->setCurrentIndex(std::max(0, findData(m_language, stored)));
    // The row shows only with three or more items. "Automatic" plus the built-in language makes
    // two, so the row stays hidden.
    m_languageForm->setRowVisible(m_language, m_language->count() >= kLanguageChoicesShown);
}

// Puts the system entry first, followed by every locale Qt knows, deduplicated by tag and sorted
// by display name in the user's collation. Locales with an empty tag (the C locale) are skipped.
void ProgramPage::fillFormatLocales(const QString& stored)
{
    m_formatLocale->addItem(tr("System: %1").arg(localeDisplayName(QLocale::system())), kAuto);

    std::vector<std::pair<QString, QString>> entries;  // text, tag
    QSet<QString> seen;
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const QString tag = localeTag(locale);
        if (tag.isEmpty() || seen.contains(tag)) continue;
        seen.insert(tag);
        entries.emplace_back(localeDisplayName(locale), tag);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    for (const auto& [text, tag] : entries) m_formatLocale->addItem(text, tag);

    // An empty value means the system locale as "auto" does.
    const QString wanted = stored == kAuto || stored.isEmpty() ? kAuto : localeTag(QLocale(stored));
    // A stored value that parses to the C locale yields an empty tag. It is not looked up; it is
    // added as a raw item, as any unmatched value is.
    int index = wanted.isEmpty() ? -1 : findData(m_formatLocale, wanted);
    if (index < 0) {
        m_formatLocale->addItem(stored, stored);
        index = m_formatLocale->count() - 1;
    }
    m_formatLocale->setCurrentIndex(index);
}

// Formats -18.0 with one decimal and no group separator, followed by the long date of
// m_places.today. A locale with a decimal comma shows "-18,0". Follows the selected item's data,
// with "auto" or empty meaning the system locale.
void ProgramPage::updateFormatExample()
{
    const QString data = m_formatLocale->currentData().toString();
    QLocale locale = data == kAuto || data.isEmpty() ? QLocale::system() : QLocale(data);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString example =
        locale.toString(-18.0, 'f', 1) + QStringLiteral(" \u00b7 ") + longDateWithoutWeekday(m_places.today, locale);
    m_formatExample->setText(tr("Example: %1").arg(example));
}

// PortableText is used for both reading and writing, so the stored string does not depend on the
// interface language. The clear button lets the user empty the edit; writeTo then stores an empty
// string.
QKeySequenceEdit* ProgramPage::hotkeyEdit(const QString& objectName, const std::string& stored)
{
    auto* edit =
        new HotkeyEdit(QKeySequence::fromString(QString::fromStdString(stored), QKeySequence::PortableText), this);
    edit->setObjectName(objectName);
    edit->setClearButtonEnabled(true);
    return edit;
}

// Opens an existing log with the desktop's handler. Otherwise it only explains where the log will
// appear, since ticking the box takes effect through writeTo once the dialog is confirmed.
void ProgramPage::showDebugLog()
{
    if (QFileInfo::exists(m_places.debugLog)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_places.debugLog));
        return;
    }
    QMessageBox box(QMessageBox::Information, tr("Debug log"),
                    tr("There is no debug log yet. Tick the box, click OK, and it appears at:") + QLatin1Char('\n') +
                        QDir::toNativeSeparators(m_places.debugLog),
                    QMessageBox::Ok, this);
    box.exec();
}

void ProgramPage::openCrashReports()
{
    // Creates the folder first so there is something to open before any crash has happened. mkpath
    // also succeeds when the folder already exists.
    QDir().mkpath(m_places.crashReports);
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_places.crashReports));
}

// Stores each combo's item data, not its visible text. The autostart box is left out; the caller
// applies it through autostartChecked.
void ProgramPage::writeTo(AppConfig& config) const
{
    config.language = m_language->currentData().toString().toStdString();
    config.formatLocale = m_formatLocale->currentData().toString().toStdString();
    config.minimizeToTray = m_minimizeToTray->isChecked();
    config.checkForUpdates = m_checkForUpdates->isChecked();
    config.retryWorkflow = m_retryWorkflow->isChecked();
    config.hotkeys.connect = m_connectKey->keySequence().toString(QKeySequence::PortableText).toStdString();
    config.hotkeys.record = m_recordKey->keySequence().toString(QKeySequence::PortableText).toStdString();
    config.debugLog = m_debugLog->isChecked();
}

bool ProgramPage::autostartChecked() const
{
    return m_autostart->isChecked();
}

// The native name's first letter is upper-cased, so "français (France)" is shown as "Français
// (France)". Qt's English names are the fallback when no native name exists.
QString localeDisplayName(const QLocale& locale)
{
    QString language = locale.nativeLanguageName();
    if (language.isEmpty()) language = QLocale::languageToString(locale.language());
    // Guarded because indexing an empty QString is not allowed.
    if (!language.isEmpty()) language[0] = language[0].toUpper();
    QString territory = locale.nativeTerritoryName();
    if (territory.isEmpty()) territory = QLocale::territoryToString(locale.territory());
    return territory.isEmpty() ? language : QStringLiteral("%1 (%2)").arg(language, territory);
}

// An empty result for the C locale is what fillFormatLocales uses to skip that locale and to
// detect an unusable stored value.
QString localeTag(const QLocale& locale)
{
    if (locale.language() == QLocale::C) return QString();
    QString tag = locale.bcp47Name();
    if (locale.territory() != QLocale::AnyTerritory) {
        const QString code = QLocale::territoryToCode(locale.territory());
        // Splitting on '-' compares whole subtags, so a territory code is appended only when
        // missing. "de" becomes "de-DE", while "pt-BR" stays as it is.
        if (!code.isEmpty() && !tag.split(QLatin1Char('-')).contains(code)) tag += QLatin1Char('-') + code;
    }
    return tag;
}

QString debugLogFilePath()
{
    // Converts the path DebugLog reports into a QString for display and for opening.
    return QString::fromStdString(DebugLog::path());
}

}  // namespace kestrelux::gui

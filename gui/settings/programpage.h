#pragma once

#include "gui/settings/settingspage.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QString>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QKeySequenceEdit;
class QLabel;

namespace kestrelux::gui {

// How the program itself behaves: language, number format, start at login, tray, update notice,
// retrying, hotkeys and the debug log; it also opens the debug log and the crash reports folder.
// GUI thread only.
class ProgramPage final : public SettingsPage {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    // The files and folders the page reads or opens, and the date of its number example.
    struct Places {
        QString translationsFolder;
        QString autostartEntry;  // the XDG autostart entry; empty: the default one
        QString debugLog;
        QString crashReports;
        QDate today;
        // The program's own.
        static Places current();
    };

    explicit ProgramPage(const AppConfig& config, QWidget* parent = nullptr);
    ProgramPage(const AppConfig& config, Places places, QWidget* parent = nullptr);

    void writeTo(AppConfig& config) const override;
    // The state of "Start when I log in"; the caller applies it.
    bool autostartChecked() const;

private:
    void fillLanguages(const QString& stored);
    void fillFormatLocales(const QString& stored);
    void updateFormatExample();
    QKeySequenceEdit* hotkeyEdit(const QString& objectName, const std::string& stored);
    void showDebugLog();
    void openCrashReports();

    Places m_places;
    QFormLayout* m_languageForm = nullptr;
    QComboBox* m_language = nullptr;
    QComboBox* m_formatLocale = nullptr;
    QLabel* m_formatExample = nullptr;
    QCheckBox* m_autostart = nullptr;
    QCheckBox* m_minimizeToTray = nullptr;
    QCheckBox* m_checkForUpdates = nullptr;
    QCheckBox* m_retryWorkflow = nullptr;
    QKeySequenceEdit* m_connectKey = nullptr;
    QKeySequenceEdit* m_recordKey = nullptr;
    QCheckBox* m_debugLog = nullptr;
};

// "Deutsch (Deutschland)": the native language name (Qt's English one when there is none) with a capital
// first letter, and the native territory name in parentheses when there is one.
QString localeDisplayName(const QLocale& locale);

// The locale's BCP 47 tag with its territory, also where Qt leaves out the likely one ("de-DE", not
// "de"); empty for the C locale.
QString localeTag(const QLocale& locale);

// The debug log's file.
QString debugLogFilePath();

}  // namespace kestrelux::gui

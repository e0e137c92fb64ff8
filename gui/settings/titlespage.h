#pragma once

#include "gui/settings/settingspage.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QEvent;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace kestrelux {
class ICredentialStore;
}

namespace kestrelux::gui {

// Where the titles come from, how they are shaped, and TuneIn. Rows appear with the chosen source; a
// live example shows what the title pattern fits. GUI thread only.
class TitlesPage final : public SettingsPage {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    // players: the names the "Player:" list offers, in order. The store is only asked whether a TuneIn
    // partner key is saved.
    TitlesPage(const AppConfig& config, const QStringList& players, ICredentialStore& credentials,
               QWidget* parent = nullptr);

    void writeTo(AppConfig& config) const override;
    // The TuneIn partner key exactly as typed; empty when the user did not type into the field.
    QString editedTuneInPartnerKey() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateRows();

    QFormLayout* m_form = nullptr;
    QLabel* m_intro = nullptr;
    QComboBox* m_source = nullptr;
    QWidget* m_fileRow = nullptr;
    QLineEdit* m_filePath = nullptr;
    QWidget* m_tcpRow = nullptr;
    QSpinBox* m_tcpPort = nullptr;
    QCheckBox* m_tcpAnyInterface = nullptr;
    QComboBox* m_player = nullptr;
    QLineEdit* m_pattern = nullptr;
    QLabel* m_example = nullptr;
    QWidget* m_exampleRow = nullptr;
    QWidget* m_coverRow = nullptr;
    QLineEdit* m_coverFolder = nullptr;
    QLabel* m_coverHelp = nullptr;
    QWidget* m_coverHelpRow = nullptr;
    QSpinBox* m_settle = nullptr;
    QComboBox* m_setup = nullptr;
    QLabel* m_setupHelp = nullptr;
    QGroupBox* m_tuneIn = nullptr;
    QLineEdit* m_stationId = nullptr;
    QLineEdit* m_partnerId = nullptr;
    QLineEdit* m_partnerKey = nullptr;
    bool m_partnerKeyEdited = false;
};

// The names of the player table, in its order.
QStringList playerNames();

// The rich-text line under the pattern field: a sample text the pattern fits and what would be sent.
QString titlePatternExample(const QString& pattern);

// Step-by-step help for a title source ("file", "tcp", "player") and a playout program ("radiodj",
// "mairlist", anything else); empty for "manual" and unknown sources.
QString titleSetupHelp(const QString& source, const QString& setup);

}  // namespace kestrelux::gui

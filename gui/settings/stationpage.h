#pragma once

#include "config/stationdetails.h"
#include "gui/settings/settingspage.h"

#include <QCoreApplication>

#include <functional>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace kestrelux::gui {

// Who the station is on air (the station details that new servers start with), the listener history
// and listeners.txt.
class StationPage final : public SettingsPage {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    struct Hooks {
        std::function<void()> stationTextChanged;   // name, slogan or logo text changed
        std::function<void()> listenerFileChanged;  // the listeners.txt switch or folder changed
        std::function<void()> openHistory;          // "Listener history..."
    };

    StationPage(const AppConfig& config, Hooks hooks, QWidget* parent = nullptr);

    void writeTo(AppConfig& config) const override;
    // The five details as they would be saved: trimmed, the logo with "/" separators.
    StationDetails editedStation() const;
    // Whether listeners.txt is on and has a folder (trimmed), as the Servers page needs to know.
    bool listenerFileUsable() const;
    // The trimmed name, slogan and logo texts as typed, for the video editor's defaults.
    QString nameText() const;
    QString sloganText() const;
    QString logoText() const;

private:
    Hooks m_hooks;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_slogan = nullptr;
    QLineEdit* m_website = nullptr;
    QLineEdit* m_tags = nullptr;
    QLineEdit* m_logo = nullptr;
    QCheckBox* m_history = nullptr;
    QSpinBox* m_keepDays = nullptr;
    QCheckBox* m_listenerFile = nullptr;
    QLineEdit* m_listenerFolder = nullptr;
};

}  // namespace kestrelux::gui

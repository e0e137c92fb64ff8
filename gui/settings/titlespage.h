#pragma once

#include "gui/settings/settingspage.h"

#include <QCoreApplication>
#include <QString>

namespace kestrelux::gui {

// Where the titles come from, how they are shaped, and TuneIn.
// Still empty: its controls come with the page itself; until then every key it will show keeps the
// value of the working copy.
class TitlesPage final : public SettingsPage {
    Q_DECLARE_TR_FUNCTIONS(kestrelux::gui::SettingsDialog)

public:
    explicit TitlesPage(const AppConfig& config, QWidget* parent = nullptr);

    void writeTo(AppConfig& config) const override;
    // The TuneIn partner key as typed; empty when not edited.
    QString editedTuneInPartnerKey() const;
};

}  // namespace kestrelux::gui

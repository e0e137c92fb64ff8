#include "gui/settings/titlespage.h"

namespace kestrelux::gui {

TitlesPage::TitlesPage(const AppConfig&, QWidget* parent) : SettingsPage(parent) {}

void TitlesPage::writeTo(AppConfig&) const {}

QString TitlesPage::editedTuneInPartnerKey() const
{
    return {};
}

}  // namespace kestrelux::gui

#include "gui/settings/programpage.h"

#include "app/autostart.h"

namespace kestrelux::gui {

ProgramPage::ProgramPage(const AppConfig&, QWidget* parent) : SettingsPage(parent) {}

void ProgramPage::writeTo(AppConfig&) const {}

bool ProgramPage::autostartChecked() const
{
    return Autostart::isEnabled();
}

}  // namespace kestrelux::gui

#include "gui/settings/schedulepage.h"

namespace kestrelux::gui {

SchedulePage::SchedulePage(const AppConfig&, QWidget* parent) : SettingsPage(parent) {}

void SchedulePage::writeTo(AppConfig&) const {}

}  // namespace kestrelux::gui

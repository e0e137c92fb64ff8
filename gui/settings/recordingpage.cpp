#include "gui/settings/recordingpage.h"

namespace kestrelux::gui {

RecordingPage::RecordingPage(const AppConfig&, QWidget* parent) : SettingsPage(parent) {}

void RecordingPage::writeTo(AppConfig&) const {}

}  // namespace kestrelux::gui

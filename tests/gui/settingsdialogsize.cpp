// Prints the size the settings dialog opens at, as "WIDTHxHEIGHT", on the platform the environment
// names (the offscreen platform with a screen layout file).
#include "gui/settings/settingsdialog.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Not a temporary AppConfig{}: that aggregate initialisation is spelled out member by member in
    // main, and g++ 12's optimiser then takes the clean-up of its strings for reads of unset members.
    const kestrelux::AppConfig config;
    const kestrelux::gui::SettingsDialog dialog(config, {});
    std::printf("%dx%d\n", dialog.width(), dialog.height());
    return 0;
}

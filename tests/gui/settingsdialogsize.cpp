// Prints the size the settings dialog opens at, as "WIDTHxHEIGHT", on the platform the environment
// names (the offscreen platform with a screen layout file).
#include "gui/settings/settingsdialog.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const kestrelux::gui::SettingsDialog dialog(kestrelux::AppConfig{}, {});
    std::printf("%dx%d\n", dialog.width(), dialog.height());
    return 0;
}

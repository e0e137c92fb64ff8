// Writes pictures of the settings dialog's Servers page, for looking at by eye: the normal size and the
// smallest, an Icecast server with More options open and an RTMP server with statistics.
// Usage: serversscreenshots <folder>. Run it with its own HOME (scripts/screenshot-servers does).
#include "config/appconfig.h"
#include "gui/settings/settingsdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cstdio>

namespace {

kestrelux::AppConfig sampleConfig()
{
    kestrelux::AppConfig config;
    config.station.name = "Radio Sunshine";
    kestrelux::ServerProfile icecast;
    icecast.id = "a1b2c3d4e5f6";
    icecast.name = "Studio (Icecast)";
    icecast.url = "https://radio.example.com:8443/live.mp3";
    icecast.stationName = "Radio Sunshine";
    kestrelux::ServerProfile rtmp;
    rtmp.id = "0a1b2c3d4e5f";
    rtmp.name = "Twitch";
    rtmp.type = kestrelux::ServerType::Rtmp;
    rtmp.url = "rtmp://live.twitch.tv/app";
    rtmp.format = "aac";
    rtmp.bitrateKbps = 160;
    rtmp.statsService = "twitch";
    rtmp.statsName = "radiosunshine";
    config.servers = {icecast, rtmp};
    config.activeServerId = icecast.id;
    return config;
}

bool shoot(QWidget* window, const QString& path)
{
    QTest::qWait(300);
    const bool saved = window->grab().save(path);
    std::printf("%s\n", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    kestrelux::gui::SettingsDialog dialog(sampleConfig(), {});
    dialog.showPage(QStringLiteral("servers"));
    dialog.resize(860, 660);
    dialog.show();
    bool ok = shoot(&dialog, folder.filePath(QStringLiteral("servers-860x660.png")));

    if (auto* more = dialog.findChild<QAbstractButton*>(QStringLiteral("moreOptions"))) more->click();
    QTest::qWait(300);
    if (auto* area = dialog.findChild<QScrollArea*>()) {
        for (QScrollArea* scroll : dialog.findChildren<QScrollArea*>())
            if (scroll->isVisible()) area = scroll;
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    }
    ok = shoot(&dialog, folder.filePath(QStringLiteral("servers-more-options.png"))) && ok;

    dialog.resize(dialog.minimumSize());
    ok = shoot(&dialog, folder.filePath(QStringLiteral("servers-smallest.png"))) && ok;

    if (auto* list = dialog.findChild<QListWidget*>(QStringLiteral("serverList"))) list->setCurrentRow(1);
    dialog.resize(860, 660);
    ok = shoot(&dialog, folder.filePath(QStringLiteral("servers-rtmp-860x660.png"))) && ok;
    dialog.resize(dialog.minimumSize());
    ok = shoot(&dialog, folder.filePath(QStringLiteral("servers-rtmp-smallest.png"))) && ok;
    {
        kestrelux::AppConfig config = sampleConfig();
        config.activeServerId = config.servers[1].id;
        kestrelux::gui::SettingsDialog fresh(config, {});
        fresh.showPage(QStringLiteral("servers"));
        fresh.resize(fresh.minimumSize());
        fresh.show();
        ok = shoot(&fresh, folder.filePath(QStringLiteral("servers-rtmp-fresh-smallest.png"))) && ok;
    }
    return ok ? 0 : 1;
}

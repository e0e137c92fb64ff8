// Takes a picture of every settings page at the dialog's normal size (860 x 660) and at its smallest
// (640 x 400), on the offscreen platform, into the folder given as the first argument:
// settings-<page>-<width>x<height>.png, plus the Sound page with the processing details open. A
// language code as the second argument draws the pages in that language (settings-<code>-<page>-...).
#include "app/translations.h"
#include "gui/settings/devicechoice.h"
#include "gui/settings/settingsdialog.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include <cstdio>

namespace {

kestrelux::AppConfig sampleConfig()
{
    kestrelux::AppConfig config;
    config.station = {"Radio Sunshine", "The best house, all day", "https://sunshine.example",
                      "House, Deep house", ""};
    config.listenerFile = {true, "/var/www/stats"};
    config.audio.deviceId = "alsa_output.speakers";
    kestrelux::ServerProfile server;
    server.id = "0123456789ab";
    server.name = "Main stream";
    server.url = "http://127.0.0.1:8000/live.mp3";
    config.servers.push_back(server);
    config.metadata.source = "file";
    config.metadata.filePath = "/home/radio/nowplaying.txt";
    config.recording.enabled = true;
    config.recording.directory = "/home/radio/Recordings";
    config.recording.splitNearHourOnTitle = true;
    config.recording.splitHourTitle = "News";
    kestrelux::ScheduleBlock morning;
    morning.name = "Morning show";
    morning.stream = true;
    morning.startMinute = 6 * 60;
    morning.durationMinutes = 180;
    kestrelux::ScheduleBlock weekend;
    weekend.name = "Weekend mix";
    weekend.days = 0x60;  // Saturday and Sunday
    weekend.startMinute = 22 * 60;
    weekend.durationMinutes = 240;
    config.schedule = {morning, weekend};
    config.hotkeys.connect = "Ctrl+Alt+C";
    config.hotkeys.record = "Ctrl+Alt+R";
    return config;
}

bool save(QWidget& dialog, const QString& prefix, const QString& name)
{
    QApplication::processEvents();
    const QString path =
        prefix + QStringLiteral("%1-%2x%3.png").arg(name).arg(dialog.width()).arg(dialog.height());
    if (!dialog.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QString prefix = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QStringLiteral("/settings-");
    if (argc > 2) {
        const QString language = QString::fromLocal8Bit(argv[2]);
        if (!kestrelux::gui::installTranslations(language, QStringLiteral(QW_TRANSLATIONS_DIR))) {
            std::fprintf(stderr, "no translation %s\n", argv[2]);
            return 1;
        }
        prefix += language + QStringLiteral("-");
    }
    // The playback device is chosen, so that its name with "(loopback)" shows.
    const QList<kestrelux::gui::DeviceChoice> devices = kestrelux::gui::deviceChoices({
        {"alsa_input.usb-mixer", "USB Mixer Line In", false, false},
        {"alsa_output.speakers", "Built-in Speakers", false, true},
    });
    bool ok = true;
    for (const QSize size : {QSize(860, 660), QSize(640, 400)}) {
        kestrelux::gui::SettingsDialog dialog(sampleConfig(), devices);
        dialog.show();
        dialog.resize(size);
        for (const char* page :
             {"station", "sound", "servers", "titles", "video", "recording", "schedule", "program"}) {
            dialog.showPage(QString::fromLatin1(page));
            ok = save(dialog, prefix, QString::fromLatin1(page)) && ok;
            // A page taller than the dialog also from its end.
            auto* area = qobject_cast<QScrollArea*>(dialog.findChild<QStackedWidget*>()->currentWidget());
            if (area && area->verticalScrollBar()->maximum() > 0) {
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                ok = save(dialog, prefix, QString::fromLatin1(page) + QStringLiteral("-end")) && ok;
            }
        }
        dialog.showPage(QStringLiteral("sound"));
        dialog.findChild<QToolButton*>(QStringLiteral("detailsButton"))->setChecked(true);
        ok = save(dialog, prefix, QStringLiteral("sound-details")) && ok;
    }
    return ok ? 0 : 1;
}

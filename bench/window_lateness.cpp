// Not a Google Benchmark: how late the main window's event loop answers while it records to a disk
// that takes its time for every write (bench/README.md). The window runs offscreen with the demo input,
// in its own HOME and XDG folders; the slow disk is the tests' stand-in for the C library's writes.
#include "config/appconfig.h"
#include "config/configstore.h"
#include "gui/mainwindow/mainwindow.h"
#include "tests/gui/slowdisk/slowdisk.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kTickMs = 10;

int usage()
{
    std::fprintf(stderr, "usage: window_lateness [--seconds N] [--delay-ms N] [--format mp3|flac]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 20;
    int delayMs = 2000;
    std::string format = "flac";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        if (arg == "--seconds")
            seconds = std::atoi(argv[++i]);
        else if (arg == "--delay-ms")
            delayMs = std::atoi(argv[++i]);
        else if (arg == "--format")
            format = argv[++i];
        else
            return usage();
    }

    QTemporaryDir home;
    ::setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        ::setenv(name, folder.toLocal8Bit().constData(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("KESTRELUX_TEST_AUDIO", "demo", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
    QApplication app(argc, argv);

    const std::string recordings = (home.path() + QStringLiteral("/recordings")).toStdString();
    qwtest::slowDown(recordings, std::chrono::milliseconds(delayMs));
    kestrelux::AppConfig config;
    config.recording.directory = recordings;
    config.recording.format = format;
    const QString settings = home.path() + QStringLiteral("/config.json");
    QString error;
    if (!kestrelux::ConfigStore::save(settings, config, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    kestrelux::gui::MainWindow::Services services;
    services.settingsPath = settings;
    auto window = std::make_unique<kestrelux::gui::MainWindow>(nullptr, services);
    auto* record = window->findChild<QPushButton*>(QStringLiteral("recordButton"));

    std::vector<qint64> lateness;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(kTickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceTick.isValid())
            lateness.push_back(std::max<qint64>(sinceTick.restart() - kTickMs, 0));
        else
            sinceTick.start();
    });

    QElapsedTimer click;
    click.start();
    record->click();
    const qint64 recordOnMs = click.elapsed();
    if (!record->isChecked()) {
        std::fprintf(stderr, "the recording did not start\n");
        return 1;
    }
    ticker.start();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    ticker.stop();
    const kestrelux::StreamSession::Stats stats = window->streamSession().stats();
    click.restart();
    record->click();
    const qint64 recordOffMs = click.elapsed();

    std::sort(lateness.begin(), lateness.end());
    const auto percentile = [&](double p) {
        return lateness.empty() ? 0
                                : lateness[static_cast<size_t>(p * static_cast<double>(lateness.size() - 1))];
    };
    std::printf("seconds %d\n", seconds);
    std::printf("write_delay_ms %d\n", delayMs);
    std::printf("ticks %zu\n", lateness.size());
    std::printf("lateness_p50_ms %lld\n", static_cast<long long>(percentile(0.5)));
    std::printf("lateness_p99_ms %lld\n", static_cast<long long>(percentile(0.99)));
    std::printf("lateness_max_ms %lld\n", static_cast<long long>(lateness.empty() ? 0 : lateness.back()));
    std::printf("record_on_ms %lld\n", static_cast<long long>(recordOnMs));
    std::printf("record_off_ms %lld\n", static_cast<long long>(recordOffMs));
    std::printf("slow_writes %d\n", qwtest::slowWrites());
    std::printf("ring_dropped_frames %llu\n", static_cast<unsigned long long>(stats.ringDropped));
    std::printf("recording_lost_ms %llu\n", static_cast<unsigned long long>(stats.recordingLostMs));
    window.reset();  // waits for the recording's last writes
    return 0;
}

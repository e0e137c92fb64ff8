// Writes pictures of the settings dialog's Servers page, for looking at by eye: the normal size and the
// smallest, an Icecast server with More options open and an RTMP server with statistics; then every
// server at the smallest size with More options open, from the top and scrolled to the end; and the
// connection test's answer for a port that refuses connections and for the longest failure text, at
// the normal and the smallest size.
// Usage: serversscreenshots <folder> [language]. Run it with its own HOME (scripts/screenshot-servers does).
#include "app/translations.h"
#include "config/appconfig.h"
#include "gui/settings/connectiontest.h"
#include "gui/settings/servereditor.h"
#include "gui/settings/settingsdialog.h"
#include "tests/gui/connectiontesttexts.h"
#include "tests/support/closedport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cstdio>
#include <functional>
#include <string>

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
    kestrelux::ServerProfile shoutcast2;
    shoutcast2.id = "5a6b7c8d9e0f";
    shoutcast2.name = "Shoutcast DNAS";
    shoutcast2.type = kestrelux::ServerType::Shoutcast2;
    shoutcast2.url = "http://sc.example.com:8000/";
    kestrelux::ServerProfile shoutcast1;
    shoutcast1.id = "9f8e7d6c5b4a";
    shoutcast1.name = "Old Shoutcast";
    shoutcast1.type = kestrelux::ServerType::Shoutcast1;
    shoutcast1.url = "http://old.example.com:8000/";
    config.servers = {icecast, rtmp, shoutcast2, shoutcast1};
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

// The connection test of a server whose port refuses connections, clicked as a user does, then the
// longest failure text in its place; each at the normal and the smallest size.
bool shootTestResults(const std::function<QString(const char*)>& file)
{
    const qwtest::ClosedPort closed;
    if (closed.port() == 0) return false;
    kestrelux::AppConfig config;
    kestrelux::ServerProfile server;
    server.id = "c0c1c2c3c4c5";
    server.name = "Studio";
    server.url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/live.mp3";
    config.servers = {server};
    kestrelux::gui::SettingsDialog dialog(config, {});
    dialog.showPage(QStringLiteral("servers"));
    dialog.show();
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("testConnection"));
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("serverPassword"));
    auto* editor = dialog.findChild<kestrelux::gui::ServerEditor*>(QStringLiteral("serverEditor"));
    if (!button || !password || !editor) return false;
    QTest::keyClicks(password, QStringLiteral("secret"));
    bool ok = true;
    for (const auto& [size, name] : {std::pair{QSize(860, 660), "860x660"}, std::pair{QSize(), "smallest"}}) {
        dialog.resize(size.isValid() ? size : dialog.minimumSize());
        QTest::qWait(100);
        for (QScrollArea* area : dialog.findChildren<QScrollArea*>())
            if (area->isVisible()) area->ensureWidgetVisible(button);
        QTest::qWait(100);
        button->click();
        for (int wait = 0; wait < 600 && !button->isEnabled(); ++wait)
            QTest::qWait(50);
        ok = shoot(&dialog, file((std::string("refused-port-") + name + ".png").c_str())) && ok;
        editor->showTestResult(qwtest::connectionTestFailureTexts().front(), QStringLiteral("#c62828"), QString());
        ok = shoot(&dialog, file((std::string("longest-result-") + name + ".png").c_str())) && ok;
    }
    return ok;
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
    QString prefix = QStringLiteral("servers-");
    if (argc > 2) {
        const QString language = QString::fromLocal8Bit(argv[2]);
        if (!kestrelux::gui::installTranslations(language, QStringLiteral(QW_TRANSLATIONS_DIR))) {
            std::fprintf(stderr, "no translation %s\n", argv[2]);
            return 1;
        }
        prefix += language + u'-';
    }
    const auto file = [&](const char* name) { return folder.filePath(prefix + QLatin1String(name)); };
    kestrelux::gui::SettingsDialog dialog(sampleConfig(), {});
    dialog.showPage(QStringLiteral("servers"));
    dialog.resize(860, 660);
    dialog.show();
    bool ok = shoot(&dialog, file("860x660.png"));

    if (auto* more = dialog.findChild<QAbstractButton*>(QStringLiteral("moreOptions"))) more->click();
    QTest::qWait(300);
    if (auto* area = dialog.findChild<QScrollArea*>()) {
        for (QScrollArea* scroll : dialog.findChildren<QScrollArea*>())
            if (scroll->isVisible()) area = scroll;
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    }
    ok = shoot(&dialog, file("more-options.png")) && ok;

    dialog.resize(dialog.minimumSize());
    ok = shoot(&dialog, file("smallest.png")) && ok;

    if (auto* list = dialog.findChild<QListWidget*>(QStringLiteral("serverList"))) list->setCurrentRow(1);
    dialog.resize(860, 660);
    ok = shoot(&dialog, file("rtmp-860x660.png")) && ok;
    dialog.resize(dialog.minimumSize());
    ok = shoot(&dialog, file("rtmp-smallest.png")) && ok;
    // Every server type at the smallest size, More options open: the top of the form and its end.
    if (auto* list = dialog.findChild<QListWidget*>(QStringLiteral("serverList"))) {
        dialog.resize(dialog.minimumSize());
        for (int row = 0; row < list->count(); ++row) {
            list->setCurrentRow(row);
            QTest::qWait(100);
            QScrollArea* area = nullptr;
            for (QScrollArea* scroll : dialog.findChildren<QScrollArea*>())
                if (scroll->isVisible()) area = scroll;
            if (!area) continue;
            const QByteArray top = "type" + QByteArray::number(row) + "-smallest-top.png";
            area->verticalScrollBar()->setValue(0);
            ok = shoot(&dialog, file(top.constData())) && ok;
            const QByteArray end = "type" + QByteArray::number(row) + "-smallest-end.png";
            QTest::qWait(100);
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            ok = shoot(&dialog, file(end.constData())) && ok;
        }
    }
    // Each server type opened straight away at the smallest size.
    for (size_t index = 0; index < sampleConfig().servers.size(); ++index) {
        kestrelux::AppConfig config = sampleConfig();
        config.activeServerId = config.servers[index].id;
        kestrelux::gui::SettingsDialog fresh(config, {});
        fresh.showPage(QStringLiteral("servers"));
        fresh.resize(fresh.minimumSize());
        fresh.show();
        const QByteArray name = "type" + QByteArray::number(static_cast<int>(index)) + "-fresh-smallest.png";
        ok = shoot(&fresh, file(name.constData())) && ok;
    }
    {
        kestrelux::AppConfig config = sampleConfig();
        config.activeServerId = config.servers[1].id;
        kestrelux::gui::SettingsDialog fresh(config, {});
        fresh.showPage(QStringLiteral("servers"));
        fresh.resize(fresh.minimumSize());
        fresh.show();
        ok = shoot(&fresh, file("rtmp-fresh-smallest.png")) && ok;
    }
    ok = shootTestResults(file) && ok;
    return ok ? 0 : 1;
}

// Connect, Record and the server list's tick boxes: the only places from which streams and
// recordings start.
#include "gui/mainwindow/mainwindow.h"

#include "app/translations.h"
#include "config/validation.h"
#include "engine/streamsession.h"
#include "gui/mainwindow/vumeterwidget.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace kestrelux::gui {

namespace {

constexpr int kBalloonMs = 10000;

}  // namespace

void MainWindow::setButtonChecked(QAbstractButton* button, bool checked)
{
    const bool blocked = button->blockSignals(true);
    button->setChecked(checked);
    if (button == recordButton && !checked) recordingClock.invalidate();
    // Whatever switches a button off, the schedule must not later switch off what the user turns on.
    if (!checked) (button == connectButton ? streamStartedBySchedule : recordStartedBySchedule) = false;
    QAction* action = button == connectButton ? trayConnect : trayRecord;
    if (action) action->setChecked(checked);
    button->blockSignals(blocked);
}

AudioDevice MainWindow::selectedDevice() const
{
    for (const AudioDevice& device : audioDevices())
        if (device.id == config.audio.deviceId) return device;
    AudioDevice systemSound;
    systemSound.loopback = true;
    return systemSound;
}

bool MainWindow::ensureCapture()
{
    if (session->isRunning()) return true;

    const std::string& wanted = config.audio.deviceId;
    const std::vector<AudioDevice> devices = wanted.empty() ? std::vector<AudioDevice>{} : audioDevices();
    const bool found =
        std::any_of(devices.begin(), devices.end(), [&](const AudioDevice& d) { return d.id == wanted; });
    if (found || wanted.empty()) {
        deviceWarningShown = false;
    } else if (!deviceWarningShown) {
        deviceWarningShown = true;
        const auto text = [] {
            return tr("The selected audio device is not available; using the default (system) sound instead. "
                      "Check Settings > Sound.");
        };
        log(text);
        showBalloon(text(), true);
    }

    StreamSession::Config sessionConfig;
    sessionConfig.device = selectedDevice();
    sessionConfig.format = AudioFormat{48000, 2};
    sessionConfig.bufferMs = 4000;
    sessionConfig.processing = toProcessingParams(config.processing);
    sessionConfig.makeInput = services.makeAudioInput;
    // Engine threads report here; the handler runs on the GUI thread.
    QPointer<MainWindow> self(this);
    const auto onStatus = [self](const std::string& id, StreamStatus status, const Message& message) {
        const QString name = QString::fromStdString(id);
        QMetaObject::invokeMethod(
            qApp,
            [self, name, status, message] {
                if (self) self->handleSessionStatus(name, status, message);
            },
            Qt::QueuedConnection);
    };
    if (!session->start(sessionConfig, onStatus)) {
        log([] { return tr("The audio device could not be opened."); });
        return false;
    }
    session->setRecordProcessed(config.recording.agcEnabled);
    meter->reset();
    return true;
}

void MainWindow::onConnectToggled(bool checked)
{
    if (trayConnect) trayConnect->setChecked(checked);
    if (checked) {
        if (!ensureCapture()) {
            setButtonChecked(connectButton, false);
            return;
        }
        int ticked = 0;
        int started = 0;
        for (const ServerProfile& server : config.servers) {
            if (!server.enabled) continue;
            ++ticked;
            if (startServer(server)) ++started;
        }
        if (config.servers.empty()) {
            setButtonChecked(connectButton, false);
            stopCaptureIfIdle();
            log([] { return tr("No server yet. Add one in the window that opens now."); });
            QTimer::singleShot(0, this, &MainWindow::onSettings);
            return;
        }
        if (ticked == 0)
            log([] { return tr("Cannot connect: no server is checked. Tick one in the list."); });
        if (started == 0) {
            setButtonChecked(connectButton, false);
            stopCaptureIfIdle();
        }
    } else {
        streamStartedBySchedule = false;
        for (const QString& id : std::as_const(silenceWaitList))
            setServerRowStatus(id, tr("Not connected"));
        silenceWaitList.clear();
        session->stopStreams();
        videoStreamers.clear();
        exportTracklist();
        stopCaptureIfIdle();
    }
    updateStatusLabel();
    updateTrayState();
}

void MainWindow::onRecordToggled(bool checked)
{
    if (trayRecord) trayRecord->setChecked(checked);
    if (!checked) {
        recordStartedBySchedule = false;
        recordingClock.invalidate();
        session->stopRecording();
        stopCaptureIfIdle();
        updateTrayState();
        return;
    }

    RecordingSettings recording = config.recording;
    recording.enabled = true;
    const std::vector<Message> issues = validateRecording(recording);
    if (!issues.empty()) {
        const Message first = issues.front();
        log([first] { return tr("Cannot record: %1").arg(translateMessage(first)); });
        setButtonChecked(recordButton, false);
        return;
    }
    const bool started = ensureCapture() && session->startRecording(recorderConfig());
    if (!started) {
        setButtonChecked(recordButton, false);
        stopCaptureIfIdle();
        updateTrayState();
        return;
    }
    recordingClock.start();
    tracklistPending = true;
    const QString folder = QString::fromStdString(config.recording.directory);
    log([folder] { return tr("Recording started in %1").arg(folder); });
    updateTrayState();
}

void MainWindow::onServerItemChanged(QTreeWidgetItem* item, int column)
{
    const QString id = item->data(0, Qt::UserRole).toString();
    ServerProfile* server = id.isEmpty() ? nullptr : config.findServer(id.toStdString());
    if (!server) return;

    if (column == 4) {
        const bool agc = item->checkState(4) == Qt::Checked;
        if (agc == server->agcEnabled) return;
        server->agcEnabled = agc;
        const QString name = QString::fromStdString(server->name);
        saveConfig();
        session->setAgcEnabled(id.toStdString(), agc);
        log([name, agc] { return tr("[%1] AGC %2.").arg(name, agc ? tr("on") : tr("off")); });
        return;
    }
    if (column != 0) return;

    const bool onAir = item->checkState(0) == Qt::Checked;
    if (onAir == server->enabled) return;
    server->enabled = onAir;
    const ServerProfile profile = *server;  // saving or starting must not hold an iterator into the list
    saveConfig();
    if (!connectButton->isChecked()) return;

    if (onAir) {
        if (!silenceWaitList.isEmpty()) {
            if (!silenceWaitList.contains(id)) silenceWaitList.append(id);
            setServerRowStatus(id, tr("Waiting for sound"));
        } else {
            startServer(profile);
        }
    } else {
        if (silenceWaitList.removeAll(id) > 0) setServerRowStatus(id, tr("Not connected"));
        session->stopStream(id.toStdString());
        failedServers.remove(id);
        stopVideo(id.toStdString());
        if (!session->isStreaming() && silenceWaitList.isEmpty()) {
            setButtonChecked(connectButton, false);
            stopCaptureIfIdle();
        }
    }
    updateStatusLabel();
    updateTrayState();
}

void MainWindow::autoConnect()
{
    std::vector<size_t> chosen;
    for (size_t i = 0; i < config.servers.size(); ++i)
        if (config.servers[i].autoConnect) chosen.push_back(i);
    if (chosen.empty() || shuttingDown) return;
    if (connectButton->isChecked() || !ensureCapture()) return;

    int started = 0;
    for (const size_t i : chosen) {
        config.servers[i].enabled = true;
        if (startServer(config.servers[i])) ++started;
    }
    refreshServerList();
    saveConfig();
    if (started > 0) {
        setButtonChecked(connectButton, true);
        log([started] { return tr("Connected automatically to %n server(s).", nullptr, started); });
    } else {
        stopCaptureIfIdle();
    }
    updateStatusLabel();
    updateTrayState();
}

void MainWindow::onHotkey(int id)
{
    QPushButton* button = id == 1 ? connectButton : id == 2 ? recordButton : nullptr;
    if (!button || !button->isEnabled()) return;
    const bool goesOn = !button->isChecked();
    log([id, goesOn] {
        return tr("Hotkey: %1 %2").arg(id == 1 ? tr("Connect") : tr("Record"), goesOn ? tr("on") : tr("off"));
    });
    button->toggle();
}

void MainWindow::showBalloon(const QString& text, bool warning)
{
    if (!tray) return;
    tray->showMessage(QStringLiteral("Quillonwave"), text,
                      warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information, kBalloonMs);
}

}  // namespace kestrelux::gui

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

// How long a tray balloon stays up, in milliseconds: 10000 ms, that is ten seconds, passed to
// showMessage as its timeout.
constexpr int kBalloonMs = 10000;

}  // namespace

// Changes a button's state without emitting toggled, so onConnectToggled and onRecordToggled do
// not run for it; the tray action and schedule are kept in step by hand instead.
void MainWindow::setButtonChecked(QAbstractButton* button, bool checked)
{
    // blockSignals returns the earlier blocking state, which is restored at the end, so a caller
    // that had already blocked the button keeps it blocked.
    const bool blocked = button->blockSignals(true);
    button->setChecked(checked);
    if (button == m_recordButton && !checked) m_recordingClock.invalidate();
    // Whatever switches a button off, the schedule must not later switch off what the user turns on.
    if (!checked)
        m_schedule.switchedOff(button == m_connectButton ? ScheduleDriver::Button::Connect
                                                     : ScheduleDriver::Button::Record);
    // Any button other than Connect counts as Record here, for the tray action and, above, for the
    // schedule.
    QAction* action = button == m_connectButton ? m_trayConnect : m_trayRecord;
    if (action) action->setChecked(checked);
    button->blockSignals(blocked);
}

// The configured device if it is listed; otherwise a default device with loopback set, which is
// the system sound.
AudioDevice MainWindow::selectedDevice() const
{
    for (const AudioDevice& device : audioDevices())
        if (device.id == m_config.audio.deviceId) return device;
    AudioDevice systemSound;
    systemSound.loopback = true;
    return systemSound;
}

// True at once while the session runs, so Connect and Record share one capture and a second start
// leaves its device and processing as they were.
bool MainWindow::ensureCapture()
{
    if (m_session->isRunning()) return true;

    const std::string& wanted = m_config.audio.deviceId;
    // The device list is read only when a device is named; an empty id always means the system
    // sound.
    const std::vector<AudioDevice> devices = wanted.empty() ? std::vector<AudioDevice>{} : audioDevices();
    const bool found =
        std::any_of(devices.begin(), devices.end(), [&](const AudioDevice& d) { return d.id == wanted; });
    // The warning shows once per missing spell: finding the device again, or clearing the choice,
    // re-arms it.
    if (found || wanted.empty()) {
        m_deviceWarningShown = false;
    } else if (!m_deviceWarningShown) {
        m_deviceWarningShown = true;
        // A callable rather than a string, so log can rebuild the text untranslated for the debug
        // log; the balloon takes it translated now.
        const auto text = [] {
            return tr("The selected audio device is not available; using the default (system) sound instead. "
                      "Check Settings > Sound.");
        };
        log(text);
        showBalloon(text(), true);
    }

    StreamSession::Config sessionConfig;
    sessionConfig.device = selectedDevice();
    // Capture always runs at 48 kHz stereo with a 4000 ms buffer, whatever the outputs use.
    sessionConfig.format = AudioFormat{48000, 2};
    sessionConfig.bufferMs = 4000;
    sessionConfig.processing = toProcessingParams(m_config.processing);
    sessionConfig.makeInput = m_services.makeAudioInput;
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
    if (!m_session->start(sessionConfig, onStatus)) {
        log([] { return tr("The audio device could not be opened."); });
        return false;
    }
    // Applied on each fresh capture start; an already running session keeps its setting.
    m_session->setRecordProcessed(m_config.recording.agcEnabled);
    m_meter->reset();
    return true;
}

void MainWindow::onConnectToggled(bool checked)
{
    if (m_trayConnect) m_trayConnect->setChecked(checked);
    if (checked) {
        // No capture means nothing can stream, so the button is set back without re-entering this
        // slot.
        if (!ensureCapture()) {
            setButtonChecked(m_connectButton, false);
            return;
        }
        int ticked = 0;
        int started = 0;
        for (const ServerProfile& server : m_config.servers) {
            if (!server.enabled) continue;
            ++ticked;
            if (startServer(server)) ++started;
        }
        // With no servers at all, the settings window opens on a zero-delay timer, after this slot
        // has returned.
        if (m_config.servers.empty()) {
            setButtonChecked(m_connectButton, false);
            stopCaptureIfIdle();
            log([] { return tr("No server yet. Add one in the window that opens now."); });
            QTimer::singleShot(0, this, &MainWindow::onSettings);
            return;
        }
        if (ticked == 0)
            log([] { return tr("Cannot connect: no server is checked. Tick one in the list."); });
        // Also reached when servers are ticked but every start failed; capture stays up only while
        // recording needs it.
        if (started == 0) {
            setButtonChecked(m_connectButton, false);
            stopCaptureIfIdle();
        }
    } else {
        m_schedule.switchedOff(ScheduleDriver::Button::Connect);
        // Servers still waiting for sound have no output yet, so their rows are reset here
        // separately.
        for (const QString& id : m_deadAir.takeWaiting())
            setServerRowStatus(id, tr("Not connected"));
        // A stop may wait for its server a while; the rows say at once what the button says.
        for (const auto& output : m_session->outputStats())
            setServerRowStatus(QString::fromStdString(output.first), tr("Not connected"));
        m_session->stopStreams();
        m_videoStreamers.clear();
        exportTracklist();
        stopCaptureIfIdle();
    }
    updateStatusLabel();
    updateTrayState();
}

void MainWindow::onRecordToggled(bool checked)
{
    if (m_trayRecord) m_trayRecord->setChecked(checked);
    if (!checked) {
        m_schedule.switchedOff(ScheduleDriver::Button::Record);
        m_recordingClock.invalidate();
        m_session->stopRecording();
        stopCaptureIfIdle();
        updateTrayState();
        return;
    }

    // Validated as if recording were on, on a copy so the configuration itself is left unchanged;
    // only the first problem is logged.
    RecordingSettings recording = m_config.recording;
    recording.enabled = true;
    const std::vector<Message> issues = validateRecording(recording);
    if (!issues.empty()) {
        const Message first = issues.front();
        log([first] { return tr("Cannot record: %1").arg(translateMessage(first)); });
        setButtonChecked(m_recordButton, false);
        return;
    }
    // startRecording is not tried when capture could not be opened.
    const bool started = ensureCapture() && m_session->startRecording(recorderConfig());
    if (!started) {
        setButtonChecked(m_recordButton, false);
        stopCaptureIfIdle();
        updateTrayState();
        return;
    }
    m_recordingClock.start();
    // A tracklist is due for this recording.
    m_tracklistPending = true;
    const QString folder = QString::fromStdString(m_config.recording.directory);
    log([folder] { return tr("Recording started in %1").arg(folder); });
    updateTrayState();
}

void MainWindow::onServerItemChanged(QTreeWidgetItem* item, int column)
{
    const QString id = item->data(0, Qt::UserRole).toString();
    ServerProfile* server = id.isEmpty() ? nullptr : m_config.findServer(id.toStdString());
    if (!server) return;

    // Column 4 is the AGC tick, applied to the running stream at once; column 0 is the on-air
    // tick.
    if (column == 4) {
        const bool agc = item->checkState(4) == Qt::Checked;
        // A change that matches the configuration, as when the list is refilled from it, does
        // nothing.
        if (agc == server->agcEnabled) return;
        server->agcEnabled = agc;
        const QString name = QString::fromStdString(server->name);
        saveConfig();
        m_session->setAgcEnabled(id.toStdString(), agc);
        log([name, agc] { return tr("[%1] AGC %2.").arg(name, agc ? tr("on") : tr("off")); });
        return;
    }
    if (column != 0) return;

    const bool onAir = item->checkState(0) == Qt::Checked;
    if (onAir == server->enabled) return;
    server->enabled = onAir;
    const ServerProfile profile = *server;  // saving or starting must not hold an iterator into the list
    saveConfig();
    // With Connect off, the tick is only saved; it takes effect at the next Connect.
    if (!m_connectButton->isChecked()) return;

    if (onAir) {
        // While the dead-air guard holds streams back for silence, a newly ticked server joins the
        // waiting ones instead of starting.
        if (m_deadAir.isWaiting()) {
            m_deadAir.wait(id);
            setServerRowStatus(id, tr("Waiting for sound"));
        } else {
            startServer(profile);
        }
    } else {
        const bool waiting = m_deadAir.forget(id);
        // The row is reset only if the server was waiting or streaming, so a failure text of a
        // server that never ran stays.
        if (waiting || m_session->isStreamActive(id.toStdString()))
            setServerRowStatus(id, tr("Not connected"));
        m_session->stopStream(id.toStdString());
        m_failedServers.remove(id);
        stopVideo(id.toStdString());
        // Unticking the last live server switches Connect off as well.
        if (!m_session->isStreaming() && !m_deadAir.isWaiting()) {
            setButtonChecked(m_connectButton, false);
            stopCaptureIfIdle();
        }
    }
    updateStatusLabel();
    updateTrayState();
}

void MainWindow::autoConnect()
{
    std::vector<size_t> chosen;
    for (size_t i = 0; i < m_config.servers.size(); ++i)
        if (m_config.servers[i].autoConnect) chosen.push_back(i);
    // Nothing happens when no server asks for it, during shutdown, or when Connect is already on.
    if (chosen.empty() || m_shuttingDown) return;
    if (m_connectButton->isChecked() || !ensureCapture()) return;

    int started = 0;
    for (const size_t i : chosen) {
        // Each chosen server is ticked and saved even if its start fails.
        m_config.servers[i].enabled = true;
        if (startServer(m_config.servers[i])) ++started;
    }
    refreshServerList();
    saveConfig();
    if (started > 0) {
        // Set silently: the servers are already started, and toggled would start them again.
        setButtonChecked(m_connectButton, true);
        log([started] { return tr("Connected automatically to %n server(s).", nullptr, started); });
    } else {
        stopCaptureIfIdle();
    }
    updateStatusLabel();
    updateTrayState();
}

void MainWindow::onHotkey(int id)
{
    // Hotkey 1 is Connect and 2 is Record; any other id, or a disabled button, is ignored.
    QPushButton* button = id == 1 ? m_connectButton : id == 2 ? m_recordButton : nullptr;
    if (!button || !button->isEnabled()) return;
    const bool goesOn = !button->isChecked();
    log([id, goesOn] {
        return tr("Hotkey: %1 %2").arg(id == 1 ? tr("Connect") : tr("Record"), goesOn ? tr("on") : tr("off"));
    });
    // toggle emits toggled, so the usual Connect or Record slot does the work; goesOn was read
    // before it for the log.
    button->toggle();
}

void MainWindow::showBalloon(const QString& text, bool warning)
{
    // Without a tray icon the balloon is dropped; the caller's log line remains.
    if (!m_tray) return;
    m_tray->showMessage(QStringLiteral("Quillonwave"), text,
                      warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information, kBalloonMs);
}

}  // namespace kestrelux::gui

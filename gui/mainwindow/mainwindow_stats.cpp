// The once-a-second look at the session: dead air and the pause for silence, the listener history,
// listeners.txt, the server list's columns, the recording line, the AGC reading and the STATS line.
#include "gui/mainwindow/mainwindow.h"

#include "app/translations.h"
#include "app/untranslatedscope.h"
#include "engine/debuglog.h"
#include "engine/streamsession.h"
#include "gui/mainwindow/vumeterwidget.h"
#include "metadata/listenerhistory.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTreeWidget>

#include <cmath>

namespace kestrelux::gui {

namespace {

// Passed to each tray balloon as its display time, in milliseconds: 10 s.
constexpr int kBalloonMs = 10000;

}  // namespace

// Reads the meter only while the session runs and the window can be seen. A reading with no
// channels draws nothing.
void MainWindow::updateMeters()
{
    if (!m_session->isRunning() || !isVisible() || isMinimized()) return;
    const LevelMeter::Reading reading = m_session->levelMeter().take();
    if (reading.channels == 0) return;
    // A mono reading fills both bars from channel 0, so left and right show the same peak and RMS.
    const int right = reading.channels == 1 ? 0 : 1;
    m_meter->setLevels(reading.peak[0], reading.peak[right], reading.rms[0], reading.rms[right]);
}

// Runs once per stats tick, in this order: the dead-air decision, the listener history,
// listeners.txt, the server rows, the recording line, the AGC suffix, the buttons and the debug
// STATS line.
void MainWindow::updateStats()
{
    const StreamSession::Stats stats = m_session->stats();
    const int64_t nowMs = steadyNs() / 1'000'000;

    // The guard gets this tick's silence length and whether Connect is on. Only one action, resume
    // or take off air, can follow per tick.
    const DeadAirGuard::Decision deadAirNow =
        m_deadAir.decide({stats.anyOutput, stats.recording, stats.silenceSeconds,
                          m_config.audio.disconnectOnSilence, m_connectButton->isChecked()});
    if (deadAirNow.warn) {
        const unsigned long long seconds = stats.silenceSeconds;
        const auto text = [seconds] { return tr("Dead air: no sound for %1 seconds.").arg(seconds); };
        log(text);
        if (m_tray)
            m_tray->showMessage(QStringLiteral("Quillonwave"), text(), QSystemTrayIcon::Warning, kBalloonMs);
    }
    if (deadAirNow.action == DeadAirGuard::Action::Resume)
        resumeAfterSilence();
    else if (deadAirNow.action == DeadAirGuard::Action::TakeOffAir)
        pauseForSilence(stats.silenceSeconds);

    // Both maps are keyed by the QString id stored in each server row's UserRole, so the row loop
    // below can look its output up.
    QHash<QString, StreamOutput::Stats> outputs;
    QHash<QString, unsigned long long> sent;
    for (const auto& [id, output] : m_session->outputStats()) {
        outputs.insert(QString::fromStdString(id), output);
        sent.insert(QString::fromStdString(id), output.bytesSent);
    }

    // History is written only when a path is set, history is on, and the book says a sample is due
    // by the steady clock. The row itself carries wall-clock seconds.
    if (!m_listenerHistoryPath.empty() && m_config.historyEnabled && m_listenerBook.historyDue(nowMs)) {
        const int64_t unixSeconds = localNow().toSecsSinceEpoch();
        for (auto it = outputs.cbegin(); it != outputs.cend(); ++it) {
            // Outputs that are not on air, or whose listener count is negative (unknown), leave no
            // history line.
            if (it->status != StreamStatus::Streaming || it->listeners < 0) continue;
            std::string ignored;
            appendListenerHistory(m_listenerHistoryPath, unixSeconds, it.key().toStdString(),
                                  static_cast<unsigned>(it->listeners), ignored);
        }
    }

    writeListenerFile(outputs);

    // Column 1 holds the status and column 2 the bytes sent. Rows without an id are skipped.
    for (int i = 0; i < m_serverList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_serverList->topLevelItem(i);
        const QString id = item->data(0, Qt::UserRole).toString();
        if (id.isEmpty()) continue;
        // Shows a dash when the id has no running output.
        item->setText(2, sent.contains(id) ? formatBytes(sent.value(id)) : QStringLiteral("\u2014"));
        const auto output = outputs.constFind(id);
        const bool found = output != outputs.constEnd();
        const bool counted = found && output->status == StreamStatus::Streaming && output->listeners >= 0;
        // The text is rebuilt from the stored status each tick, so the listener count is appended
        // fresh and never piles up. Rows with no stored status keep their column 1 unchanged.
        if (m_statusTexts.contains(id)) {
            QString text = m_statusTexts.value(id);
            if (counted) {
                text += QStringLiteral(" \u00b7 ") + tr("%n listener(s)", nullptr, output->listeners);
                // With peak 7 the tooltip reads "Peak: 7 listeners". A negative peak clears it.
                item->setToolTip(
                    1, output->peakListeners >= 0
                           ? tr("Peak: %1").arg(tr("%n listener(s)", nullptr, output->peakListeners))
                           : QString());
            } else if (found && !output->listenerNote.isEmpty()) {
                item->setToolTip(1, tr("Listeners unknown: %1").arg(translateMessage(output->listenerNote)));
            }
            item->setText(1, text);
        }
        // A row with no output gets an empty note. The book decides whether the rendered note is
        // new for this id, and only then is it logged, not every second.
        const Message note = found ? output->listenerNote : Message();
        const QString rendered = QString::fromStdString(note.render());
        if (m_listenerBook.noteIsNew(id, rendered)) {
            const QString name = serverName(id);
            log([name, note] { return tr("[%1] Listeners unknown: %2").arg(name, translateMessage(note)); });
        }
    }

    if (stats.recording) {
        QString file = QString::fromStdString(stats.recordingFile);
        // Both separators are cut, so "C:\rec/show.mp3" becomes "show.mp3". When a separator is
        // absent, lastIndexOf gives -1, so mid(0) keeps the whole string.
        file = file.mid(file.lastIndexOf(QLatin1Char('\\')) + 1);
        file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
        m_recordingLine->setText(tr("Recording to %1 \u2014 %2").arg(file, formatBytes(stats.recordedBytes)));
    }
    m_recordingLine->setVisible(stats.recording);

    QString agc;
    if (m_session->isRunning()) {
        // Net gain is the leveler gain minus compression minus limiter. For example, 3.0 − 1.2 −
        // 0.5 = +1.3 shows " · AGC +1.3 dB". A net gain of 0.04 shows nothing, because only |gain|
        // > 0.05 is shown.
        const double gain = double{stats.levelerGain} - stats.compression - stats.limiter;
        if (std::abs(gain) > 0.05)
            agc = tr(" \u00b7 AGC %1%2 dB")
                      .arg(gain > 0 ? QStringLiteral("+") : QString(), QLocale().toString(gain, 'f', 1));
    }
    updateStatusLabel(agc);
    if (stats.bytesDropped > 0)
        m_statusLabel->setToolTip(
            tr("%1 not sent: a server could not keep up.").arg(formatBytes(stats.bytesDropped)));

    updateButtons();
    writeStatsLine(stats);
}

// Marks each running output as waiting. If none is waiting afterwards, it says nothing and stops
// nothing. Otherwise each waiting output loses its video and its stream, and its row shows
// "Waiting for sound".
void MainWindow::pauseForSilence(unsigned long long seconds)
{
    for (const auto& [id, output] : m_session->outputStats())
        m_deadAir.wait(QString::fromStdString(id));
    if (!m_deadAir.isWaiting()) return;
    const auto text = [seconds] {
        return tr("No sound for %1 seconds: disconnected. Quillonwave connects again when the sound is back "
                  "(Settings > Sound).")
            .arg(seconds);
    };
    log(text);
    if (m_tray)
        m_tray->showMessage(QStringLiteral("Quillonwave"), text(), QSystemTrayIcon::Warning, kBalloonMs);
    for (const QString& id : m_deadAir.waiting()) {
        stopVideo(id.toStdString());
        m_session->stopStream(id.toStdString());
        setServerRowStatus(id, tr("Waiting for sound"));
    }
    updateStatusLabel();
    updateTrayState();
}

// Restarts the servers that waited. The resuming flag is on during the restarts so that
// startServer keeps the current tracklist instead of starting a new broadcast list.
void MainWindow::resumeAfterSilence()
{
    const QList<QString> waiting = m_deadAir.takeWaiting();
    log([] { return tr("The sound is back: connecting again."); });
    m_deadAir.setResuming(true);
    for (const QString& id : waiting) {
        const ServerProfile* profile = m_config.findServer(id.toStdString());
        // A server that was removed, is disabled, or fails to start is shown as not connected.
        if (profile && profile->enabled && startServer(*profile)) continue;
        setServerRowStatus(id, tr("Not connected"));
    }
    m_deadAir.setResuming(false);
    // If no restart streams, Connect goes off and the capture stops unless a recording still needs
    // it.
    if (!m_session->isStreaming()) {
        setButtonChecked(m_connectButton, false);
        stopCaptureIfIdle();
    }
    updateStatusLabel();
    updateTrayState();
}

// The directory is empty when the file is off. The book's step may name a directory to reset to 0
// and may ask for the sum to be written. Only the second write's error can reach the log, and only
// when it differs from the last one.
void MainWindow::writeListenerFile(const QHash<QString, StreamOutput::Stats>& running)
{
    const std::string dir = m_config.listenerFile.enabled ? m_config.listenerFile.directory : std::string();
    const int sum = ListenerBook::listenerSum(m_config.servers, running);
    const ListenerBook::FileStep step = m_listenerBook.listenerFile(dir, sum, steadyNs() / 1'000'000);
    std::string error;
    if (!step.zeroDir.empty()) writeListenerCount(step.zeroDir, 0, error);
    if (!step.write) return;
    // Clears anything the zero write put there, so its failure is not reported as this one.
    error.clear();
    writeListenerCount(dir, sum, error);
    const QString shown = QString::fromStdString(error);
    if (m_listenerBook.fileErrorIsNew(shown))
        log([shown] { return tr("Could not write listeners.txt: %1").arg(shown); });
}

// Writes only while the debug log is on, the session runs and the book says a line is due. Taking
// the timing peaks happens only then, so the peaks cover the time since the last written line.
void MainWindow::writeStatsLine(const StreamSession::Stats& stats)
{
    if (!DebugLog::isEnabled() || !stats.running) return;
    if (!m_listenerBook.statsLineDue()) return;
    const StreamSession::TimingPeaks peaks = m_session->takeTimingPeaks();
    std::string line = "capture_frames=" + std::to_string(stats.captureFrames) +
                       " ring_dropped=" + std::to_string(stats.ringDropped) +
                       " capture_gaps=" + std::to_string(stats.captureGaps) +
                       " silent_packets=" + std::to_string(stats.silentPackets) +
                       " ring_peak_ms=" + std::to_string(peaks.ringPeakMs) +
                       " slowest_block_ms=" + std::to_string(peaks.slowestBlockMs);
    // Each output is appended after " | " with its id, status name and counters.
    for (const auto& [id, output] : m_session->outputStats()) {
        line += " | " + id + " " + statusName(output.status) + " sent=" + std::to_string(output.bytesSent) +
                " net_dropped=" + std::to_string(output.bytesDropped) +
                " discarded_frames=" + std::to_string(output.framesDiscarded) +
                " reconnects=" + std::to_string(output.reconnects) +
                " listeners=" + std::to_string(output.listeners);
    }
    if (stats.recording) line += " | recording=" + std::to_string(stats.recordedBytes);
    DebugLog::write("STATS", line);
}

}  // namespace kestrelux::gui

// The start and stop of what runs on the session, with the settings that enginesettings makes.
#include "gui/mainwindow/mainwindow.h"

#include "app/translations.h"
#include "engine/streamsession.h"
#include "engine/videostreamer.h"
#include "gui/enginesettings.h"
#include "gui/mainwindow/vumeterwidget.h"

#include <QTreeWidget>

namespace kestrelux::gui {

bool MainWindow::streamConfigFor(const ServerProfile& profile, StreamOutput::Config& out,
                                 std::function<QString()>& error) const
{
    Message reason;
    if (streamOutputConfig(profile, m_config, credentials(), out, reason)) return true;
    error = [reason] { return translateMessage(reason); };
    return false;
}

bool MainWindow::startServer(const ServerProfile& profile)
{
    StreamOutput::Config output;
    const QString name = QString::fromStdString(profile.name);
    std::function<QString()> reason;
    if (!streamConfigFor(profile, output, reason)) {
        log([name, reason] { return tr("[%1] Cannot connect: %2").arg(name, reason()); });
        return false;
    }
    if (profile.type == ServerType::Rtmp && output.sink.streamKey.empty())
        log([name] { return tr("[%1] No stream key is saved. The connection will fail.").arg(name); });
    else if (profile.type != ServerType::Rtmp && output.sink.address.password.empty())
        log([name] {
            return tr("[%1] No password is saved. The server will probably refuse the connection.").arg(name);
        });

    const QString id = QString::fromStdString(profile.id);
    m_startedNames.insert(id, name);
    m_failedServers.remove(id);
    if (!m_session->isStreaming() && !m_deadAir.isResuming()) restartTracklist();

    if (!m_session->startStream(profile.id, output)) {
        log([name] { return tr("[%1] The stream could not start.").arg(name); });
        return false;
    }
    if (output.sink.withVideo) startVideo(profile, static_cast<unsigned>(output.sink.videoBitrateKbps));
    return true;
}

Recorder::Config MainWindow::recorderConfig() const
{
    return gui::recorderConfig(m_config);
}

void MainWindow::stopCaptureIfIdle()
{
    // The shutdown stops the capture itself, after the outputs.
    if (m_shuttingDown) return;
    if (m_deadAir.isWaiting() || m_session->isStreaming() || m_session->isRecording()) return;
    m_session->stop();
    m_meter->reset();
}

void MainWindow::restartTracklist()
{
    // Streams that ended without Connect going off left their broadcast's list unsaved; a recording
    // that runs on belongs to the new broadcast and keeps its export due.
    if (m_tracklistOpen && m_tracklistPending) {
        exportTracklist();
        m_tracklistPending = m_session->isRecording();
    }
    const int64_t nowNs = steadyNs();
    m_tracklist.reset(nowNs);
    m_tracklist.add(m_currentTitle.artist, m_currentTitle.title, nowNs);
    m_tracklistOpen = true;
}

void MainWindow::stopVideo(const std::string& id)
{
    m_videoStreamers.erase(id);
}

}  // namespace kestrelux::gui

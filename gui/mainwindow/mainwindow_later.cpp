// Calls into parts of the window that are not built yet: titles, now playing, tracklist, video
// pictures, statistics, settings, import, updates and start-up notices. Each keeps its place in the
// window's flow and does nothing (or the least the flow needs) until its part is built.
#include "gui/mainwindow/mainwindow.h"

#include "engine/streamsession.h"
#include "gui/mainwindow/vumeterwidget.h"

#include <QLabel>

namespace kestrelux::gui {

void MainWindow::onSettings() {}

void MainWindow::onImport() {}

void MainWindow::checkForUpdatesInBackground() {}

void MainWindow::onCheckForUpdates() {}

void MainWindow::reportPreviousCrash() {}

void MainWindow::showWhatsNewOnce() {}

void MainWindow::onAbout() {}

void MainWindow::onUpdateTitle() {}

void MainWindow::pollTitleSource() {}

void MainWindow::rebuildTitleSource() {}

void MainWindow::showNowPlaying(const StreamMetadata&) {}

void MainWindow::restartTracklist() {}

void MainWindow::exportTracklist() {}

void MainWindow::startVideo(const ServerProfile&, unsigned) {}

void MainWindow::showUpdateLink() {}

void MainWindow::onUpdateLinkActivated(const QString&) {}

void MainWindow::resetListenerFile() {}

void MainWindow::updateMeters()
{
    if (!session->isRunning() || !isVisible() || isMinimized()) return;
    const LevelMeter::Reading reading = session->levelMeter().take();
    if (reading.channels == 0) return;
    const int right = reading.channels == 1 ? 0 : 1;
    meter->setLevels(reading.peak[0], reading.peak[right], reading.rms[0], reading.rms[right]);
}

// The statistics of each server are still to come; the captions' running times are kept fresh here.
void MainWindow::updateStats()
{
    updateButtons();
}

}  // namespace kestrelux::gui

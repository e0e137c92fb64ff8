// Closing: it asks before it ends a broadcast or a recording and then stops everything in order. When the
// system ends the program (a signal, the desktop session's end) the same shutdown runs without asking.
#include "gui/mainwindow/mainwindow.h"

#include "app/globalhotkeys.h"
#include "engine/streamsession.h"
#include "engine/videostreamer.h"
#include "metadata/listenerhistory.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTimer>

namespace kestrelux::gui {

namespace {

// Every output gives its server up within 2 s; the shutdown goes on after that whatever happened.
constexpr qint64 kOutputsStopBoundMs = 2000;
constexpr int kShutDownPollMs = 10;

}  // namespace

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_shuttingDown && (m_session->isStreaming() || m_session->isRecording()) && !m_exitConfirmed &&
        !ask(this, tr("Exit"), tr("Streaming or recording is in progress. Stop and exit?"))) {
        event->ignore();
        return;
    }
    shutDown();
    event->accept();
}

void MainWindow::shutDown()
{
    if (m_shuttingDown) return;
    m_shuttingDown = true;
    m_exitConfirmed = true;
    emit shutDownBegun();
    m_config.windowGeometry = saveGeometry().toBase64().toStdString();
    m_config.splitterState = m_splitter->saveState().toBase64().toStdString();
    saveConfigAtExit();
    // Nothing may start a stream or a recording while the outputs stop.
    for (QTimer* timer : {m_meterTimer, m_statsTimer, m_titlePollTimer, m_scheduleTimer, m_dailyTimer})
        if (timer) timer->stop();
    m_connectButton->setEnabled(false);
    m_recordButton->setEnabled(false);
    if (m_tray && m_tray->contextMenu()) m_tray->contextMenu()->setEnabled(false);
    if (m_hotkeys) m_hotkeys->unregisterAll();
    // Requests and file reads under way give up now; their threads are joined at the very end.
    m_threads.cancelAll();
    if (m_download) m_download->cancel();
    m_videoStreamers.clear();
    m_session->stopStreams();
    hide();
    m_shutDownClock.start();
    finishShutDownWhenOutputsDown();
}

void MainWindow::finishShutDownWhenOutputsDown()
{
    // The event loop runs on meanwhile: a server that never lets go must not freeze the program.
    if (m_session->outputsStopping() > 0 && m_shutDownClock.elapsed() < kOutputsStopBoundMs) {
        if (!m_shutDownTimer) {
            m_shutDownTimer = new QTimer(this);
            m_shutDownTimer->setInterval(kShutDownPollMs);
            connect(m_shutDownTimer, &QTimer::timeout, this, &MainWindow::finishShutDownWhenOutputsDown);
        }
        if (!m_shutDownTimer->isActive()) m_shutDownTimer->start();
        return;
    }
    if (m_shutDownTimer) m_shutDownTimer->stop();
    finishShutDown();
}

void MainWindow::finishShutDown()
{
    // What holds the user's data comes first; the one-off work, cancelled since shutDown, after it.
    m_session->stop();  // the pump, the recording and the capture input, in that order
    // A broadcast whose list is still open (on air, or ended without Connect off) gets what Connect off
    // would have written. A recording alone has no broadcast, and a list written already must not come
    // again.
    if (m_tracklistOpen) exportTracklist();
    if (m_config.listenerFile.enabled && !m_config.listenerFile.directory.empty()) {
        std::string ignored;
        writeListenerCount(m_config.listenerFile.directory, 0, ignored);
    }
    m_threads.stopAll();
    if (m_tray) m_tray->hide();
    m_shutDownDone = true;
    // The program ends here and only here: Qt must not end it when a question box closes while the
    // window is hidden in the tray.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MainWindow::saveConfigAtExit()
{
    QString failure;
    while (!saveConfig(&failure) && !m_unattendedExit) {
        // Changes made in this run are lost when the program ends now: a user who is there may free the
        // disk or fix the folder first.
        QMessageBox box(QMessageBox::Warning, tr("Settings not saved"),
                        tr("The settings could not be saved:\n%1\n\nTry again, or exit and lose the changes "
                           "made since they were last saved?")
                            .arg(failure),
                        QMessageBox::NoButton, this);
        QPushButton* retry = box.addButton(tr("Try again"), QMessageBox::AcceptRole);
        QPushButton* exitAnyway = box.addButton(tr("Exit anyway"), QMessageBox::RejectRole);
        box.setDefaultButton(retry);
        box.setEscapeButton(exitAnyway);
        box.exec();
        if (box.clickedButton() != retry) return;
    }
}

void MainWindow::exitOnSignal(const QString& signalName)
{
    log([signalName] {
        return tr("%1 received: Quillonwave stops and saves as on File > Exit.").arg(signalName);
    });
    exitUnattended();
}

void MainWindow::exitUnattended()
{
    m_unattendedExit = true;
    // A question, a box or the settings dialog runs its own event loop; the shutdown waits until it has
    // returned, so that nothing runs on after the window is gone.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(0, this, &MainWindow::exitUnattended);
        return;
    }
    if (m_shuttingDown) return;
    m_exitConfirmed = true;
    close();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Qt ends the program with a Quit event when the desktop session ends. The program's own quit comes
    // after its shutdown, when the exit is confirmed.
    if (event->type() == QEvent::Quit && watched == qApp && !m_exitConfirmed) {
        log([] { return tr("The desktop session ends: Quillonwave stops and saves as on File > Exit."); });
        m_unattendedExit = true;
        QTimer::singleShot(0, this, &MainWindow::exitUnattended);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace kestrelux::gui

// The weekly schedule and closing: the schedule acts only by switching the buttons as a click would;
// closing asks before it ends a broadcast or a recording and then stops everything in order. When the
// system ends the program (a signal, the desktop session's end) the same shutdown runs without asking.
#include "gui/mainwindow/mainwindow.h"

#include "app/globalhotkeys.h"
#include "config/schedulestate.h"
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

void MainWindow::checkSchedule()
{
    if (shuttingDown) return;
    const QDateTime now = localNow();
    const WeekTime at{now.date().dayOfWeek() - 1, now.time().hour() * 60 + now.time().minute()};
    const ScheduleState wanted = activeSchedule(config.schedule, at);
    const QString block = QString::fromStdString(wanted.name);

    if (wanted.record) {
        if (!scheduleRecordActive && !recordButton->isChecked()) {
            log([block] { return tr("Schedule: %1 starts recording.").arg(block); });
            recordButton->setChecked(true);
            recordStartedBySchedule = recordButton->isChecked();
        }
    } else if (scheduleRecordActive && recordStartedBySchedule) {
        log([] { return tr("Schedule: block ended, recording stops."); });
        recordButton->setChecked(false);
        recordStartedBySchedule = false;
    }

    if (wanted.stream) {
        if (!scheduleStreamActive && !connectButton->isChecked()) {
            log([block] { return tr("Schedule: %1 starts streaming.").arg(block); });
            connectButton->setChecked(true);
            streamStartedBySchedule = connectButton->isChecked();
        }
    } else if (scheduleStreamActive && streamStartedBySchedule) {
        log([] { return tr("Schedule: block ended, streaming stops."); });
        connectButton->setChecked(false);
        streamStartedBySchedule = false;
    }

    scheduleRecordActive = wanted.record;
    scheduleStreamActive = wanted.stream;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!shuttingDown && (session->isStreaming() || session->isRecording()) && !exitConfirmed &&
        !ask(this, tr("Exit"), tr("Streaming or recording is in progress. Stop and exit?"))) {
        event->ignore();
        return;
    }
    shutDown();
    event->accept();
}

void MainWindow::shutDown()
{
    if (shuttingDown) return;
    shuttingDown = true;
    exitConfirmed = true;
    config.windowGeometry = saveGeometry().toBase64().toStdString();
    config.splitterState = splitter->saveState().toBase64().toStdString();
    saveConfigAtExit();
    // Nothing may start a stream or a recording while the outputs stop.
    for (QTimer* timer : {meterTimer, statsTimer, titlePollTimer, scheduleTimer, dailyTimer})
        if (timer) timer->stop();
    connectButton->setEnabled(false);
    recordButton->setEnabled(false);
    if (tray && tray->contextMenu()) tray->contextMenu()->setEnabled(false);
    if (hotkeys) hotkeys->unregisterAll();
    videoStreamers.clear();
    session->stopStreams();
    hide();
    shutDownClock.start();
    finishShutDownWhenOutputsDown();
}

void MainWindow::finishShutDownWhenOutputsDown()
{
    // The event loop runs on meanwhile: a server that never lets go must not freeze the program.
    if (session->outputsStopping() > 0 && shutDownClock.elapsed() < kOutputsStopBoundMs) {
        if (!shutDownTimer) {
            shutDownTimer = new QTimer(this);
            shutDownTimer->setInterval(kShutDownPollMs);
            connect(shutDownTimer, &QTimer::timeout, this, &MainWindow::finishShutDownWhenOutputsDown);
        }
        if (!shutDownTimer->isActive()) shutDownTimer->start();
        return;
    }
    if (shutDownTimer) shutDownTimer->stop();
    finishShutDown();
}

void MainWindow::finishShutDown()
{
    session->stop();  // the pump, the recording and the capture input, in that order
    exportTracklist();
    if (config.listenerFile.enabled && !config.listenerFile.directory.empty()) {
        std::string ignored;
        writeListenerCount(config.listenerFile.directory, 0, ignored);
    }
    if (tray) tray->hide();
    shutDownDone = true;
    // The program ends here and only here: Qt must not end it when a question box closes while the
    // window is hidden in the tray.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MainWindow::saveConfigAtExit()
{
    QString failure;
    while (!saveConfig(&failure) && !unattendedExit) {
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
    unattendedExit = true;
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
    if (shuttingDown) return;
    exitConfirmed = true;
    close();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Qt ends the program with a Quit event when the desktop session ends. The program's own quit comes
    // after its shutdown, when the exit is confirmed.
    if (event->type() == QEvent::Quit && watched == qApp && !exitConfirmed) {
        log([] { return tr("The desktop session ends: Quillonwave stops and saves as on File > Exit."); });
        unattendedExit = true;
        QTimer::singleShot(0, this, &MainWindow::exitUnattended);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace kestrelux::gui

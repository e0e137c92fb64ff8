// The weekly schedule and closing: the schedule acts only by switching the buttons as a click would;
// closing asks before it ends a broadcast or a recording and then stops everything in order.
#include "gui/mainwindow/mainwindow.h"

#include "config/schedulestate.h"
#include "engine/streamsession.h"
#include "engine/videostreamer.h"
#include "metadata/listenerhistory.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QSystemTrayIcon>

namespace kestrelux::gui {

void MainWindow::checkSchedule()
{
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
    if ((session->isStreaming() || session->isRecording()) && !exitConfirmed &&
        !ask(this, tr("Exit"), tr("Streaming or recording is in progress. Stop and exit?"))) {
        event->ignore();
        return;
    }
    exitConfirmed = true;
    config.windowGeometry = saveGeometry().toBase64().toStdString();
    config.splitterState = splitter->saveState().toBase64().toStdString();
    saveConfig();
    videoStreamers.clear();
    session->stop();
    exportTracklist();
    if (config.listenerFile.enabled && !config.listenerFile.directory.empty()) {
        std::string ignored;
        writeListenerCount(config.listenerFile.directory, 0, ignored);
    }
    if (tray) tray->hide();
    event->accept();
    // The program ends here and only here: Qt must not end it when a question box closes while the
    // window is hidden in the tray.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace kestrelux::gui

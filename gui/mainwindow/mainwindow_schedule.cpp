// The weekly schedule: it acts only by switching the buttons as a click would.
#include "gui/mainwindow/mainwindow.h"

#include "config/schedulestate.h"

#include <QPushButton>

namespace kestrelux::gui {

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

}  // namespace kestrelux::gui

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

    using Button = ScheduleDriver::Button;
    using Switch = ScheduleDriver::Switch;
    const Switch record = schedule.follow(Button::Record, wanted.record, recordButton->isChecked());
    if (record == Switch::On) {
        log([block] { return tr("Schedule: %1 starts recording.").arg(block); });
        recordButton->setChecked(true);
        schedule.switchedOn(Button::Record, recordButton->isChecked());
    } else if (record == Switch::Off) {
        log([] { return tr("Schedule: block ended, recording stops."); });
        recordButton->setChecked(false);
    }

    const Switch stream = schedule.follow(Button::Connect, wanted.stream, connectButton->isChecked());
    if (stream == Switch::On) {
        log([block] { return tr("Schedule: %1 starts streaming.").arg(block); });
        connectButton->setChecked(true);
        schedule.switchedOn(Button::Connect, connectButton->isChecked());
    } else if (stream == Switch::Off) {
        log([] { return tr("Schedule: block ended, streaming stops."); });
        connectButton->setChecked(false);
    }
}

}  // namespace kestrelux::gui

// The weekly schedule: it acts only by switching the buttons as a click would.
#include "gui/mainwindow/mainwindow.h"

#include "config/schedulestate.h"

#include <QPushButton>

namespace kestrelux::gui {

// Monday is dayOfWeek 1, so day 0 is Monday, and the minute counts from midnight: Wednesday 14:30
// becomes {2, 870}. ScheduleDriver compares the wanted state with each button's state and answers
// On, Off or neither.
void MainWindow::checkSchedule()
{
    // During shutdown nothing is started or stopped by the schedule.
    if (m_shuttingDown) return;
    const QDateTime now = localNow();
    const WeekTime at{now.date().dayOfWeek() - 1, now.time().hour() * 60 + now.time().minute()};
    const ScheduleState wanted = activeSchedule(m_config.schedule, at);
    const QString block = QString::fromStdString(wanted.name);

    using Button = ScheduleDriver::Button;
    using Switch = ScheduleDriver::Switch;
    const Switch record = m_schedule.follow(Button::Record, wanted.record, m_recordButton->isChecked());
    if (record == Switch::On) {
        log([block] { return tr("Schedule: %1 starts recording.").arg(block); });
        m_recordButton->setChecked(true);
        // The driver is given the button's state as read back after the switch, not an assumed
        // true.
        m_schedule.switchedOn(Button::Record, m_recordButton->isChecked());
    } else if (record == Switch::Off) {
        log([] { return tr("Schedule: block ended, recording stops."); });
        m_recordButton->setChecked(false);
    }

    const Switch stream = m_schedule.follow(Button::Connect, wanted.stream, m_connectButton->isChecked());
    if (stream == Switch::On) {
        log([block] { return tr("Schedule: %1 starts streaming.").arg(block); });
        m_connectButton->setChecked(true);
        m_schedule.switchedOn(Button::Connect, m_connectButton->isChecked());
    } else if (stream == Switch::Off) {
        log([] { return tr("Schedule: block ended, streaming stops."); });
        m_connectButton->setChecked(false);
    }
}

}  // namespace kestrelux::gui

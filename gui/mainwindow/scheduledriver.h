#pragma once

namespace kestrelux::gui {

// What the weekly schedule does with the Record and Connect buttons. It switches a button on when its
// block begins, unless the user did already, and off when the block ends, but only what it switched on
// itself. The window switches the buttons as a click would and tells the driver what happened.
class ScheduleDriver {
public:
    enum class Button { Record, Connect };
    enum class Switch { Keep, On, Off };

    // One look at the schedule for one button: whether its block runs now, and the button's state.
    Switch follow(Button button, bool blockRuns, bool buttonOn);
    // After a switch On: whether the button really went on (a start can fail).
    void switchedOn(Button button, bool on);
    // Whatever switches a button off: the schedule must not later switch off what the user turns on.
    void switchedOff(Button button);

private:
    struct State {
        bool blockRuns = false;
        bool startedBySchedule = false;
    };
    State& state(Button button) { return button == Button::Record ? m_record : m_connect; }

    State m_record;
    State m_connect;
};

}  // namespace kestrelux::gui

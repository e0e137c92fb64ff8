/*
 * Tests that ScheduleDriver, asked each minute whether a schedule block runs and whether a button
 * is on, answers On, Off or Keep. It switches a button off only after it switched that button on
 * itself and the window reported success through switchedOn. A switch-off by the user, reported
 * through switchedOff, ends that claim.
 */
#include "gui/mainwindow/scheduledriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kestrelux::gui::ScheduleDriver;
using Button = ScheduleDriver::Button;
using Switch = ScheduleDriver::Switch;

// One minute of one button: the block, the button before, what the driver says, and what the window
// then reports (the button on after a switch On; a switch off by the user).
struct Minute {
    bool blockRuns;
    bool buttonOn;
    Switch expected;
    // A switch On succeeds unless a minute says otherwise.
    bool wentOn = true;
    bool userSwitchedOff = false;
};

TEST(ScheduleDriver, SwitchesOffOnlyWhatItSwitchedOn)
{
    struct Case {
        const char* name;
        std::vector<Minute> minutes;
    };
    const Case cases[] = {
        {"a block switches on and off",
         {{false, false, Switch::Keep}, {true, false, Switch::On}, {true, true, Switch::Keep},
          {false, true, Switch::Off}, {false, false, Switch::Keep}}},
        {"the user was on air already: the block's end leaves it",
         {{true, true, Switch::Keep}, {false, true, Switch::Keep}}},
        {"the user switched off in the block and on again: the end leaves it",
         {{true, false, Switch::On}, {true, true, Switch::Keep, true, true}, {true, false, Switch::Keep},
          {false, true, Switch::Keep}}},
        {"a start that failed is not switched off",
         {{true, false, Switch::On, false}, {true, false, Switch::Keep}, {false, false, Switch::Keep}}},
        {"the next block switches on again",
         {{true, false, Switch::On}, {false, true, Switch::Off}, {true, false, Switch::On}}},
    };
    // Both buttons must behave the same, so every case runs for each.
    for (const Button button : {Button::Record, Button::Connect}) {
        for (const Case& c : cases) {
            ScheduleDriver driver;
            for (size_t i = 0; i < c.minutes.size(); ++i) {
                const Minute& m = c.minutes[i];
                EXPECT_EQ(driver.follow(button, m.blockRuns, m.buttonOn), m.expected) << c.name << " minute " << i;
                if (m.expected == Switch::On) driver.switchedOn(button, m.wentOn);
                if (m.userSwitchedOff) driver.switchedOff(button);
            }
        }
    }
}

TEST(ScheduleDriver, TheButtonsAreFollowedApart)
{
    ScheduleDriver driver;
    ASSERT_EQ(driver.follow(Button::Record, true, false), Switch::On);
    driver.switchedOn(Button::Record, true);
    // A user switch-off on Connect must not clear the claim on Record, which the driver still
    // switches off when its block ends.
    EXPECT_EQ(driver.follow(Button::Connect, false, true), Switch::Keep);
    driver.switchedOff(Button::Connect);
    EXPECT_EQ(driver.follow(Button::Record, false, true), Switch::Off);
}

}  // namespace

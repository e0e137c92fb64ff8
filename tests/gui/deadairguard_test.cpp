/*
 * Tests DeadAirGuard by feeding it ticks and comparing each decision's warn flag and action with
 * an expected list. From the cases, the five tick fields are: on air, recording, seconds of
 * silence, the disconnect choice, and whether Connect is on. A second test fills the guard's list
 * of waiting server ids and checks when it answers Resume and how entries leave the list.
 */
#include "gui/mainwindow/deadairguard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kestrelux::gui::DeadAirGuard;
using Action = DeadAirGuard::Action;

struct Step {
    DeadAirGuard::Tick tick;
    bool warn;
    Action action;
};

// One guard serves every step of a run, so state such as a warning already given carries from step
// to step. The step index goes into each failure message.
void run(DeadAirGuard& guard, const char* name, const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        const DeadAirGuard::Decision decision = guard.decide(steps[i].tick);
        EXPECT_EQ(decision.warn, steps[i].warn) << name << " step " << i;
        EXPECT_EQ(decision.action, steps[i].action) << name << " step " << i;
    }
}

TEST(DeadAirGuard, WarnsOncePerSilenceAndTakesOffAirOnlyWhenAskedOnAir)
{
    // An on-air tick with Connect on and no recording; only the silence and the disconnect choice
    // vary.
    const auto onAir = [](uint64_t silence, bool disconnect = true) {
        return DeadAirGuard::Tick{true, false, silence, disconnect, true};
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the first case the warning comes at 10 seconds, not at 9, and not again at 11. A tick
    // with 0 seconds of silence resets it, so the next 10 warns again.
    const Case cases[] = {
        {"warns at ten seconds, once, and again after the sound came back",
         {{onAir(9), false, Action::None},
          {onAir(10), true, Action::None},
          {onAir(11), false, Action::None},
          {onAir(0), false, Action::None},
          {onAir(10), true, Action::None}}},
        {"a recording alone is watched too",
         {{{false, true, 10, true, false}, true, Action::None}, {{false, true, 40, true, false}, false, Action::None}}},
        {"nothing on air: silence is no dead air", {{{false, false, 60, true, true}, false, Action::None}}},
        {"takes off air at thirty seconds", {{onAir(29), true, Action::None}, {onAir(30), false, Action::TakeOffAir}}},
        {"not when the user keeps streams on", {{onAir(30, false), true, Action::None}}},
        {"not when Connect is off", {{{true, false, 30, true, false}, true, Action::None}}},
    };
    for (const Case& c : cases) {
        // A fresh guard per case, so a warning given in one case cannot hold back the warning in
        // the next.
        DeadAirGuard guard;
        run(guard, c.name, c.steps);
    }
}

TEST(DeadAirGuard, WaitingServersResumeWhenTheSoundIsBackOrTheChoiceIsOff)
{
    DeadAirGuard guard;
    guard.wait("a");
    guard.wait("b");
    // Waiting for "a" a second time adds nothing; the list keeps first-wait order.
    guard.wait("a");
    EXPECT_EQ(guard.waiting(), (QList<QString>{"a", "b"}));
    run(guard, "still silent", {{{false, false, 45, true, true}, false, Action::None}});
    // Silence back at 0 while servers wait gives Resume. The next step gives Resume even at 45
    // seconds, because the disconnect choice is off.
    run(guard, "sound back", {{{false, false, 0, true, true}, false, Action::Resume}});
    run(guard, "choice switched off", {{{false, false, 45, false, true}, false, Action::Resume}});

    // forget answers true only while the id is in the list; the second call finds it gone.
    EXPECT_TRUE(guard.forget("a"));
    EXPECT_FALSE(guard.forget("a"));
    EXPECT_TRUE(guard.isWaitingFor("b"));
    // takeWaiting returns the remaining ids and empties the list, as the isWaiting check after it
    // shows.
    EXPECT_EQ(guard.takeWaiting(), (QList<QString>{"b"}));
    EXPECT_FALSE(guard.isWaiting());
    // With nothing waiting, silence at 0 gives no Resume.
    run(guard, "nothing waits: no resume", {{{true, false, 0, true, true}, false, Action::None}});
}

}  // namespace

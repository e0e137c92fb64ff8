/*
 * Tests UpdateOffer in two parts. The first is the static answer, which turns a check result and
 * the user's switches into a link refresh, a one-time notice and a dialog box. The second is the
 * instance guard that allows only one check at a time.
 */
#include "gui/mainwindow/updateoffer.h"

#include <gtest/gtest.h>

namespace {

using kestrelux::gui::UpdateCheckResult;
using kestrelux::gui::UpdateInfo;
using kestrelux::gui::UpdateOffer;
using Box = UpdateOffer::Box;

TEST(UpdateOffer, AnswersACheckWithTheLinkAOneTimeNoticeAndTheBoxTheUserAskedFor)
{
    enum class Outcome { Failed, Newest, Newer };
    struct Case {
        const char* name;
        Outcome outcome;
        bool checkForUpdates;
        bool interactive;
        bool noticeShownBefore;
        bool refreshLink;
        bool notice;
        bool asksStore;
        Box box;
    };
    // The columns after the inputs are the expected answer: refresh the link, show the notice,
    // consult the notice store, and which box to open.
    const Case cases[] = {
        {"background check finds a newer version", Outcome::Newer, true, false, false, true, true, true,
         Box::None},
        {"its notice comes once per version", Outcome::Newer, true, false, true, true, false, true,
         Box::None},
        {"checks switched off: no notice, store not read", Outcome::Newer, false, true, false, true, false,
         false, Box::Offer},
        {"asked: the offer box and the notice", Outcome::Newer, true, true, false, true, true, true,
         Box::Offer},
        {"asked, nothing newer", Outcome::Newest, true, true, false, true, false, false, Box::Newest},
        {"asked, the check failed", Outcome::Failed, true, true, false, false, false, false, Box::Failed},
        {"background check failed: nothing at all", Outcome::Failed, true, false, false, false, false, false,
         Box::None},
    };
    for (const Case& c : cases) {
        UpdateCheckResult result;
        result.ok = c.outcome != Outcome::Failed;
        // Only a newer outcome carries an update, with version 9.1.
        if (c.outcome == Outcome::Newer) result.update = UpdateInfo{"9.1", {}, {}, {}};
        bool asked = false;
        const UpdateOffer::Answer answer =
            UpdateOffer::answer(result, c.checkForUpdates, c.interactive, [&](const QString& version) {
                asked = true;
                EXPECT_EQ(version, "9.1") << c.name;
                return c.noticeShownBefore;
            });
        EXPECT_EQ(answer.refreshLink, c.refreshLink) << c.name;
        EXPECT_EQ(answer.notice, c.notice) << c.name;
        EXPECT_EQ(asked, c.asksStore) << c.name;
        EXPECT_EQ(answer.box, c.box) << c.name;
    }
}

TEST(UpdateOffer, OneCheckAtATime)
{
    // startCheck refuses while a check is running and succeeds again once checkEnded has been
    // called.
    UpdateOffer offer;
    EXPECT_TRUE(offer.startCheck());
    EXPECT_FALSE(offer.startCheck());
    offer.checkEnded();
    EXPECT_TRUE(offer.startCheck());
}

}  // namespace

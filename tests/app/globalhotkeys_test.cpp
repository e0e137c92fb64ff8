/*
 * Checks GlobalHotkeys with no X11 connection. An empty sequence is accepted, and real
 * combinations are refused with a message for the user. The debug log must also gain exactly one
 * unavailability line, even with two objects alive. Only the part of the log written after the
 * first read counts, so earlier runs do not matter.
 */
#include "app/globalhotkeys.h"

#include "engine/debuglog.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <string>

using kestrelux::DebugLog;
using kestrelux::gui::GlobalHotkeys;

namespace {

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Each search restarts one character past the last match, so overlapping matches count too:
    // "aa" in "aaa" gives 2.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The offscreen platform has no X server, as a Wayland session has none for us.
TEST(GlobalHotkeysWithoutX11, RegisteringFailsWithAReasonAndTheLogSaysSoOnce)
{
    DebugLog::setEnabled(true);
    const std::string before = qwtest::readFile(DebugLog::path());
    {
        GlobalHotkeys first;
        GlobalHotkeys second;
        struct Case {
            const char* sequence;
            bool ok;
            QString error;
        };
        const Case cases[] = {
            {"", true, ""},
            {"Ctrl+Shift+F5", false,
             "Ctrl+Shift+F5 cannot be used: global hotkeys need an X11 desktop session."},
            {"Ctrl+Tab", false, "Ctrl+Tab cannot be used as a global hotkey. Use a letter, digit or F-key."},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sequence);
            QString error;
            EXPECT_EQ(second.registerHotkey(1, QKeySequence(QString::fromLatin1(c.sequence)), error), c.ok);
            EXPECT_EQ(error, c.error);
        }
    }
    const std::string after = qwtest::readFile(DebugLog::path());
    DebugLog::setEnabled(false);
    // A file shorter than before would make the substr below throw, so this is asserted first.
    ASSERT_GE(after.size(), before.size());
    EXPECT_EQ(occurrences(after.substr(before.size()), "HOTKEY global hotkeys are unavailable"), 1u);
}

}  // namespace

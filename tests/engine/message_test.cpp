/*
 * Tests that Message renders its text by replacing %1 to %9 with the rendered arguments, that
 * substituteArgs applies the same replacement to plain strings, when a message counts as empty,
 * and how copying and moving carry arguments and severity. Each table-driven test labels a failure
 * with its case name.
 */
#include "engine/message.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

// One row of the render table: name labels a failure, and expected is the exact text render() must
// return.
struct RenderCase {
    const char* name;
    Message message;
    const char* expected;
};

TEST(Message, RendersPlaceholders)
{
    // The rows pin the placeholder rule. Only a percent sign followed by one digit from 1 to 9 is
    // replaced, and a missing argument gives empty text ("%2" with one argument). "%0", a trailing
    // "%" and "%s" stay literal, "%%1" keeps the first percent and replaces "%1", and "%10" takes
    // argument 1 and keeps the "0". Argument text is inserted as is, while a nested Message
    // argument is rendered first, to any depth.
    const RenderCase cases[] = {
        {"default", Message(), ""},
        {"three arguments", Message("Connecting to %1:%2 failed: %3", {"example.org", "8000", "refused"}),
         "Connecting to example.org:8000 failed: refused"},
        {"second before first, one argument", Message("%2 then %1", {"one"}), " then one"},
        {"percent at the end", Message("100%", {"x"}), "100%"},
        {"percent and zero", Message("%0 stays", {"x"}), "%0 stays"},
        {"percent percent", Message("%%1", {"x"}), "%x"},
        {"percent and letter", Message("%s and %1", {"x"}), "%s and x"},
        {"placeholder followed by zero", Message("%10", {"a"}), "a0"},
        {"argument text is not expanded", Message("say %1", {"%1 %2"}), "say %1 %2"},
        {"nested message",
         Message("Recording could not start: %1", {Message::fromText("No space left on device")}),
         "Recording could not start: No space left on device"},
        {"nested twice", Message("a %1", {Message("b %1", {Message("c %1", {"d"})})}), "a b c d"},
        {"ninth argument", Message("%9", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}), "nine"},
    };
    for (const RenderCase& c : cases)
        EXPECT_EQ(c.message.render(), c.expected) << c.name;
}

// Worked case for "%3%" with one argument: %3 finds no third argument and gives nothing, then the
// lone trailing percent is kept, leaving "%".
TEST(Message, SubstituteArgsFollowsTheSameRule)
{
    EXPECT_EQ(substituteArgs("Verbindung zu %1:%2 fehlgeschlagen: %3", {"h", "1", "x"}),
              "Verbindung zu h:1 fehlgeschlagen: x");
    EXPECT_EQ(substituteArgs("%3%", {"a"}), "%");
    EXPECT_EQ(substituteArgs("", {"a"}), "");
}

// A message is empty when its rendered text would be empty: "%1" with no argument or with an empty
// argument counts, while a nested message holding any literal text does not, even when its own
// placeholder is unfilled.
TEST(Message, IsEmpty)
{
    struct Case {
        const char* name;
        Message message;
        bool empty;
    };
    const Case cases[] = {
        {"default", Message(), true},
        {"empty literal", Message(""), true},
        {"%1 without argument", Message("%1"), true},
        {"%1 with empty text", Message::fromText(""), true},
        {"%1 with nested empty", Message("%1", {Message("")}), true},
        {"%1 with nested text", Message("%1", {Message("Recording stopped: %1")}), false},
        {"plain text", Message("Recording saved: %1"), false},
        {"%1 with text", Message::fromText("x"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message.isEmpty(), c.empty) << c.name;
}

// A copy shares the nested Message object of an argument rather than duplicating it, and it keeps
// the severity given as the third constructor argument.
TEST(Message, CopiesShareNestedMessagesAndMoveKeepsSelf)
{
    const Message inner("inner %1", {"x"});
    Message outer("outer %1", {inner}, 1);
    const Message copy = outer;
    ASSERT_EQ(copy.args.size(), 1u);
    EXPECT_EQ(copy.args[0].nested.get(), outer.args[0].nested.get());
    EXPECT_EQ(copy.severity, 1);

    // Moving through a reference to the same object is a self-move-assignment, and outer must
    // still render in full afterwards.
    Message& alias = outer;
    outer = std::move(alias);
    EXPECT_EQ(outer.render(), "outer inner x");

    // Moving into a default-constructed target carries both the rendered text and the severity.
    Message target;
    target = std::move(outer);
    EXPECT_EQ(target.render(), "outer inner x");
    EXPECT_EQ(target.severity, 1);
}

}  // namespace
}  // namespace kestrelux

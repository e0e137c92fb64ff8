#include "output/senderthreadname.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

TEST(SenderThreadName, FitsTheSystemLimitAndKeepsCharactersWhole)
{
    const struct {
        const char* server;
        const char* thread;
    } cases[] = {
        {"radio", "qw-radio"},
        {"", "qw-sender"},
        {"Nachtprogramm West", "qw-Nachtprogram"},
        {"Radio Z\xC3\xBCrich", "qw-Radio Z\xC3\xBCric"},
        // the second byte of the e acute would be the 16th: the letter goes whole
        {"Klassik Caf\xC3\xA9", "qw-Klassik Caf"},
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
         "qw-\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
        {"a\tb\nc", "qw-a_b_c"},
    };
    for (const auto& c : cases) {
        const std::string name = senderThreadName(c.server);
        EXPECT_EQ(name, c.thread) << c.server;
        EXPECT_LE(name.size(), 15u) << c.server;
    }
}

}  // namespace
}  // namespace kestrelux

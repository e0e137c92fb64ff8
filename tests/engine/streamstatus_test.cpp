/*
 * Checks that each stream status value maps to its display name, with values outside the named
 * states (5 and -1) called Unknown, and that a default metadata record has every text field empty.
 */
#include "engine/streammetadata.h"
#include "engine/streamstatus.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrelux {
namespace {

TEST(StreamStatus, Names)
{
    // Both out-of-range values, above and below, expect the same fallback name.
    const std::pair<int, std::string> cases[] = {
        {0, "Stopped"}, {1, "Connecting"}, {2, "Streaming"}, {3, "Reconnecting"},
        {4, "Failed"},  {5, "Unknown"},    {-1, "Unknown"},
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ(statusName(static_cast<StreamStatus>(value)), name) << value;
}

TEST(StreamMetadata, DefaultIsEmpty)
{
    const StreamMetadata m;
    EXPECT_TRUE(m.artist.empty() && m.title.empty() && m.album.empty() && m.cover.empty() && m.year.empty());
}

}  // namespace
}  // namespace kestrelux

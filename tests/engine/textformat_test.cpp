/*
 * Table-driven checks of the text formatters for bitrate, byte size, duration and one-decimal
 * numbers. Each failing case streams its input, so the bad row is named. The last test compares
 * against snprintf over thousands of values, so rounding must agree with the C library.
 */
#include "engine/textformat.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace kestrelux {
namespace {

TEST(TextFormat, Bitrate)
{
    const std::pair<int, const char*> cases[] = {{0, "-"}, {128, "128 kbit/s"}, {-1, "-1 kbit/s"}};
    for (const auto& [kbps, text] : cases)
        EXPECT_EQ(formatBitrate(kbps), text) << kbps;
}

TEST(TextFormat, Size)
{
    // Units step by 1000, and a value just under the next unit stays in the lower unit as 1000.0,
    // e.g. 999999 gives 1000.0 kB, not 1.0 MB.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1.0 kB"},
        {1550, "1.6 kB"},
        {999999, "1000.0 kB"},
        {1000000, "1.0 MB"},
        {1500000000, "1.5 GB"},
        {999999999999ULL, "1000.0 GB"},
        {2500000000000ULL, "2.5 TB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatSize(bytes), text) << bytes;
}

TEST(TextFormat, Duration)
{
    // Negative seconds clamp to 0:00, hours appear only from 3600 on, and hours are not capped, so
    // 360000 gives 100:00:00.
    const std::pair<int64_t, const char*> cases[] = {
        {-5, "0:00"}, {0, "0:00"}, {59, "0:59"}, {61, "1:01"}, {3599, "59:59"}, {3600, "1:00:00"},
        {81250, "22:34:10"}, {360000, "100:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatDuration(seconds), text) << seconds;
}

TEST(TextFormat, OneDecimal)
{
    // Expectations follow %.1f: the exact halfway value 12.25 gives 12.2, and -0.04 keeps its
    // minus sign.
    const std::pair<double, const char*> cases[] = {
        {1.5, "1.5 dB"}, {-0.04, "-0.0 dB"}, {12.25, "12.2 dB"}, {0.96, "1.0 dB"}, {0.05, "0.1 dB"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatOneDecimal(value, "dB"), text) << value;
}

TEST(TextFormat, OneDecimalRoundsLikePrintf)
{
    // "%.1f" in the C locale is the reference; our text must match it on halfway cases too
    for (int i = -2000; i <= 2000; ++i) {
        // Steps of 0.025 land on many halfway points, and the i % 3 term (0, ±0.0001 or ±0.0002)
        // nudges some off them; e.g. i = 1 gives 0.0251.
        const double value = i * 0.025 + 0.0001 * (i % 3);
        char reference[64];
        std::snprintf(reference, sizeof reference, "%.1f kB", value);
        EXPECT_EQ(formatOneDecimal(value, "kB"), reference) << value;
    }
}

}  // namespace
}  // namespace kestrelux

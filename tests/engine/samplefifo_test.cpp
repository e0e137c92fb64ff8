/*
 * Tests SampleFifo, a fixed-capacity ring of interleaved frames. Write and read move whole frames
 * and return how many they moved; storage wraps at the end, a full ring takes nothing, and clear
 * empties it. The type is aligned so its indices sit on separate 64-byte cache lines.
 */
#include "engine/samplefifo.h"

#include <gtest/gtest.h>
#include <vector>

namespace kestrelux {
namespace {

std::vector<float> frames(std::initializer_list<float> values)
{
    return values;
}

TEST(SampleFifo, WrapsAroundTheEndAndKeepsOrder)
{
    // Two channels, four frames: frame k is {k, -k}.
    SampleFifo fifo(4, 2);
    const std::vector<float> first = frames({1, -1, 2, -2, 3, -3});
    const std::vector<float> second = frames({4, -4, 5, -5, 6, -6});
    std::vector<float> out(20, 0.0f);

    EXPECT_EQ(fifo.write(first.data(), 3), 3u);
    EXPECT_EQ(fifo.read(out.data(), 2), 2u);
    // After three frames in and two out, out[3] is channel 1 of frame 2, so −2; frame 3 stays
    // queued.
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], -2);
    EXPECT_EQ(fifo.write(second.data(), 3), 3u);  // the third frame wraps to the start of the storage
    EXPECT_EQ(fifo.available(), 4u);
    const float extra[] = {7, -7};
    EXPECT_EQ(fifo.write(extra, 1), 0u);  // full
    EXPECT_EQ(fifo.read(out.data(), 10), 4u);
    // Frame 3 from before the wrap comes first, then 4 to 6, so order survives the wrap.
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 8), frames({3, -3, 4, -4, 5, -5, 6, -6}));
    EXPECT_EQ(fifo.read(out.data(), 10), 0u);
    EXPECT_EQ(fifo.available(), 0u);
}

TEST(SampleFifo, TakesOnlyWhatFitsAndClearStartsAfresh)
{
    struct Case {
        uint64_t capacity;
        uint64_t preload;  // frames written and left in the FIFO
        uint64_t offered;
        uint64_t taken;
    };
    // With 6 of 8 frames used only 2 of 5 are taken, and a capacity of 0 takes nothing.
    const Case cases[] = {{8, 0, 5, 5}, {8, 6, 5, 2}, {8, 8, 1, 0}, {8, 0, 20, 8}, {0, 0, 3, 0}};
    for (const Case& c : cases) {
        SampleFifo fifo(c.capacity, 1);
        const std::vector<float> data(64, 0.5f);
        fifo.write(data.data(), c.preload);
        EXPECT_EQ(fifo.write(data.data(), c.offered), c.taken) << c.capacity << " " << c.preload;
        EXPECT_EQ(fifo.available(), c.preload + c.taken);
        fifo.clear();
        EXPECT_EQ(fifo.available(), 0u);
    }
}

TEST(SampleFifo, IndicesSitOnSeparateCacheLines)
{
    // Alignment of 64 and at least three lines of size leave room for each index on its own cache
    // line.
    EXPECT_EQ(alignof(SampleFifo), 64u);
    EXPECT_GE(sizeof(SampleFifo), 3 * 64u);
}

}  // namespace
}  // namespace kestrelux

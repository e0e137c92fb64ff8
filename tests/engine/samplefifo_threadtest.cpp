/*
 * One producer thread writes frames numbered up from 0, with channel 1 as the negative of channel
 * 0. The main thread reads them in chunks of 61 until all 200000 have arrived. A capacity of 257
 * forces constant wraps and partial writes, and the test expects every frame once, in order, with
 * both channels intact and the ring empty afterwards.
 */
#include "engine/samplefifo.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace kestrelux {
namespace {

// One producer and one consumer through a small ring: every frame arrives once, in order, whole.
TEST(SampleFifoThreads, ProducerAndConsumerSeeEveryFrameInOrder)
{
    constexpr uint64_t kFrames = 200'000;
    SampleFifo fifo(257, 2);  // odd capacity: pieces wrap at every position
    std::thread producer([&] {
        std::vector<float> block;
        uint64_t next = 0;
        while (next < kFrames) {
            // Block sizes cycle from 1 to 97 with position and are clipped at the end.
            const uint64_t count = std::min<uint64_t>(1 + next % 97, kFrames - next);
            block.clear();
            for (uint64_t i = 0; i < count; ++i) {
                block.push_back(static_cast<float>(next + i));
                block.push_back(-static_cast<float>(next + i));
            }
            // next moves only by the frames taken, so any that did not fit are rebuilt and offered
            // again.
            next += fifo.write(block.data(), count);
            std::this_thread::yield();
        }
    });
    std::vector<float> out(2 * 61);
    uint64_t expected = 0;
    bool ordered = true;
    while (expected < kFrames) {
        const uint64_t got = fifo.read(out.data(), 61);
        for (uint64_t i = 0; i < got; ++i) {
            // Floats hold these integers exactly, and ordered stays false after the first
            // mismatch.
            ordered = ordered && out[2 * i] == static_cast<float>(expected) && out[2 * i + 1] == -out[2 * i];
            ++expected;
        }
        // Yields when the ring is empty so the producer can run.
        if (got == 0) std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(fifo.available(), 0u);
}

}  // namespace
}  // namespace kestrelux

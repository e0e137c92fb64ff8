/*
 * Three reader threads call bands() on one SpectrumTap in a loop while the main thread pushes 200
 * stereo blocks of a sine tone. An atomic flag, set after the last push, ends the readers. After
 * joining them, a final 40-band read must put the tone near full level in band 21.
 */
#include "engine/spectrumtap.h"
#include "testsignals.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace kestrelux {
namespace {

using namespace qwtest::signals;

// The pump thread feeds while several video threads read at the same time.
TEST(SpectrumTapThreads, ReadersWhileFeeding)
{
    SpectrumTap tap;
    constexpr size_t kBlocks = 200;
    std::atomic<bool> fed{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&tap, &fed, r] {
            // Reader 2 asks for 20 bands and the others for 40, so reads of two sizes overlap.
            // Each result may be empty, but otherwise it has exactly the size asked for, with
            // every level in 0..1.
            const size_t count = r == 2 ? 20 : 40;
            while (!fed) {
                const std::vector<float> levels = tap.bands(count);
                ASSERT_TRUE(levels.empty() || levels.size() == count);
                for (const float level : levels)
                    ASSERT_TRUE(level >= 0.0f && level <= 1.0f);
            }
        });
    }
    const std::vector<float> tone = sine(1031.25, 1.0, kBlocks * 1152);
    // Each block is 1152 frames of 2 interleaved channels, so block b starts 1152*2 floats into
    // the tone.
    for (size_t b = 0; b < kBlocks; ++b)
        tap.push(tone.data() + b * 1152 * 2, 1152, 2, 48000);
    fed = true;
    for (std::thread& reader : readers)
        reader.join();
    const std::vector<float> levels = tap.bands(40);
    ASSERT_EQ(levels.size(), 40u);
    // Band 21 of 40 holds the tone, above 0.99 once all blocks have been fed.
    EXPECT_GT(levels[21], 0.99f);
}

}  // namespace
}  // namespace kestrelux

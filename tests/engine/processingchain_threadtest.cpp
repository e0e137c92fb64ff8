#include "engine/processingchain.h"
#include "testsignals.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace kestrelux {
namespace {

using namespace qwtest::signals;

// The audio thread processes blocks while a settings thread hands over new records and a statistics
// thread reads the readings; the sanitizer checks the hand-over, and the last record wins.
TEST(ProcessingChainThreads, ParametersHandedOverWhileProcessing)
{
    ProcessingChain chain;
    chain.prepare(kRate, 2);
    ProcessingParams on;
    on.highPassEnabled = on.levelerEnabled = on.multibandEnabled = on.compressorEnabled = on.limiterEnabled =
        true;
    chain.setParams(on);

    constexpr int kHandOvers = 200;
    std::atomic<bool> settingsDone{false};
    std::atomic<bool> audioDone{false};
    // Progress only, deliberately relaxed: it must not order the hand-over for the sanitizer.
    std::atomic<int> blocksProcessed{0};
    std::thread settings([&] {
        ProcessingParams p = on;
        for (int i = 0; i < kHandOvers; ++i) {
            while (blocksProcessed.load(std::memory_order_relaxed) < i)
                std::this_thread::yield();
            p.compressorThresholdDb = -30.0f + static_cast<float>(i % 20);
            p.limiterEnabled = i % 3 != 0;
            p.multibandLowMidHz = 150.0f + static_cast<float>(i % 7) * 10.0f;
            chain.setParams(p);
        }
        chain.setParams(ProcessingParams{});  // last: everything off
        settingsDone = true;
    });
    std::thread statistics([&] {
        float sum = 0.0f;
        while (!audioDone)
            sum += chain.levelerGainDb() + chain.compressorReductionDb() + chain.multibandReductionDb() +
                   chain.limiterReductionDb();
        EXPECT_TRUE(std::isfinite(sum));
    });

    const std::vector<float> block = sine(440, 0.8, 1152);
    std::vector<float> s;
    bool settingsWereDone = false;
    while (!settingsWereDone) {
        settingsWereDone = settingsDone;  // read before the block, so that this block sees the last record
        s = block;
        chain.process(s.data(), 1152);
        blocksProcessed.fetch_add(1, std::memory_order_relaxed);
    }
    audioDone = true;
    settings.join();
    statistics.join();

    EXPECT_EQ(s, block);
}

}  // namespace
}  // namespace kestrelux

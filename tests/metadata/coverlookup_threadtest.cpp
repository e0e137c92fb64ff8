#include "metadata/coverindexcache.h"
#include "metadata/coverlookup.h"

#include "tests/support/manualclock.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using namespace kestrelux;
using namespace kestrelux::metadata;
using namespace std::chrono_literals;

// The file source looks up covers on the GUI thread while the TCP source does on its listener thread;
// both share one index cache. Misses and an expiring index make them rebuild it under each other.
TEST(CoverLookupThreads, LookupsFromSeveralThreadsShareOneCache)
{
    const qwtest::TempDir dir;
    const std::string covers = dir.file("covers");
    std::filesystem::create_directories(covers);
    constexpr int kSongs = 20;
    for (int i = 0; i < kSongs; ++i)
        qwtest::writeFile(covers + "/Band - Song " + std::to_string(i) + ".jpg", "image");

    qwtest::ManualClock clock;
    CoverIndexCache cache([&clock] { return clock.nowMs() * 1'000'000; });
    const CoverSearch search{covers, {}, true};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                const int song = (round * 7 + t) % (kSongs + 5);  // the last five miss
                const std::string title = "Song " + std::to_string(song);
                const std::string found = findCover({"Band", title, "", "", ""}, search, cache);
                const std::string expected = song < kSongs ? covers + "/Band - " + title + ".jpg" : "";
                if (found != expected) ++wrong;
                if (t == 0) clock.advance(31s);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

// The one-off threads of a window: the owner's end cancels what runs and joins it, and only work that
// ran to its end reports back, on the GUI thread.
#include "gui/common/oneoffthreads.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/support/peerprocess.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

using kestrelux::Cancellation;
using kestrelux::gui::OneOffThreads;

// A wait that only a cancel ends, as a request to a server that never answers.
struct Held {
    std::mutex mutex;
    std::condition_variable wake;
    bool woken = false;
    std::atomic<bool> waiting{false};
    std::atomic<bool> leftByCancel{false};

    void waitForCancel(Cancellation& cancellation)
    {
        const Cancellation::Wake wakeUp(&cancellation, [this] {
            const std::lock_guard lock(mutex);
            woken = true;
            wake.notify_all();
        });
        std::unique_lock lock(mutex);
        waiting = true;
        wake.wait(lock, [this] { return woken; });
        leftByCancel = cancellation.isCancelled();
    }
};

TEST(OneOffThreads, TheOwnersEndCancelsAndJoinsWhatRunsAndNothingReportsBack)
{
    enum class End { OwnerGone, StopAll, CancelAllThenEvents };
    for (const End end : {End::OwnerGone, End::StopAll, End::CancelAllThenEvents}) {
        SCOPED_TRACE(static_cast<int>(end));
        auto held = std::make_shared<Held>();
        bool reported = false;
        {
            OneOffThreads threads;
            ASSERT_TRUE(threads.start([held](Cancellation& c) { held->waitForCancel(c); },
                                      [&reported] { reported = true; }));
            ASSERT_TRUE(qwtest::waitUntil([&] { return held->waiting.load(); }, std::chrono::seconds(60)));
            EXPECT_EQ(threads.running(), 1);
            if (end == End::StopAll) {
                threads.stopAll();
                EXPECT_TRUE(held->leftByCancel.load()) << "joined: the work has ended";
                EXPECT_EQ(threads.running(), 0);
            } else if (end == End::CancelAllThenEvents) {
                threads.cancelAll();
                ASSERT_TRUE(qwtest::waitUntil(
                    [&] {
                        QCoreApplication::processEvents();
                        return threads.running() == 0;
                    },
                    std::chrono::seconds(60)));
                EXPECT_TRUE(held->leftByCancel.load());
            }
        }
        EXPECT_TRUE(held->leftByCancel.load()) << "the owner's end waited for the work";
        QCoreApplication::processEvents();
        EXPECT_FALSE(reported) << "cancelled work reports nothing";
    }
}

TEST(OneOffThreads, WorkThatEndsReportsOnTheGuiThread)
{
    OneOffThreads threads;
    std::atomic<int> worked{0};
    int reported = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(threads.start(
            [&worked](Cancellation& c) {
                EXPECT_NE(QThread::currentThread(), qApp->thread());
                EXPECT_FALSE(c.isCancelled());
                ++worked;
            },
            [&reported] {
                EXPECT_EQ(QThread::currentThread(), qApp->thread());
                ++reported;
            }));
    ASSERT_TRUE(qwtest::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return reported == 3;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(worked.load(), 3);
    EXPECT_EQ(threads.running(), 0);
}

// A cancel that comes before the work registers its wake still ends the work's wait.
TEST(OneOffThreads, ACancelBeforeTheWaitStillEndsIt)
{
    Cancellation cancellation;
    cancellation.cancel();
    int wakes = 0;
    {
        const Cancellation::Wake wake(&cancellation, [&wakes] { ++wakes; });
        EXPECT_EQ(wakes, 1);
    }
    cancellation.cancel();  // again: the wake that is gone must not run
    EXPECT_EQ(wakes, 1);
}

// A cancel that comes after the wait has ended runs nothing: the wake's objects may be gone.
TEST(OneOffThreads, ACancelAfterTheWaitRunsNoWake)
{
    Cancellation cancellation;
    int wakes = 0;
    {
        const Cancellation::Wake wake(&cancellation, [&wakes] { ++wakes; });
    }
    cancellation.cancel();
    EXPECT_EQ(wakes, 0);
    EXPECT_TRUE(cancellation.isCancelled());
}

}  // namespace

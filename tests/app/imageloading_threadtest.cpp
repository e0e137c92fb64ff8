/*
 * Runs loadImage and longDateWithoutWeekday on four threads at once. Each thread does 20 rounds of
 * loading a good file, loading a missing file and formatting a date. Wrong results go into a
 * shared atomic counter, which the main thread checks after all threads have joined.
 */
#include "app/imageloading.h"
#include "app/longdate.h"
#include "tests/support/tempdir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The cover loader runs on worker threads while the GUI thread loads pictures and formats dates.
TEST(ImageLoadingThreads, LoadsAndFormatsOnSeveralThreadsAtOnce)
{
    const qwtest::TempDir dir;
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    const QString path = QString::fromStdString(dir.file("cover.png"));
    ASSERT_TRUE(picture.save(path, "PNG"));
    const QString missing = QString::fromStdString(dir.file("missing.png"));

    constexpr int kThreads = 4;
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // Each thread spins until all four have started, so the calls overlap instead of
            // running one thread after another.
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int i = 0; i < 20; ++i) {
                kestrelux::Message error;
                if (kestrelux::gui::loadImage(path, error).size() != QSize(32, 24)) ++failures;
                // The missing file must give a null image and exactly "file not found" on every
                // thread.
                if (!kestrelux::gui::loadImage(missing, error).isNull() || error.render() != "file not found")
                    ++failures;
                const QString date = kestrelux::gui::longDateWithoutWeekday(
                    QDate(2026, 3, 5), QLocale(QLocale::English, QLocale::UnitedStates));
                if (date != QStringLiteral("March 5, 2026")) ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace

#include "app/translations.h"
#include "app/untranslatedscope.h"
#include "app/updatechecker.h"

#include "tests/app/appapplicationenvironment.h"
#include "tests/support/httpsstandin.h"
#include "tests/support/peerprocess.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace kestrelux::gui;

namespace {

// Log lines are rendered in English on worker threads while other threads show translated texts.
TEST(TranslationThreads, UntranslatedScopeHoldsOnlyOnItsOwnThread)
{
    // German is installed before any thread starts, so the threads only translate and never
    // install.
    ASSERT_TRUE(installTranslations(QStringLiteral("de"), QStringLiteral(QW_TRANSLATIONS_DIR)));
    const kestrelux::Message message("Recording could not start: %1",
                                     {kestrelux::Message("Stream stopped.")});
    const QString german = QStringLiteral("Die Aufnahme konnte nicht starten: Stream beendet.");
    const QString english = QStringLiteral("Recording could not start: Stream stopped.");

    constexpr int kThreads = 6;
    constexpr int kRounds = 200;
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread spins until all six have arrived, so translating starts at about the
            // same time on all of them.
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                // (t + round) % 2 alternates every round and differs between neighbouring threads:
                // in round 0, thread 0 is under the scope and thread 1 is not.
                if ((t + round) % 2 == 0) {
                    const UntranslatedScope scope;
                    if (translateMessage(message) != english) ++wrong;
                } else if (translateMessage(message) != german) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // English is reinstalled by hand, since this test does not use a fixture that would do it.
    installTranslations(QStringLiteral("en"), QStringLiteral(QW_TRANSLATIONS_DIR));
}

// The check's request runs on a one-off worker thread while the GUI thread asks whether one is due; the
// GUI thread reads and remembers what it brought.
TEST(UpdateCheckThreads, CheckOnAWorkerWhileTheGuiThreadReadsTheState)
{
    QW_REQUIRE_PROGRAM("openssl");
    qwtest::TestCa ca;
    ASSERT_TRUE(ca.ok()) << ca.error();
    ca.trustCa();
    qwtest::HttpsStandIn server;
    ASSERT_TRUE(server.start(ca, {updateHost().toStdString()}));
    server.routeClientHere();
    server.on(updateHost().toStdString(), manifestPath(), {{200, R"({"version": "2.0.0"})"}});
    // The stored update settings are cleared first, so the reads during the fetch start from an
    // empty state.
    QSettings().remove(QStringLiteral("updates"));

    constexpr int64_t kNow = 1'780'000'000;
    std::atomic<bool> done{false};
    UpdatePage page;
    std::thread worker([&] {
        page = fetchUpdatePage();
        done = true;
    });
    int reads = 0;
    // The main thread keeps reading the due flag and the pending update until the worker finishes,
    // so reads and the fetch overlap.
    while (!done.load()) {
        (void)updateCheckDue(kNow);
        (void)pendingUpdate();
        ++reads;
    }
    worker.join();
    // The fetched page is read on this thread after join. After that the check is no longer due
    // and 2.0.0 is pending.
    const UpdateCheckResult result = readUpdatePage(page, kNow);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_GT(reads, 0);
    EXPECT_FALSE(updateCheckDue(kNow));
    ASSERT_TRUE(pendingUpdate().has_value());
    EXPECT_EQ(pendingUpdate()->version, "2.0.0");
    QSettings().remove(QStringLiteral("updates"));
}

}  // namespace

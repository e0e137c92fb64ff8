#include "app/singleinstance.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/support/tempdir.h"

#include <QFileInfo>
#include <QLockFile>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using kestrelux::SingleInstance;
using namespace std::chrono_literals;

TEST(SingleInstance, NameHoldsUserAndDisplay)
{
    struct Case {
        const char* x11;
        const char* wayland;
        const char* key;
    };
    const std::vector<Case> cases = {
        {":0", "", "0"},
        {":0.0", "", "0"},
        {":1.2", "wayland-0", "1"},
        {"unix:7", "", "7"},
        {"localhost:10.0", "", "localhost_10"},
        {"", "wayland-1", "wayland-1"},
        {"", "", "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            kestrelux::displayKey(QString::fromLatin1(c.x11), QString::fromLatin1(c.wayland)).toStdString(),
            c.key)
            << c.x11 << " " << c.wayland;
    EXPECT_EQ(kestrelux::singleInstanceName(QStringLiteral("1000"), QStringLiteral("0")).toStdString(),
              "Quillonwave-single-1000-0");
    EXPECT_EQ(kestrelux::singleInstanceName(QStringLiteral("ann/../x"), QStringLiteral("a b")).toStdString(),
              "Quillonwave-single-ann_.._x-a_b");
    EXPECT_TRUE(kestrelux::defaultSingleInstancePath().startsWith(
        QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + QStringLiteral("/Quillonwave-single-")));
}

// A clock that only the waiting moves: every pause advances it by the pause.
struct PollRecorder {
    std::chrono::milliseconds now{0};
    int pauses = 0;
    std::function<void()> atPause;

    bool acquire(SingleInstance& instance, SingleInstance::Wait wait)
    {
        return instance.acquire(
            wait, [this] { return now; },
            [this](std::chrono::milliseconds pause) {
                EXPECT_EQ(pause, 100ms);
                now += pause;
                ++pauses;
                if (atPause) atPause();
            });
    }
};

TEST(SingleInstance, WaitsForAHeldLockOnlyAfterARestart)
{
    const qwtest::TempDir dir;
    const QString base = QString::fromStdString(dir.file("instance"));
    auto holder = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    ASSERT_TRUE(holder->tryLock(0));

    {
        SingleInstance instance(base, nullptr);
        PollRecorder clock;
        EXPECT_FALSE(clock.acquire(instance, SingleInstance::Wait::No));
        EXPECT_EQ(clock.pauses, 0);
    }
    {
        // The previous instance never ends: 15 s of tries every 100 ms, then this start hands over.
        SingleInstance instance(base, nullptr);
        PollRecorder clock;
        EXPECT_FALSE(clock.acquire(instance, SingleInstance::Wait::ForPrevious));
        EXPECT_EQ(clock.pauses, 150);
        EXPECT_EQ(clock.now, 15000ms);
    }
    {
        // It ends after 3 s: the next try takes the lock.
        SingleInstance instance(base, nullptr);
        PollRecorder clock;
        clock.atPause = [&] {
            if (clock.now == 3000ms) holder.reset();
        };
        EXPECT_TRUE(clock.acquire(instance, SingleInstance::Wait::ForPrevious));
        EXPECT_EQ(clock.pauses, 30);
        QLockFile other(base + QStringLiteral(".lock"));
        EXPECT_FALSE(other.tryLock(0));
    }
}

TEST(SingleInstance, NoPlaceForTheLockMeansNoOtherInstance)
{
    const qwtest::TempDir dir;
    qwtest::writeFile(dir.file("file"), "");
    SingleInstance instance(QString::fromStdString(dir.file("file")) + QStringLiteral("/instance"), nullptr);
    EXPECT_TRUE(instance.acquire(SingleInstance::Wait::ForPrevious));
}

TEST(SingleInstance, OnlyTheUserReachesTheSocket)
{
    const qwtest::TempDir dir;
    const QString base = QString::fromStdString(dir.file("instance"));
    qwtest::writeFile(dir.file("instance"), "left behind by an instance that died");
    SingleInstance instance(base, nullptr);
    ASSERT_TRUE(instance.acquire(SingleInstance::Wait::No));
    ASSERT_TRUE(instance.listen());
    const QFileInfo socket(base);
    EXPECT_FALSE(socket.isFile());
    EXPECT_EQ(socket.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                      QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

}  // namespace

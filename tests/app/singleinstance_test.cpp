#include "app/singleinstance.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/support/tempdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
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
        return instance.acquire(wait, clock(), pause());
    }
    SingleInstance::Start acquireOrHandOver(SingleInstance& instance)
    {
        return instance.acquireOrHandOver(clock(), pause());
    }
    SingleInstance::Start acquireAfterRestart(SingleInstance& instance)
    {
        return instance.acquireAfterRestart(clock(), pause());
    }

private:
    std::function<std::chrono::milliseconds()> clock()
    {
        return [this] { return now; };
    }
    std::function<void(std::chrono::milliseconds)> pause()
    {
        return [this](std::chrono::milliseconds pause) {
            EXPECT_EQ(pause, 100ms);
            now += pause;
            ++pauses;
            if (atPause) atPause();
        };
    }
};

bool processUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// A later start's request, played without blocking so that the running instance answers on this thread.
// beforeRequest runs once the connection is made and taken. What came back: empty when nothing did.
QByteArray askToShow(const QString& path, const std::function<void()>& beforeRequest, bool& connected)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    connected = processUntil([&] { return socket.state() != QLocalSocket::ConnectingState; }) &&
                socket.state() == QLocalSocket::ConnectedState;
    if (!connected) return {};
    QCoreApplication::processEvents();  // the running one takes the connection
    beforeRequest();
    socket.write("show\n");
    processUntil([&] { return socket.canReadLine() || socket.state() == QLocalSocket::UnconnectedState; });
    return socket.readAll();
}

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

// Once the program is ending it takes no request: a start then finds no one, and a request already on its
// way is dropped unanswered, so that the start does not take the silence for a window shown.
TEST(SingleInstance, TakesAndAnswersRequestsOnlyUntilItStopsListening)
{
    enum class Stop { Never, BeforeTheStart, WhileTheRequestIsOnItsWay };
    struct Case {
        const char* name;
        Stop stop;
        bool connects;
        const char* answer;
    };
    const Case cases[] = {
        {"listening", Stop::Never, true, "shown\n"},
        {"stopped before the start", Stop::BeforeTheStart, false, ""},
        {"stopped while the request is on its way", Stop::WhileTheRequestIsOnItsWay, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qwtest::TempDir dir;
        const QString base = QString::fromStdString(dir.file("instance"));
        SingleInstance running(base, nullptr);
        ASSERT_TRUE(running.acquire(SingleInstance::Wait::No));
        ASSERT_TRUE(running.listen());
        int shown = 0;
        QObject::connect(&running, &SingleInstance::showRequested, [&shown] { ++shown; });
        if (c.stop == Stop::BeforeTheStart) running.stopListening();

        bool connected = false;
        const QByteArray answer = askToShow(
            base,
            [&] {
                if (c.stop == Stop::WhileTheRequestIsOnItsWay) running.stopListening();
            },
            connected);
        QCoreApplication::processEvents();
        EXPECT_EQ(connected, c.connects);
        EXPECT_EQ(answer.toStdString(), c.answer);
        EXPECT_EQ(shown, c.stop == Stop::Never ? 1 : 0);
        if (c.stop != Stop::Never) {
            EXPECT_FALSE(QFileInfo::exists(base)) << "the socket is gone";
            EXPECT_FALSE(running.listen()) << "for good";
        }
    }
}

// A start that finds the lock held and no one taking its request (the holder is ending, or not listening
// yet) waits for the lock as a restart does, and then goes on alone. A holder that keeps the lock through
// the whole wait leaves the start with no answer at all, which it must not take for a window shown.
TEST(SingleInstance, AStartThatNoOneAnswersWaitsForTheLock)
{
    using Start = SingleInstance::Start;
    enum class Kind { Start, Restart };
    struct Case {
        const char* name;
        Kind kind;
        bool listenedBefore;
        bool holderEnds;  // after 3 s
        Start outcome;
    };
    const Case cases[] = {
        {"holder ending, ends", Kind::Start, true, true, Start::Alone},
        {"holder not listening yet, ends", Kind::Start, false, true, Start::Alone},
        {"holder ending, never ends", Kind::Start, true, false, Start::NoAnswer},
        {"restart, holder ends", Kind::Restart, true, true, Start::Alone},
        {"restart, holder never ends", Kind::Restart, true, false, Start::NoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qwtest::TempDir dir;
        const QString base = QString::fromStdString(dir.file("instance"));
        auto holder = std::make_unique<SingleInstance>(base, nullptr);
        ASSERT_TRUE(holder->acquire(SingleInstance::Wait::No));
        int shown = 0;
        QObject::connect(holder.get(), &SingleInstance::showRequested, [&shown] { ++shown; });
        if (c.listenedBefore) {
            ASSERT_TRUE(holder->listen());
            holder->stopListening();
        }

        SingleInstance start(base, nullptr);
        PollRecorder clock;
        clock.atPause = [&] {
            QCoreApplication::processEvents();
            if (c.holderEnds && clock.now == 3000ms) holder.reset();
        };
        const Start outcome =
            c.kind == Kind::Start ? clock.acquireOrHandOver(start) : clock.acquireAfterRestart(start);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(clock.pauses, c.holderEnds ? 30 : 150);
        EXPECT_EQ(shown, 0);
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

// The statistics of the real main window against a real icecast2: listener counts in the server
// list, listeners.txt and the listener history, and dead air on a silent input whose time the test
// moves.
#include "tests/gui/windowfixture.h"

#include "app/translations.h"
#include "engine/debuglog.h"
#include "engine/silentaudioinput.h"
#include "engine/streamsession.h"
#include "tests/support/icecastsuite.h"
#include "tests/support/manualclock.h"
#include "tests/support/peerprocess.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using kestrelux::SilentAudioInput;

// Audio time that moves only while the input waits for its next block, and only up to a limit the
// test raises: the input delivers exactly the audio the test grants, as fast as it can.
struct AudioGate {
    // nowNs is the audio time the inputs read, and limitNs is the furthest that time may move.
    // Both start equal, so the first wait for a later deadline blocks until the test raises the
    // limit.
    std::atomic<int64_t> nowNs{100'000'000'000};
    std::atomic<int64_t> limitNs{100'000'000'000};

    // Clock handed to each SilentAudioInput. now() reports the gate's time, and waitUntil jumps
    // that time straight to the deadline once the limit allows it, so the input delivers blocks
    // without any real time passing between them.
    class Clock final : public SilentAudioInput::Clock {
    public:
        explicit Clock(std::shared_ptr<AudioGate> gate) : m_gate(std::move(gate)) {}
        SilentAudioInput::TimePoint now() override
        {
            return SilentAudioInput::TimePoint(std::chrono::nanoseconds(m_gate->nowNs.load()));
        }
        // Polls every 1 ms under the caller's lock until the limit reaches the deadline or a stop
        // is asked. Without a stop it moves the time to the deadline, never backwards. Example:
        // time at the start value, deadline 20 ms later, limit 500 ms later: it returns at once
        // and the time becomes start + 20 ms.
        void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                       SilentAudioInput::TimePoint deadline, const std::function<bool()>& stopAsked) override
        {
            const int64_t due =
                std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
            // The limit moves on the test's thread; a short wait sees it without a notification.
            while (!stopAsked() && m_gate->limitNs.load() < due)
                wake.wait_for(lock, 1ms);
            // On a stop the time stays where it was, so a stopped input never advances the
            // timeline the other input reads.
            if (!stopAsked()) m_gate->nowNs.store(std::max(due, m_gate->nowNs.load()));
        }

    private:
        // Shared with the test and with the other input's clock, so silence and sound run on one
        // timeline.
        std::shared_ptr<AudioGate> m_gate;
    };
};

// The program's silent input, then its demo chord once the test says the sound is back; both on the
// gate's time.
class SilenceThenSound final : public kestrelux::IAudioInput {
public:
    // Each inner input gets its own Clock over the same gate; m_sound, built with the flag set, is
    // the one soundOn starts later.
    explicit SilenceThenSound(const std::shared_ptr<AudioGate>& gate)
        : m_silent(false, std::make_unique<AudioGate::Clock>(gate)),
          m_sound(true, std::make_unique<AudioGate::Clock>(gate))
    {}
    // Copies of the device, format and callbacks are kept before the originals are moved on, so
    // soundOn can start the second input with the same ones.
    bool start(const kestrelux::AudioDevice& device, const kestrelux::AudioFormat& requested,
               DataCallback onData, ErrorCallback onError) override
    {
        m_device = device;
        m_format = requested;
        m_onData = onData;
        m_onError = onError;
        return active().start(device, requested, std::move(onData), std::move(onError));
    }
    // Stops both inner inputs, so a stop after soundOn also ends the sound input.
    void stop() override
    {
        m_silent.stop();
        m_sound.stop();
    }
    bool isRunning() const override { return m_silent.isRunning() || m_sound.isRunning(); }
    kestrelux::AudioFormat format() const override { return m_silent.format(); }
    // Reports value-initialised counters whichever input runs.
    kestrelux::CaptureCounters counters() const override { return {}; }
    // GUI thread, as start and stop.
    void soundOn()
    {
        // The silent input is stopped before the sound one starts, so the shared callbacks are not
        // fed by both at once.
        m_silent.stop();
        m_loud = true;
        m_sound.start(m_device, m_format, m_onData, m_onError);
    }

private:
    // Picks the input that start() drives: the silent one until soundOn sets m_loud.
    SilentAudioInput& active() { return m_loud ? m_sound : m_silent; }

    SilentAudioInput m_silent;
    SilentAudioInput m_sound;
    bool m_loud = false;
    kestrelux::AudioDevice m_device;
    kestrelux::AudioFormat m_format;
    DataCallback m_onData;
    ErrorCallback m_onError;
};

// Each test streams to a single server "a1" on mount /air.mp3 of the suite's icecast2, with the
// source password stored as that server's secret.
class WindowStats : public qwtest::IcecastSuite {
protected:
    void SetUp() override
    {
        QW_REQUIRE_PROGRAM("icecast2");
        // s_icecast is null when the suite could not start the server, and s_startError then says
        // why.
        ASSERT_TRUE(s_icecast) << s_startError;
        m_setup.config.servers = {m_setup.icecastServer("a1", s_icecast->port(), "/air.mp3")};
        m_setup.secrets["Quillonwave/server/a1"] = s_icecast->options().sourcePassword;
        // The window's steady time comes from m_clock, so its minute boundaries move only when a
        // test advances that clock.
        m_setup.steadyNow = [this] { return m_clock.now(); };
    }

    qwtest::ManualClock m_clock;  // the window's
    qwtest::WindowSetup m_setup;
};

TEST_F(WindowStats, ACurlListenerReachesListenersTxtTheServerListAndTheHistory)
{
    QW_REQUIRE_PROGRAM("curl");
    // As the program starts in English: with the English plural forms.
    ASSERT_TRUE(
        kestrelux::gui::installTranslations(QStringLiteral("en"), QStringLiteral(QW_TRANSLATIONS_DIR)));
    qwtest::TempDir listenerFolder;
    m_setup.config.listenerFile.enabled = true;
    m_setup.config.listenerFile.directory = listenerFolder.path();
    auto window = m_setup.open();
    window->updateStats();  // the window's first look starts its first minute, before anyone listens
    // The listener counts are fetched by the window's fetcher on the outputs' own clock, which the test
    // runs fast.
    auto outputClock = std::make_shared<qwtest::ManualClock>();
    // Only the clock in the session's output options is replaced; every other option keeps its
    // current value.
    kestrelux::StreamOutput::Options options = window->streamSession().outputOptions();
    options.clock = [outputClock] { return outputClock->now(); };
    window->streamSession().setOutputOptions(options);

    qwtest::connectButton(window.get())->click();
    ASSERT_TRUE(qwtest::processUntil([&] { return s_icecast->mountIsLive("/air.mp3"); }));
    qwtest::PeerProcess listener;
    ASSERT_TRUE(listener.start({"curl", "-s", "-o", "/dev/null",
                                "http://127.0.0.1:" + std::to_string(s_icecast->port()) + "/air.mp3"}));
    ASSERT_TRUE(qwtest::processUntil([&] { return s_icecast->mountListeners("/air.mp3") == 1; }));
    // The output clock is run 50 ms while the session is polled for a count of 1, then paused
    // before the display and files are checked.
    outputClock->run(50ms);
    ASSERT_TRUE(qwtest::processUntil([&] {
        const auto outputs = window->streamSession().outputStats();
        return !outputs.empty() && outputs.front().second.listeners == 1;
    }));
    outputClock->pause();

    window->updateStats();
    // listeners.txt holds the count and a CRLF line ending.
    EXPECT_EQ(qwtest::readFile(listenerFolder.file("listeners.txt")), "1\r\n");
    QTreeWidgetItem* row = qwtest::serverList(window.get())->topLevelItem(0);
    EXPECT_EQ(row->text(1), QString::fromUtf8("Streaming \u00b7 1 listener"));
    EXPECT_EQ(row->toolTip(1), "Peak: 1 listener");

    // One history line per minute of the window's clock, with the local clock's Unix time.
    const std::string history =
        QFileInfo(m_setup.settingsPath).absolutePath().toStdString() + "/listener-history.csv";
    // Still empty: the window's first look, before anyone listened, began the first minute, and no
    // minute has ended yet.
    EXPECT_EQ(qwtest::readFile(history), "");
    // Exactly 60 s of the window's clock after that first look, one line is written, stamped with
    // the local clock's m_setup.now.
    m_clock.advance(60s);
    window->updateStats();
    const std::string first = std::to_string(m_setup.now.toSecsSinceEpoch()) + ",a1,1\n";
    EXPECT_EQ(qwtest::readFile(history), first);
    // 59.999 s into the second minute nothing is appended; the next 1 ms completes it. m_setup.now
    // is moved on by 60 s so the second line's stamp differs from the first.
    m_clock.advance(59999ms);
    window->updateStats();
    EXPECT_EQ(qwtest::readFile(history), first);
    m_clock.advance(1ms);
    m_setup.now = m_setup.now.addSecs(60);
    window->updateStats();
    EXPECT_EQ(qwtest::readFile(history), first + std::to_string(m_setup.now.toSecsSinceEpoch()) + ",a1,1\n");

    // With the listener gone and Connect clicked off, the next update writes 0.
    listener.stop();
    qwtest::connectButton(window.get())->click();
    window->updateStats();
    EXPECT_EQ(qwtest::readFile(listenerFolder.file("listeners.txt")), "0\r\n");
}

TEST_F(WindowStats, SilenceWarnsAtTenSecondsDisconnectsAtThirtyAndReconnectsWhenTheSoundIsBack)
{
    auto gate = std::make_shared<AudioGate>();
    SilenceThenSound* input = nullptr;
    // The window builds its input through this factory and owns it; the raw pointer lets the test
    // call soundOn later.
    m_setup.makeAudioInput = [gate, &input] {
        auto made = std::make_unique<SilenceThenSound>(gate);
        input = made.get();
        return made;
    };
    auto window = m_setup.open();
    QPushButton* connect = qwtest::connectButton(window.get());
    connect->click();
    ASSERT_TRUE(qwtest::processUntil([&] { return s_icecast->mountIsLive("/air.mp3"); }));
    QTreeWidgetItem* row = qwtest::serverList(window.get())->topLevelItem(0);

    // Grants audio in half seconds, each taken through the pump before the next, up to `ms` of it.
    int64_t grantedMs = 0;
    // Raises the limit in steps of at most 500 ms of audio past the gate's start value, and after
    // each step waits until the session counts (grantedMs − 30) / 1000 whole silent seconds.
    // Examples: 9900 waits for 9, 10500 waits for 10. Returns false when processUntil gives up.
    const auto silenceFor = [&](int64_t ms) {
        while (grantedMs < ms) {
            grantedMs = std::min<int64_t>(grantedMs + 500, ms);
            gate->limitNs.store(100'000'000'000 + grantedMs * 1'000'000);
            const uint64_t whole = static_cast<uint64_t>(std::max<int64_t>(grantedMs - 30, 0) / 1000);
            if (!qwtest::processUntil(
                    [&] { return window->streamSession().stats().silenceSeconds >= whole; }))
                return false;
        }
        return true;
    };
    const QString warning = "Dead air: no sound for 10 seconds.";
    const QString pause =
        "No sound for 30 seconds: disconnected. Quillonwave connects again when the sound is "
        "back (Settings > Sound).";

    // Just under ten seconds of silence: nothing about dead air may be logged yet.
    ASSERT_TRUE(silenceFor(9900));
    window->updateStats();
    EXPECT_FALSE(qwtest::logHas(window.get(), "Dead air")) << "9 s are no dead air yet";

    ASSERT_TRUE(silenceFor(10500));
    window->updateStats();
    EXPECT_TRUE(qwtest::logHas(window.get(), warning)) << qwtest::logText(window.get()).toStdString();

    // Between ten and thirty seconds the warning stays single and the stream stays up.
    ASSERT_TRUE(silenceFor(29900));
    window->updateStats();
    EXPECT_EQ(qwtest::logText(window.get()).count("Dead air"), 1);
    EXPECT_FALSE(qwtest::logHas(window.get(), pause));
    EXPECT_TRUE(window->streamSession().isStreaming());

    // Past thirty seconds the outputs are dropped while capture runs on: the row and Connect both
    // say they wait for sound, Connect stays checked, the warning is not repeated, and the mount
    // goes off the server.
    ASSERT_TRUE(silenceFor(30500));
    window->updateStats();
    EXPECT_TRUE(qwtest::logHas(window.get(), pause)) << qwtest::logText(window.get()).toStdString();
    EXPECT_FALSE(window->streamSession().isStreaming());
    EXPECT_TRUE(window->streamSession().isRunning()) << "capture goes on to hear the sound come back";
    EXPECT_EQ(row->text(1), "Waiting for sound");
    EXPECT_TRUE(connect->isChecked());
    EXPECT_EQ(connect->text(), "Waiting for sound");
    EXPECT_EQ(qwtest::logText(window.get()).count("Dead air"), 1);
    ASSERT_TRUE(qwtest::processUntil([&] { return !s_icecast->mountIsLive("/air.mp3"); }));

    // After switching to the sound input, the limit is raised half a second past the gate's
    // current time, so the sound input has audio to deliver and the silence count can fall back to
    // 0.
    input->soundOn();
    grantedMs = 30500;
    gate->limitNs.store(gate->nowNs.load() + 500'000'000);
    ASSERT_TRUE(qwtest::processUntil([&] {
        const auto stats = window->streamSession().stats();
        return stats.silenceSeconds == 0;
    }));
    window->updateStats();
    EXPECT_TRUE(qwtest::logHas(window.get(), "The sound is back: connecting again."));
    EXPECT_TRUE(window->streamSession().isStreaming());
    // Each poll grants 20 ms more audio so the reconnected stream keeps sending until its mount is
    // live again.
    ASSERT_TRUE(qwtest::processUntil([&] {
        gate->limitNs.fetch_add(20'000'000);
        return s_icecast->mountIsLive("/air.mp3");
    }));
    // Clicking Connect ends the stream before the window is destroyed.
    connect->click();
}

TEST(WindowServerList, TheSentColumnHoldsTheWidestCountWithoutGrowing)
{
    // The column is sized once, not to its contents: the largest count must still fit, in any locale.
    const QLocale saved;
    // Checked in US English and in German, since the formatted count depends on the default
    // locale.
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        qwtest::WindowSetup setup;
        setup.config.servers = {setup.icecastServer("a", 9, "/a")};
        auto window = setup.open();
        QTreeWidget* list = qwtest::serverList(window.get());
        // The width is read before the count is set. Setting the count and processing events must
        // leave it unchanged, and the fixed width must still be at least the column's size hint
        // with that text.
        const int width = list->header()->sectionSize(2);
        list->topLevelItem(0)->setText(2, kestrelux::gui::formatBytes(888'800'000'000ULL));
        QCoreApplication::processEvents();
        EXPECT_EQ(list->header()->sectionSize(2), width) << "the column does not move";
        EXPECT_GE(width, static_cast<QAbstractItemView*>(list)->sizeHintForColumn(2));
        window->close();
    }
    // Restores the default locale that was in force before the loop, so later tests do not inherit
    // German.
    QLocale::setDefault(saved);
}

TEST(WindowListenerFile, RewritesOnChangeOrAfterAMinuteAndCountsOnlyItsServers)
{
    qwtest::ManualClock clock;
    qwtest::TempDir first;
    qwtest::TempDir second;
    qwtest::WindowSetup setup;
    setup.steadyNow = [&clock] { return clock.now(); };
    setup.config.servers = {setup.icecastServer("a", 9, "/a"), setup.icecastServer("b", 9, "/b"),
                            setup.icecastServer("c", 9, "/c")};
    setup.config.servers[2].countsForListenerFile = false;
    setup.config.listenerFile = {true, first.path()};
    auto window = setup.open();
    // Builds a stats map with all three servers streaming, a and b at the given counts and c at
    // 50, and passes it to writeListenerFile directly without a running session.
    const auto write = [&](int a, int b) {
        QHash<QString, kestrelux::StreamOutput::Stats> running;
        for (const auto& [id, listeners] : {std::pair{"a", a}, std::pair{"b", b}, std::pair{"c", 50}}) {
            kestrelux::StreamOutput::Stats stats;
            stats.status = kestrelux::StreamStatus::Streaming;
            stats.listeners = listeners;
            running.insert(id, stats);
        }
        window->writeListenerFile(running);
    };
    const std::string file = first.file("listeners.txt");

    // 3 + 4 = 7; c's 50 is left out because its countsForListenerFile is false.
    write(3, 4);  // c does not count
    EXPECT_EQ(qwtest::readFile(file), "7\r\n");
    // Overwriting the file by hand shows whether the next call wrote to it.
    qwtest::writeFile(file, "changed by hand\r\n");
    clock.advance(59999ms);
    write(3, 4);
    EXPECT_EQ(qwtest::readFile(file), "changed by hand\r\n") << "the same count within a minute";
    clock.advance(1ms);
    write(3, 4);
    EXPECT_EQ(qwtest::readFile(file), "7\r\n") << "the same count after a minute";
    // 3 + (−1) gives 3, not 2: the negative count is skipped. The sum changed, so the file is
    // rewritten at once rather than after a minute.
    write(3, -1);  // an unknown count does not count
    EXPECT_EQ(qwtest::readFile(file), "3\r\n");

    window->close();
}

TEST(WindowListenerFile, AFolderThatCannotBeWrittenIsLoggedOncePerError)
{
    qwtest::ManualClock clock;
    qwtest::WindowSetup setup;
    setup.steadyNow = [&clock] { return clock.now(); };
    // The listener folder path runs through a plain file, so the folder cannot be created.
    qwtest::writeFile(setup.dir.file("plain-file"), "not a folder");
    setup.config.listenerFile = {true, setup.dir.file("plain-file/listeners")};
    auto window = setup.open();
    const QHash<QString, kestrelux::StreamOutput::Stats> none;
    // Both calls, 61 s apart, hit the same error, yet the log must hold its message only once.
    window->writeListenerFile(none);
    clock.advance(61s);
    window->writeListenerFile(none);
    EXPECT_EQ(qwtest::logText(window.get()).count("Could not write listeners.txt: "), 1)
        << qwtest::logText(window.get()).toStdString();
}

TEST(WindowRecordingStats, TheRecordingLineFollowsTheFileAndEveryTenthLookWritesAStatsLine)
{
    qwtest::TempDir folder;
    qwtest::WindowSetup setup;
    setup.config.recording.directory = folder.path();
    setup.config.debugLog = true;
    auto window = setup.open();
    const std::string debugLog = kestrelux::DebugLog::path();
    QLabel* line = nullptr;
    // Keeps the last label that allows text selection by mouse, which is taken to be the recording
    // line.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->textInteractionFlags() & Qt::TextSelectableByMouse) line = label;
    ASSERT_TRUE(line);
    window->show();
    // The recording line stays hidden while no recording runs.
    EXPECT_FALSE(line->isVisible());

    qwtest::recordButton(window.get())->click();
    ASSERT_TRUE(qwtest::processUntil([&] { return window->streamSession().stats().recordedBytes > 0; }));
    // Counts every occurrence of "STATS" in the debug log, searching again from one character past
    // each match.
    const auto statsLines = [&] {
        const std::string text = qwtest::readFile(debugLog);
        size_t n = 0;
        for (size_t at = text.find("STATS"); at != std::string::npos; at = text.find("STATS", at + 1))
            ++n;
        return n;
    };
    const size_t before = statsLines();
    // Once the recording has written bytes, ten looks must add exactly one stats line.
    for (int i = 0; i < 10; ++i)
        window->updateStats();
    EXPECT_EQ(statsLines(), before + 1);
    const std::string text = qwtest::readFile(debugLog);
    // The last stats line must carry capture, block-timing and recording fields.
    const std::string last = text.substr(text.rfind("STATS"));
    EXPECT_NE(last.find("capture_frames="), std::string::npos) << last;
    EXPECT_NE(last.find(" slowest_block_ms="), std::string::npos) << last;
    EXPECT_NE(last.find(" | recording="), std::string::npos) << last;

    const QString file = QString::fromStdString(window->streamSession().stats().recordingFile);
    EXPECT_TRUE(line->isVisible());
    // The line names the file by its base name, after the last '/', followed by a spaced em dash.
    EXPECT_TRUE(line->text().startsWith("Recording to " + file.mid(file.lastIndexOf('/') + 1) +
                                        QString::fromUtf8(" \u2014 ")))
        << line->text().toStdString();

    // Stopping the recording and looking once more hides the line again.
    qwtest::recordButton(window.get())->click();
    window->updateStats();
    EXPECT_FALSE(line->isVisible());
}

}  // namespace

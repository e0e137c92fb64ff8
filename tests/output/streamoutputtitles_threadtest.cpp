// Titles through a whole stream output: held back while queued audio goes out, sent again after a
// reconnect, and carried inside the stream to a Shoutcast 2 server.
#include "engine/iencoder.h"
#include "tests/engine/encodertestutil.h"
#include "tests/support/audiocheck.h"
#include "output/httptext.h"
#include "output/streamoutput.h"
#include "tests/output/fakesink.h"
#include "tests/output/titlexml.h"
#include "tests/support/icecastserver.h"
#include "tests/support/manualclock.h"
#include "tests/support/peerprocess.h"
#include "tests/support/shoutcast2server.h"
#include "tests/support/statusrecorder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <pthread.h>

using namespace kestrelux;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kSampleRate = 48000;  // MP3 frames of a constant size at every bit rate
constexpr size_t kBlockFrames = 1152;
constexpr uint64_t kEverything = std::numeric_limits<uint64_t>::max();

std::vector<float> toneBlock()
{
    std::vector<float> block(kBlockFrames * 2);
    for (size_t i = 0; i < kBlockFrames; ++i)
        block[2 * i] = block[2 * i + 1] =
            0.3f * static_cast<float>(std::sin(0.0576 * static_cast<double>(i)));
    return block;
}

EncoderConfig mp3At(uint32_t kbps)
{
    EncoderConfig config;
    config.sampleRate = kSampleRate;
    config.channels = 2;
    config.bitrateKbps = kbps;
    return config;
}

// The chunk each push of the block makes (0: none yet): the output opens its encoder afresh at each
// connection, so a fresh encoder fed the same blocks makes the same bytes.
std::vector<size_t> chunksFor(const EncoderConfig& config, const std::vector<float>& block, int blocks)
{
    std::unique_ptr<IEncoder> encoder = createEncoder(kFormatMp3);
    std::vector<size_t> sizes;
    if (!encoder || !encoder->open(config)) return sizes;
    std::vector<uint8_t> out;
    for (int i = 0; i < blocks; ++i)
        sizes.push_back(encoder->encode(block.data(), kBlockFrames, out) ? out.size() : 0);
    return sizes;
}

// The bytes of the chunks [from, to) that wait in the queue while the sender holds the first of them.
uint64_t queuedBehindFirst(const std::vector<size_t>& chunks, size_t from, size_t to)
{
    uint64_t sum = 0;
    bool first = true;
    for (size_t i = from; i < to && i < chunks.size(); ++i) {
        if (chunks[i] == 0) continue;
        if (!first) sum += chunks[i];
        first = false;
    }
    return sum;
}

bool onTitleThread()
{
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    return std::strcmp(name, "qw-titles") == 0;
}

// The way between a stream output and its server: a gate that lets a given number of audio bytes
// through, and the output's clock. With a byte rate the clock moves by the time the bytes that went
// through take at that rate, like a line of exactly that speed; the test adds reconnect waits by hand.
// Shared with the sinks and the detached workers, so it outlives whatever the test drops.
struct Line : std::enable_shared_from_this<Line> {
    struct Title {
        std::string text;
        uint64_t bytesSent = 0;  // audio bytes through the gate when the title request began
        int64_t clockMs = 0;
    };

    explicit Line(uint64_t bytesPerSecond) : bytesPerSecond(bytesPerSecond) {}

    const uint64_t bytesPerSecond;  // 0: the bytes do not move the clock
    qwtest::ManualClock clock;
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t allowance = 0;     // guarded: bytes the stream sink may pass on in all
    uint64_t sent = 0;          // guarded
    bool senderAtGate = false;  // guarded: the sender waits for the gate with a chunk in hand
    std::vector<Title> titles;  // guarded
    int64_t watchFromMs = 0;    // guarded
    int titleThreadReads = 0;   // guarded: the title thread's clock reads at or after watchFromMs

    int64_t nowMs()
    {
        std::lock_guard lock(mutex);
        return nowMsLocked();
    }
    int64_t nowMsLocked() const
    {
        return clock.nowMs() + static_cast<int64_t>(bytesPerSecond == 0 ? 0 : sent * 1000 / bytesPerSecond);
    }

    std::chrono::steady_clock::time_point read()
    {
        std::lock_guard lock(mutex);
        const int64_t ms = nowMsLocked();
        if (ms >= watchFromMs && onTitleThread()) {
            ++titleThreadReads;
            changed.notify_all();
        }
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms));
    }

    void allow(uint64_t bytes)
    {
        {
            std::lock_guard lock(mutex);
            allowance = bytes;
        }
        changed.notify_all();
    }

    template <typename Pred> bool waitFor(Pred pred, std::chrono::milliseconds timeout = 60s)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, pred);
    }

    // The sender has passed on all it may and waits at the gate with the next chunk.
    bool senderWaitsAfter(uint64_t bytes)
    {
        return waitFor([&] { return senderAtGate && sent == bytes; });
    }

    // Waits until the title thread has read the clock at or after ms twice, or a title went out. A
    // second read shows that the first found nothing due: a due title is sent before the next read.
    bool titleThreadWaitedAt(int64_t ms)
    {
        const size_t before = [&] {
            std::lock_guard lock(mutex);
            watchFromMs = ms;
            titleThreadReads = 0;
            return titles.size();
        }();
        return waitFor([&] { return titleThreadReads >= 2 || titles.size() != before; });
    }

    std::vector<Title> titlesSoFar()
    {
        std::lock_guard lock(mutex);
        return titles;
    }

    using InnerFactory = std::function<std::unique_ptr<IStreamSink>(int serverType)>;
    StreamOutput::Options options(InnerFactory inner);
};

// A sink that lets the line decide how much audio passes and notes each title request.
class GatedSink final : public IStreamSink {
public:
    GatedSink(std::shared_ptr<Line> line, std::unique_ptr<IStreamSink> inner)
        : m_line(std::move(line)), m_inner(std::move(inner))
    {}

    bool connect(const SinkConfig& config) override { return m_inner->connect(config); }
    void disconnect() override { m_inner->disconnect(); }
    size_t send(const char* data, size_t length) override
    {
        uint64_t room = 0;
        {
            std::unique_lock lock(m_line->mutex);
            m_line->senderAtGate = true;
            m_line->changed.notify_all();
            m_line->changed.wait(lock, [&] { return m_line->allowance > m_line->sent; });
            m_line->senderAtGate = false;
            room = m_line->allowance - m_line->sent;
        }
        const size_t taken = m_inner->send(data, static_cast<size_t>(std::min<uint64_t>(length, room)));
        {
            std::lock_guard lock(m_line->mutex);
            m_line->sent += taken;
        }
        m_line->changed.notify_all();
        return taken;
    }
    bool updateTitle(const SinkConfig& config, const StreamMetadata& metadata, Message& error) override
    {
        {
            std::lock_guard lock(m_line->mutex);
            m_line->titles.push_back({songText(metadata), m_line->sent, m_line->nowMsLocked()});
        }
        m_line->changed.notify_all();
        return m_inner->updateTitle(config, metadata, error);
    }
    bool supportsTitles() const override { return m_inner->supportsTitles(); }
    std::shared_ptr<InbandMetadata> inbandMetadata() const override { return m_inner->inbandMetadata(); }
    std::shared_ptr<VideoFrame> videoFrame() const override { return m_inner->videoFrame(); }
    std::chrono::milliseconds pollInterval() const override { return m_inner->pollInterval(); }
    void tick() override { m_inner->tick(); }
    SinkState state() const override { return m_inner->state(); }
    SinkFailureKind failureKind() const override { return m_inner->failureKind(); }
    Message failureMessage() const override { return m_inner->failureMessage(); }
    uint64_t bytesSent() const override { return m_inner->bytesSent(); }
    const char* typeName() const override { return m_inner->typeName(); }
    Message connectingMessage(const SinkConfig& config) const override
    {
        return m_inner->connectingMessage(config);
    }
    bool loadStationLogo(const std::string& path, SinkConfig& config, Message& error) override
    {
        return m_inner->loadStationLogo(path, config, error);
    }

private:
    std::shared_ptr<Line> m_line;
    std::unique_ptr<IStreamSink> m_inner;
};

// A server that takes everything and accepts every title.
class AcceptingSink final : public qwtest::FakeSink {
public:
    bool updateTitle(const SinkConfig&, const StreamMetadata&, Message&) override { return true; }
    bool supportsTitles() const override { return true; }
    const char* typeName() const override { return "Accepting"; }
};

bool noListenerCount(int, const ServerAddress&, int, const std::string&, const std::string&, int64_t,
                     ListenerCount&, Message& error, const StatsCredentials&)
{
    error = Message(KX_MSG("no listener count"));
    return false;
}

StreamOutput::Options Line::options(InnerFactory inner)
{
    StreamOutput::Options options;
    auto self = shared_from_this();
    options.clock = [self] { return self->read(); };
    options.makeSink = [self, inner](int serverType) {
        return std::make_unique<GatedSink>(self, inner(serverType));
    };
    options.fetchListeners = noListenerCount;
    return options;
}

// Opens the gate when it goes, so that a sender held there lets the output stop.
struct GateOpener {
    std::shared_ptr<Line> line;
    ~GateOpener() { line->allow(kEverything); }
};

// Waits, in real time, until the condition holds; the deadline only bounds a failure.
bool eventually(const std::function<bool()>& condition)
{
    return qwtest::waitUntil(condition, 30s);
}

TEST(StreamOutputTitles, ATitleWaitsUntilTheQueuedAudioHasGoneToIcecastAndReturnsAfterAReconnect)
{
    QW_REQUIRE_PROGRAM("icecast2");
    qwtest::IcecastServer icecast;
    std::string error;
    ASSERT_TRUE(icecast.start({}, error)) << error;

    auto line = std::make_shared<Line>(16000);  // 128 kbit/s
    StreamOutput::Config config;
    config.encoder = mp3At(128);
    config.sink.address.host = "127.0.0.1";
    config.sink.address.port = icecast.port();
    config.sink.address.path = "/live";
    config.sink.address.user = "source";
    config.sink.address.password = icecast.options().sourcePassword;
    qwtest::StatusRecorder recorder;
    StreamOutput output(
        "radio", [&](StreamStatus s, const Message& m) { recorder.add("radio", s, m); },
        line->options(createStreamSink));
    const GateOpener opener{line};

    const StreamMetadata before{"Quillon", "Before", "", "", ""};
    const StreamMetadata after{"Quillon", "After", "", "", ""};
    ASSERT_TRUE(output.start(config, 4000ms, &before));
    ASSERT_TRUE(recorder.waitForStatus("radio", StreamStatus::Streaming));
    // The title given before the connection goes out with it, before any audio.
    ASSERT_TRUE(line->waitFor([&] { return line->titles.size() == 1; }));
    // A second of audio goes through; icecast2 lists the mount once audio flows, with that title.
    const std::vector<float> block = toneBlock();
    constexpr int kOpening = 42;
    constexpr int kQueued = 167;  // four seconds
    const std::vector<size_t> chunks = chunksFor(config.encoder, block, kOpening + kQueued);
    ASSERT_EQ(chunks.size(), size_t{kOpening + kQueued});
    const uint64_t opening = std::accumulate(chunks.begin(), chunks.begin() + kOpening, uint64_t{0});
    line->allow(opening);
    for (int i = 0; i < kOpening; ++i)
        output.pushAudio(block.data(), block.data(), kBlockFrames, false);
    ASSERT_TRUE(line->waitFor([&] { return line->sent == opening; }));
    ASSERT_TRUE(eventually([&] { return icecast.mountTitle("/live") == songText(before); }))
        << icecast.mountTitle("/live");

    // Four seconds of audio wait at the closed gate, the first chunk in the sender's hand.
    for (int i = 0; i < kQueued; ++i)
        output.pushAudio(block.data(), block.data(), kBlockFrames, false);
    ASSERT_TRUE(line->senderWaitsAfter(opening));
    const uint64_t queued = queuedBehindFirst(chunks, kOpening, chunks.size());
    ASSERT_GT(queued, 60000u);
    output.setMetadata(after);

    // Half of it goes out, the clock moves half the delay on, and the server keeps the old title.
    line->allow(opening + queued / 2);
    ASSERT_TRUE(line->senderWaitsAfter(opening + queued / 2));
    ASSERT_TRUE(line->titleThreadWaitedAt(line->nowMs()));
    EXPECT_EQ(line->titlesSoFar().size(), 1u);
    EXPECT_EQ(icecast.mountTitle("/live"), songText(before));

    // The rest goes out: now the server names the new track (icecast2 shows a new title in its
    // status once audio follows it, as it does on air).
    line->allow(kEverything);
    ASSERT_TRUE(eventually([&] {
        output.pushAudio(block.data(), block.data(), kBlockFrames, false);
        return icecast.mountTitle("/live") == songText(after);
    })) << icecast.mountTitle("/live");
    std::vector<Line::Title> titles = line->titlesSoFar();
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0].text, songText(before));
    EXPECT_EQ(titles[0].bytesSent, 0u);
    EXPECT_EQ(titles[1].text, songText(after));
    // At 16 bytes a millisecond the request waited until every queued byte but the last
    // millisecond's had gone.
    EXPECT_GE(titles[1].bytesSent - opening + 15, queued);

    // icecast2 goes and comes back on its port: after the reconnect the new mount hears the last
    // title without being given it again.
    icecast.stop();
    ASSERT_TRUE(eventually([&] {
        output.pushAudio(block.data(), block.data(), kBlockFrames, false);  // the loss shows on sending
        return recorder.waitForStatus("radio", StreamStatus::Reconnecting, 1, 5ms);
    }));
    ASSERT_TRUE(icecast.restart(error)) << error;
    line->clock.run(100ms);  // reconnect waits pass within milliseconds
    ASSERT_TRUE(recorder.waitFor([](const auto& reports) {
        return std::count_if(reports.begin(), reports.end(),
                             [](const auto& r) { return r.text == "Connected to Icecast 2"; }) == 2;
    }));
    line->clock.pause();
    ASSERT_TRUE(eventually([&] {
        output.pushAudio(block.data(), block.data(), kBlockFrames, false);
        return icecast.mountTitle("/live") == songText(after);
    })) << icecast.mountTitle("/live");
    titles = line->titlesSoFar();
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[2].text, songText(after));
}

// The whole Ogg pages at the start of a listener's copy (the listener was stopped mid-page).
std::string wholePages(const std::string& copy)
{
    size_t at = 0;
    while (copy.size() - at >= 27 && copy.compare(at, 4, "OggS") == 0) {
        const size_t segments = static_cast<uint8_t>(copy[at + 26]);
        if (copy.size() - at < 27 + segments) break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += static_cast<uint8_t>(copy[at + 27 + i]);
        if (copy.size() - at < 27 + segments + body) break;
        at += 27 + segments + body;
    }
    return copy.substr(0, at);
}

// icecast2 takes no title updates for an Ogg Opus mount; the titles then travel inside the stream:
// a listener's copy holds a chained Ogg Opus stream whose later heads name each title and that
// decodes without error or gap.
TEST(StreamOutputTitles, AnOpusMountThatRefusesTitleUpdatesHearsTheTitlesInsideTheStream)
{
    QW_REQUIRE_PROGRAM("icecast2");
    QW_REQUIRE_PROGRAM("curl");
    QW_REQUIRE_PROGRAM("ffmpeg");
    QW_REQUIRE_PROGRAM("opusinfo");
    const qwtest::TempDir folder;
    qwtest::IcecastServer icecast;
    std::string error;
    ASSERT_TRUE(icecast.start({}, error)) << error;

    StreamOutput::Config config;
    config.format = kFormatOpus;
    config.encoder.sampleRate = kSampleRate;
    config.encoder.channels = 2;
    config.encoder.bitrateKbps = 128;
    config.sink.address.host = "127.0.0.1";
    config.sink.address.port = icecast.port();
    config.sink.address.path = "/live.opus";
    config.sink.address.user = "source";
    config.sink.address.password = icecast.options().sourcePassword;
    qwtest::StatusRecorder recorder;
    StreamOutput output("radio", [&](StreamStatus s, const Message& m) { recorder.add("radio", s, m); });
    ASSERT_TRUE(output.start(config, 4000ms, nullptr));
    ASSERT_TRUE(recorder.waitForStatus("radio", StreamStatus::Streaming));

    // A tone of continuous phase, at a few times the real pace (icecast2 drops listeners that fall
    // far behind the source).
    std::vector<float> block(kBlockFrames * 2);
    size_t phase = 0;
    const auto push = [&] {
        for (size_t i = 0; i < kBlockFrames; ++i, ++phase)
            block[2 * i] = block[2 * i + 1] =
                0.3f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(phase) / kSampleRate));
        output.pushAudio(block.data(), block.data(), kBlockFrames, false);
        std::this_thread::sleep_for(5ms);
    };
    const auto pushUntil = [&](const std::function<bool()>& done) {
        return eventually([&] {
            push();
            return done();
        });
    };
    ASSERT_TRUE(pushUntil([&] { return icecast.mountIsLive("/live.opus"); }));

    const std::string copyPath = folder.file("heard.opus");
    qwtest::PeerProcess listener;
    ASSERT_TRUE(listener.start({"curl", "-s", "-N", "-o", copyPath,
                                "http://127.0.0.1:" + std::to_string(icecast.port()) + "/live.opus"}));
    const auto copy = [&] { return qwtest::readFile(copyPath); };
    ASSERT_TRUE(pushUntil([&] { return copy().size() > 8000; }));

    const StreamMetadata first{"Bj\xC3\xB6rk", "Army of Me", "", "", ""};
    const StreamMetadata second{"Quillon", "Second Song", "", "", ""};
    output.setMetadata(first);
    ASSERT_TRUE(pushUntil([&] { return copy().find("TITLE=Army of Me") != std::string::npos; }));
    output.setMetadata(second);  // now straight into the stream
    ASSERT_TRUE(pushUntil([&] { return copy().find("TITLE=Second Song") != std::string::npos; }));
    const size_t atSecond = copy().size();
    ASSERT_TRUE(pushUntil([&] { return copy().size() > atSecond + 16000; }));  // a second more
    const std::string statusTitle = icecast.mountTitle("/live.opus");
    listener.stop();
    output.stop();

    std::vector<std::string> texts;
    for (const auto& report : recorder.reports()) texts.push_back(report.text);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Titles go along with the stream."), 1);
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.starts_with("Title not accepted"); }),
              0);

    const std::string heard = wholePages(copy());
    std::vector<kestrelux::testing::OggPage> pages;
    ASSERT_TRUE(kestrelux::testing::parseOgg(heard, pages));
    std::vector<std::string> tags;
    for (size_t i = 0; i + 1 < pages.size(); ++i) {
        if (pages[i].flags & 0x02) tags.push_back(pages[i + 1].packets.at(0));
    }
    ASSERT_EQ(tags.size(), 3u) << "the stream as the listener joined it, then one for each title";
    EXPECT_EQ(tags[0].find("TITLE="), std::string::npos);
    EXPECT_NE(tags[1].find("TITLE=Army of Me"), std::string::npos);
    EXPECT_NE(tags[1].find("ARTIST=Bj\xC3\xB6rk"), std::string::npos);
    EXPECT_NE(tags[2].find("TITLE=Second Song"), std::string::npos);
    EXPECT_NE(tags[2].find("ARTIST=Quillon"), std::string::npos);

    const std::string heardPath = folder.file("whole.opus");
    qwtest::writeFile(heardPath, heard);
    const auto [code, report] = qwtest::runCommand({"opusinfo", heardPath});
    // A copy of a live stream that goes on has no end mark; opusinfo says so and must say nothing else.
    std::vector<std::string> warnings;
    for (size_t at = report.find("WARNING"); at != std::string::npos; at = report.find("WARNING", at + 1))
        warnings.push_back(report.substr(at, report.find('\n', at) - at));
    EXPECT_EQ(warnings, std::vector<std::string>{"WARNING: EOS not set on stream 3 (normal for live streams)"})
        << report;
    EXPECT_EQ(qwtest::decodeErrors(heardPath), "");
    std::vector<float> decoded;
    std::string log;
    ASSERT_TRUE(qwtest::decodeAudio(heardPath, folder.path(), decoded, log)) << log;

    // No gap and no repeat: what a decoder gives is as long as the granules say (the listener's copy
    // may begin mid-stream, where a decoder may or may not drop the first pre-skip) ...
    const auto preSkip = [&](size_t headPage) {
        const std::string& head = pages[headPage].packets.at(0);
        return static_cast<int64_t>(static_cast<uint8_t>(head.at(10)) | (static_cast<uint8_t>(head.at(11)) << 8));
    };
    size_t lastHead = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].flags & 0x02) lastHead = i;
    }
    const int64_t start = pages[2].granule - 960 * static_cast<int64_t>(pages[2].packets.size());
    const int64_t span = pages.back().granule - preSkip(lastHead) - start;
    const auto frames = static_cast<int64_t>(decoded.size() / 2);
    EXPECT_LE(frames, span);
    EXPECT_GE(frames, span - preSkip(0));
    // ... and it is the tone without a break in its phase.
    const auto tone = [](int64_t at) {
        return 0.3 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(at) / kSampleRate);
    };
    constexpr int64_t kSettle = 960;  // a decoder that starts mid-stream needs a moment
    auto errorFrom = [&](int64_t offset, int64_t from, int64_t to) {
        double largest = 0.0;
        for (int64_t i = from; i < to; ++i)
            largest = std::max(largest, std::abs(decoded[2 * static_cast<size_t>(i)] - tone(start + offset + i)));
        return largest;
    };
    int64_t offset = 0;
    for (int64_t candidate = 1; candidate <= preSkip(0); ++candidate) {
        if (errorFrom(candidate, kSettle, 2 * kSettle) < errorFrom(offset, kSettle, 2 * kSettle)) offset = candidate;
    }
    EXPECT_LT(errorFrom(offset, kSettle, frames), 0.05) << "offset " << offset;
    if (!statusTitle.empty()) {
        EXPECT_EQ(statusTitle, songText(second)) << "icecast2 names the title it read";
    }
}

// A server that keeps what it is sent and answers title updates as told.
class RecordingSink final : public qwtest::FakeSink {
public:
    struct Wire {
        std::mutex mutex;
        std::string bytes;  // guarded
        bool refuseTitles = false;
        std::atomic<bool> cut{false};  // the connection is lost at the next send
    };
    explicit RecordingSink(std::shared_ptr<Wire> wire) : m_wire(std::move(wire)) {}
    size_t send(const char* data, size_t length) override
    {
        if (m_wire->cut.load()) {
            m_state = SinkState::Failed;
            return 0;
        }
        std::lock_guard lock(m_wire->mutex);
        m_wire->bytes.append(data, length);
        return length;
    }
    bool updateTitle(const SinkConfig&, const StreamMetadata&, Message& error) override
    {
        if (!m_wire->refuseTitles) return true;
        error = Message::fromText("the server did not take the title: Mountpoint will not accept URL updates");
        return false;
    }
    bool titleUpdatesRefused() const override { return m_wire->refuseTitles; }
    bool supportsTitles() const override { return true; }
    const char* typeName() const override { return "Recording"; }

private:
    std::shared_ptr<Wire> m_wire;
};

// Titles go inside the stream only where the server refuses them and the format can carry them.
TEST(StreamOutputTitles, TitlesGoInsideTheStreamOnlyForAnOggOpusMountThatRefusesUpdates)
{
    struct Case {
        int format;
        bool refused;
        std::string report;
        bool inStream;
    };
    const Case cases[] = {
        {kFormatOpus, false, "Titles arrive at the server.", false},
        {kFormatOpus, true, "Titles go along with the stream.", true},
        {kFormatVorbis, true,
         "Title not accepted: the server did not take the title: Mountpoint will not accept URL updates.", false},
        {kFormatMp3, true,
         "Title not accepted: the server did not take the title: Mountpoint will not accept URL updates.", false},
    };
    const std::vector<float> block = toneBlock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format * 10 + c.refused);
        auto wire = std::make_shared<RecordingSink::Wire>();
        wire->refuseTitles = c.refused;
        StreamOutput::Options options;
        options.makeSink = [wire](int) { return std::make_unique<RecordingSink>(wire); };
        options.fetchListeners = noListenerCount;
        StreamOutput::Config config;
        config.format = c.format;
        config.encoder.sampleRate = kSampleRate;
        config.encoder.channels = 2;
        config.encoder.bitrateKbps = 128;
        config.sink.address.host = "127.0.0.1";
        qwtest::StatusRecorder recorder;
        StreamOutput output("radio", [&](StreamStatus s, const Message& m) { recorder.add("radio", s, m); },
                            options);
        const StreamMetadata title{"Quillon", "Inside", "", "", ""};
        ASSERT_TRUE(output.start(config, 4000ms, &title));
        ASSERT_TRUE(recorder.waitForStatus("radio", StreamStatus::Streaming));
        ASSERT_TRUE(recorder.waitFor([&](const auto& reports) {
            return std::any_of(reports.begin(), reports.end(), [&](const auto& r) { return r.text == c.report; });
        }));
        // Audio pushed after the answer: a title to carry goes into the stream with it.
        for (int i = 0; i < 20; ++i) output.pushAudio(block.data(), block.data(), kBlockFrames, false);
        output.stop();
        std::lock_guard lock(wire->mutex);
        EXPECT_EQ(wire->bytes.find("TITLE=Inside") != std::string::npos, c.inStream);
    }
}

// After a reconnect the encoder starts afresh: its first head already names the title, and the
// stream does not begin a second logical stream just for it.
TEST(StreamOutputTitles, AStreamThatCarriesItsTitlesStartsWithTheTitleAfterAReconnect)
{
    auto wire = std::make_shared<RecordingSink::Wire>();
    wire->refuseTitles = true;
    auto clock = std::make_shared<qwtest::ManualClock>();
    StreamOutput::Options options;
    options.clock = [clock] { return clock->now(); };
    options.makeSink = [wire](int) { return std::make_unique<RecordingSink>(wire); };
    options.fetchListeners = noListenerCount;
    StreamOutput::Config config;
    config.format = kFormatOpus;
    config.encoder.sampleRate = kSampleRate;
    config.encoder.channels = 2;
    config.sink.address.host = "127.0.0.1";
    qwtest::StatusRecorder recorder;
    StreamOutput output("radio", [&](StreamStatus s, const Message& m) { recorder.add("radio", s, m); }, options);
    const StreamMetadata title{"Quillon", "Kept", "", "", ""};
    ASSERT_TRUE(output.start(config, 4000ms, &title));
    ASSERT_TRUE(recorder.waitFor([](const auto& reports) {
        return std::any_of(reports.begin(), reports.end(),
                           [](const auto& r) { return r.text == "Titles go along with the stream."; });
    }));
    const std::vector<float> block = toneBlock();
    for (int i = 0; i < 5; ++i) output.pushAudio(block.data(), block.data(), kBlockFrames, false);

    wire->cut.store(true);
    ASSERT_TRUE(eventually([&] {
        output.pushAudio(block.data(), block.data(), kBlockFrames, false);
        return recorder.waitForStatus("radio", StreamStatus::Reconnecting, 1, 5ms);
    }));
    {
        std::lock_guard lock(wire->mutex);
        wire->bytes.clear();
    }
    wire->cut.store(false);
    clock->run(100ms);  // the reconnect wait passes within milliseconds
    ASSERT_TRUE(recorder.waitFor([](const auto& reports) {
        return std::count_if(reports.begin(), reports.end(),
                             [](const auto& r) { return r.text == "Connected to Recording"; }) == 2;
    }));
    clock->pause();
    for (int i = 0; i < 20; ++i) output.pushAudio(block.data(), block.data(), kBlockFrames, false);
    output.stop();

    std::lock_guard lock(wire->mutex);
    std::vector<kestrelux::testing::OggPage> pages;
    ASSERT_TRUE(kestrelux::testing::parseOgg(wire->bytes, pages));
    ASSERT_GE(pages.size(), 3u);
    EXPECT_NE(pages[1].packets.at(0).find("TITLE=Kept"), std::string::npos);
    EXPECT_EQ(std::count_if(pages.begin(), pages.end(), [](const auto& page) { return (page.flags & 0x02) != 0; }),
              1)
        << "one logical stream";
    const auto texts = recorder.reports();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const auto& r) { return r.text == "Titles go along with the stream."; }),
              1);
}

TEST(StreamOutputTitles, ATitleWaitsAsLongAsTheQueueTakesAtTheStreamsRateAndANewerOneReplacesIt)
{
    struct Case {
        uint32_t kbps;
        int blocks;  // pushed while the sender is held
        int64_t aboutMs;
    } const cases[] = {
        {128, 336, 8000},  // about 128000 bytes queued at 16000 bytes a second
        {32, 176, 4000},   // 4000 bytes a second, below the queue limit's 64 kbit/s floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kbps) + " kbit/s");
        auto line = std::make_shared<Line>(0);
        StreamOutput::Config config;
        config.encoder = mp3At(c.kbps);
        config.sink.address.host = "127.0.0.1";
        config.sink.address.port = 8000;
        qwtest::StatusRecorder recorder;
        StreamOutput output(
            "radio", [&](StreamStatus s, const Message& m) { recorder.add("radio", s, m); },
            line->options([](int) { return std::make_unique<AcceptingSink>(); }));
        const GateOpener opener{line};
        ASSERT_TRUE(output.start(config, 4000ms, nullptr));
        ASSERT_TRUE(recorder.waitForStatus("radio", StreamStatus::Streaming));

        const std::vector<float> block = toneBlock();
        const std::vector<size_t> chunks = chunksFor(config.encoder, block, c.blocks);
        for (int i = 0; i < c.blocks; ++i)
            output.pushAudio(block.data(), block.data(), kBlockFrames, false);
        ASSERT_TRUE(line->senderWaitsAfter(0));
        const uint64_t queued = queuedBehindFirst(chunks, 0, chunks.size());
        const int64_t delayMs = static_cast<int64_t>(queued * 1000 / (c.kbps * 125));
        EXPECT_NEAR(delayMs, c.aboutMs, 50) << queued << " bytes queued";

        const int64_t firstAt = line->nowMs();
        output.setMetadata({"Artist", "First", "", "", ""});
        line->clock.advance(std::chrono::milliseconds(delayMs - 1));
        ASSERT_TRUE(line->titleThreadWaitedAt(firstAt + delayMs - 1));
        EXPECT_TRUE(line->titlesSoFar().empty()) << "a millisecond early";

        // A second title within the first one's delay takes its place and waits its own delay.
        const int64_t secondAt = line->nowMs();
        output.setMetadata({"Artist", "Second", "", "", ""});
        line->clock.advance(std::chrono::milliseconds(delayMs - 1));
        ASSERT_TRUE(line->titleThreadWaitedAt(secondAt + delayMs - 1));
        EXPECT_TRUE(line->titlesSoFar().empty()) << "the first title's time has passed, but it was replaced";
        line->clock.advance(1ms);
        ASSERT_TRUE(line->waitFor([&] { return !line->titles.empty(); }));
        const std::vector<Line::Title> titles = line->titlesSoFar();
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_EQ(titles[0].text, "Artist - Second");
        EXPECT_EQ(titles[0].clockMs, secondAt + delayMs);
    }
}

std::string imageOf(const std::string& signature, size_t bytes)
{
    std::string out = signature;
    for (size_t i = out.size(); i < bytes; ++i)
        out.push_back(static_cast<char>(i * 31 + 7));
    return out;
}

class StreamOutputShoutcast2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_server.start({}, error)) << error;
        m_config.encoder = mp3At(128);
        m_config.serverType = kServerShoutcast2;
        m_config.sink.address.host = "127.0.0.1";
        m_config.sink.address.port = m_server.port();
        m_config.sink.address.password = "source-secret";
        m_config.sink.streamId = 1;
        m_config.sink.stationName = "Night Shift";
    }

    // Pushes audio, faster than real time, until the server has recorded `items` metadata items.
    bool pushUntilItems(StreamOutput& output, size_t items)
    {
        const std::vector<float> block = toneBlock();
        return eventually([&] {
            output.pushAudio(block.data(), block.data(), kBlockFrames, false);
            return m_server.waitFor(
                [&](const auto& all) { return !all.empty() && all.back().items.size() >= items; }, 5ms);
        });
    }

    std::vector<std::string> reportTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& report : m_recorder.reports())
            texts.push_back(report.text);
        return texts;
    }

    StreamOutput::Options options() const
    {
        StreamOutput::Options options;
        options.fetchListeners = noListenerCount;  // the test server has no status pages
        return options;
    }

    qwtest::Shoutcast2Server m_server;
    qwtest::TempDir m_dir;
    StreamOutput::Config m_config;
    qwtest::StatusRecorder m_recorder;
};

TEST_F(StreamOutputShoutcast2, LogoTitleAndCoverArriveWholeInsideTheStream)
{
    const std::string logo = imageOf("\xFF\xD8\xFF\xE0", 40000);    // three messages
    const std::string cover = imageOf("\x89PNG\r\n\x1a\n", 60000);  // four
    qwtest::writeFile(m_dir.file("logo.jpg"), logo);
    qwtest::writeFile(m_dir.file("cover.png"), cover);
    m_config.stationLogoPath = m_dir.file("logo.jpg");
    StreamOutput output(
        "sc2", [&](StreamStatus s, const Message& m) { m_recorder.add("sc2", s, m); }, options());
    const StreamMetadata first{"Tom & Jerry", "<Live>", "Best Of", m_dir.file("cover.png"), "2001"};
    ASSERT_TRUE(output.start(m_config, 4000ms, &first));
    ASSERT_TRUE(m_recorder.waitForStatus("sc2", StreamStatus::Streaming));
    ASSERT_TRUE(pushUntilItems(output, 3));

    auto connection = m_server.connections().back();
    EXPECT_EQ(connection.errors, std::vector<std::string>{});
    ASSERT_EQ(connection.items.size(), 3u);
    EXPECT_EQ(connection.items[0].type, 0x4000);  // JPEG station logo
    EXPECT_EQ(connection.items[0].parts, 3);
    EXPECT_EQ(connection.items[0].data, logo);
    EXPECT_EQ(connection.items[1].type, 0x3902);
    EXPECT_EQ(
        connection.items[1].data,
        qwtest::xmlFor("<TIT2>&lt;Live&gt;</TIT2>\n<TPE1>Tom &amp; Jerry</TPE1>\n<TALB>Best Of</TALB>\n"));
    EXPECT_EQ(connection.items[2].type, 0x4101);  // PNG cover
    EXPECT_EQ(connection.items[2].parts, 4);
    EXPECT_EQ(connection.items[2].data, cover);

    // A title whose cover file has gone still goes, with an empty cover, and the output says why.
    output.setMetadata({"Second", "Song", "", m_dir.file("gone.png"), ""});
    ASSERT_TRUE(pushUntilItems(output, 5));
    connection = m_server.connections().back();
    EXPECT_EQ(connection.errors, std::vector<std::string>{});
    ASSERT_EQ(connection.items.size(), 5u);
    EXPECT_EQ(connection.items[3].type, 0x3902);
    EXPECT_EQ(connection.items[3].data, qwtest::xmlFor("<TIT2>Song</TIT2>\n<TPE1>Second</TPE1>\n"));
    EXPECT_EQ(connection.items[4].type, 0x4100);
    EXPECT_EQ(connection.items[4].data, "");
    EXPECT_EQ(m_server.connections().size(), 1u);
    output.stop();

    const auto texts = reportTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Titles and covers go along with the stream."), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "Shoutcast 2: cover not found: " + m_dir.file("gone.png") + "."),
              1);
}

TEST_F(StreamOutputShoutcast2, AMissingStationLogoIsReportedAndTheStreamRunsWithoutIt)
{
    m_config.stationLogoPath = m_dir.file("missing.jpg");
    StreamOutput output(
        "sc2", [&](StreamStatus s, const Message& m) { m_recorder.add("sc2", s, m); }, options());
    const StreamMetadata title{"Artist", "Song", "", "", ""};
    ASSERT_TRUE(output.start(m_config, 4000ms, &title));
    ASSERT_TRUE(m_recorder.waitForStatus("sc2", StreamStatus::Streaming));
    ASSERT_TRUE(pushUntilItems(output, 2));
    const auto connection = m_server.connections().back();
    ASSERT_EQ(connection.items.size(), 2u);
    EXPECT_EQ(connection.items[0].type, 0x3902);
    EXPECT_EQ(connection.items[1].type, 0x4100);
    const auto texts = reportTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Station logo not found: " + m_dir.file("missing.jpg"));
}

}  // namespace

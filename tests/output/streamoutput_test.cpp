/*
 * Tests StreamOutput without a server: the static send-queue limit derived from bitrate and buffer
 * time, the defaults of Config and Stats, and what a start that fails reports and leaves behind.
 */
#include "output/streamoutput.h"

#include <gtest/gtest.h>

using namespace kestrelux;
using namespace std::chrono_literals;

// The limit is the bytes of the buffer time at the bitrate, raised to a floor of 262144 bytes. For
// example, 525 kbit/s × 4 s = 65625 bytes/s × 4 = 262500 bytes, just above the floor. A bitrate of
// 0 is counted as 64 kbit/s.
TEST(StreamOutputQueue, LimitIsTheLargerOfTheBufferTimeAndTheFloor)
{
    struct Case {
        uint32_t kbps;
        std::chrono::milliseconds buffer;
        uint64_t bytes;
    };
    const Case cases[] = {
        {0, 4000ms, 262144},            // no bitrate counts as 64 kbit/s: 32000 bytes, raised
        {64, 4000ms, 262144},           //
        {128, 4000ms, 262144},          // 64000 bytes, raised
        {320, 4000ms, 262144},          // 160000 bytes, raised
        {524, 4000ms, 262144},          // 262000 bytes, raised
        {525, 4000ms, 262500},          // the first bitrate above the floor
        {1411, 4000ms, 705500},         //
        {128, 20000ms, 320000},         // a longer buffer
        {320, 0ms, 262144},             //
        {4000000, 4000ms, 2000000000},  // no 32-bit overflow
    };
    // 4000000 kbit/s × 4000 ms has intermediate products far beyond 32 bits, so the last case
    // catches a narrow multiply.
    for (const Case& c : cases)
        EXPECT_EQ(StreamOutput::queueLimitFor(c.kbps, c.buffer), c.bytes)
            << c.kbps << " kbit/s, " << c.buffer.count();
}

TEST(StreamOutputConfig, DefaultsDescribeAnMp3StreamToIcecast)
{
    const StreamOutput::Config config;
    EXPECT_EQ(config.format, kFormatMp3);
    EXPECT_EQ(config.encoder.bitrateKbps, 128u);
    EXPECT_EQ(config.serverType, kServerIcecast2);
    EXPECT_EQ(config.sink.address.scheme, "http");
    EXPECT_EQ(config.sink.address.path, "/");
    EXPECT_EQ(config.sink.streamId, 1);
    EXPECT_EQ(config.retry.maxAttempts, 0);
    EXPECT_EQ(config.retry.initialDelayMs, 1000);
    EXPECT_EQ(config.retry.maxDelayMs, 60000);
    EXPECT_DOUBLE_EQ(config.retry.factor, 2.0);
    EXPECT_DOUBLE_EQ(config.retry.jitter, 0.2);
    EXPECT_TRUE(config.retry.phases.empty());
    EXPECT_FALSE(config.processing.has_value());
    EXPECT_TRUE(config.agcEnabled);
    EXPECT_TRUE(config.sendTitles);
    EXPECT_TRUE(config.sendCover);
    // A fresh Stats has -1 for both listener counts and an empty note.
    const StreamOutput::Stats stats;
    EXPECT_EQ(stats.listeners, -1);
    EXPECT_EQ(stats.peakListeners, -1);
    EXPECT_TRUE(stats.listenerNote.isEmpty());
}

// An unknown encoder format and an unknown server type both end in a single Failed report with the
// same generic text. A later stop, even repeated, reports nothing and leaves the status Failed.
TEST(StreamOutputLifecycle, FailedStartReportsAndStopsSilently)
{
    std::vector<std::pair<StreamStatus, std::string>> reports;
    StreamOutput output("bad",
                        [&](StreamStatus s, const Message& m) { reports.emplace_back(s, m.render()); });
    StreamOutput::Config config;
    config.format = 99;  // no such encoder
    EXPECT_FALSE(output.start(config, 4000ms, nullptr));
    config.format = kFormatMp3;
    config.serverType = 7;  // no such sink
    StreamOutput second("bad",
                        [&](StreamStatus s, const Message& m) { reports.emplace_back(s, m.render()); });
    EXPECT_FALSE(second.start(config, 4000ms, nullptr));
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& [status, text] : reports) {
        EXPECT_EQ(status, StreamStatus::Failed);
        EXPECT_EQ(text, "The stream encoder could not start.");
    }
    output.stop();
    output.stop();
    EXPECT_EQ(reports.size(), 2u);  // stop after a failed start reports nothing
    EXPECT_EQ(output.stats().status, StreamStatus::Failed);
}

// When the encoder refuses its settings, its own reason follows the generic text after a colon.
TEST(StreamOutputLifecycle, AnEncoderThatRefusesItsSettingsSaysWhich)
{
    std::string text;
    StreamOutput output("bad", [&](StreamStatus, const Message& m) { text = m.render(); });
    StreamOutput::Config config;
    config.format = kFormatMp3;
    config.encoder.sampleRate = 44100;
    config.encoder.channels = 6;
    EXPECT_FALSE(output.start(config, 4000ms, nullptr));
    EXPECT_EQ(text, "The stream encoder could not start: The MP3 encoder takes 1 or 2 channels, not 6.");
}

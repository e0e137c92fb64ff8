/*
 * Checks the values that a default-constructed AppConfig, ServerProfile, ProcessingSettings and
 * ScheduleBlock start with, and that copying an AppConfig gives a deep, independent value. The
 * ConfigStore tests compare loaded files against AppConfig(), so these defaults are also what an
 * empty version-1 file loads as.
 */
#include "config/appconfig.h"

#include <gtest/gtest.h>

namespace kestrelux {
namespace {

TEST(AppConfig, Defaults)
{
    // Default construction alone must produce these values, so changing a default here also
    // changes what ConfigStore's default comparisons expect.
    const AppConfig config;
    EXPECT_EQ(config.version, 1);
    EXPECT_TRUE(config.servers.empty());
    EXPECT_TRUE(config.activeServerId.empty());
    EXPECT_EQ(config.recording.bitrateKbps, 192);
    // The pattern is compared as plain text; nothing here expands its placeholders.
    EXPECT_EQ(config.recording.pattern, "%Y-%m-%d %H-%M-%S - %station%.%ext%");
    EXPECT_EQ(config.recording.splitHourBeforeMin, 2);
    EXPECT_EQ(config.recording.splitHourAfterMin, 5);
    EXPECT_EQ(config.metadata.tcpPort, 9002);
    EXPECT_EQ(config.metadata.settleMs, 2000);
    EXPECT_EQ(config.metadata.player, "Spotify");
    EXPECT_EQ(config.historyKeepDays, 90);
    EXPECT_EQ(config.language, "auto");
    EXPECT_EQ(config.formatLocale, "auto");
    EXPECT_TRUE(config.video.enabled);
    EXPECT_EQ(config.video.videoBitrateKbps, 2500);
    EXPECT_TRUE(config.audio.loopback);
    EXPECT_TRUE(config.minimizeToTray);
    EXPECT_FALSE(config.debugLog);

    // Processing defaults correspond to the "normal" preset that ConfigStore keeps for an empty
    // processing object.
    const ProcessingSettings& p = config.processing;
    EXPECT_EQ(p.preset, "normal");
    EXPECT_TRUE(p.highPassEnabled);
    EXPECT_EQ(p.highPassHz, 70);
    EXPECT_FALSE(p.multibandEnabled);
    EXPECT_EQ(p.multibandThresholdHighDb, -26.0f);
    EXPECT_EQ(p.compressorMakeupDb, 2.0f);
    EXPECT_EQ(p.limiterCeilingDb, -1.0f);

    // Default days is 31, which sets the lowest five of the seven day bits that ConfigStore keeps
    // when it masks with 127.
    const ScheduleBlock block;
    EXPECT_EQ(block.days, 31);
    EXPECT_EQ(block.durationMinutes, 60);
    EXPECT_TRUE(block.record);
    EXPECT_FALSE(block.stream);
}

TEST(ServerProfile, Defaults)
{
    const ServerProfile server;
    EXPECT_TRUE(server.id.empty());
    EXPECT_EQ(server.name, "New server");
    EXPECT_EQ(server.type, ServerType::Icecast2);
    EXPECT_TRUE(server.enabled);
    EXPECT_EQ(server.username, "source");
    EXPECT_EQ(server.format, "mp3");
    EXPECT_EQ(server.bitrateKbps, 128);
    EXPECT_EQ(server.sampleRate, 44100);
    EXPECT_EQ(server.channels, 2);
    EXPECT_EQ(server.shoutcastStreamId, 1);
    EXPECT_TRUE(server.useDefaultProcessing);
    EXPECT_TRUE(server.agcEnabled);
    EXPECT_TRUE(server.sendTitles);
    EXPECT_TRUE(server.sendCover);
    EXPECT_TRUE(server.countsForListenerFile);
    EXPECT_TRUE(server.useDefaultVideo);
    EXPECT_FALSE(server.autoConnect);
}

TEST(AppConfig, CopiesShareNothing)
{
    AppConfig original;
    ServerProfile server;
    server.id = "0123456789ab";
    server.processing.preset = "loud";
    original.servers.push_back(server);
    original.schedule.push_back(ScheduleBlock{});

    // Assignment must copy nested vectors and each server's processing deeply, so edits made
    // through copy leave original unchanged.
    AppConfig copy = original;
    copy.servers[0].name = "Changed";
    copy.servers[0].processing.preset = "radio";
    copy.schedule[0].days = 1;
    EXPECT_EQ(original.servers[0].name, "New server");
    EXPECT_EQ(original.servers[0].processing.preset, "loud");
    EXPECT_EQ(original.schedule[0].days, 31);

    // Only moved is read after this; copy is left moved-from and is not touched again.
    AppConfig moved = std::move(copy);
    EXPECT_EQ(moved.servers[0].name, "Changed");
    // Relies on operator== comparing nested servers, where the changed name alone makes the two
    // differ.
    EXPECT_NE(moved, original);
}

}  // namespace
}  // namespace kestrelux

/*
 * Tests readButt, which imports butt settings files. It covers fixture files as butt wrote them,
 * variants made by replacing text in a fixture, and inputs it must refuse. Expected servers are
 * built by helpers that fill ServerFields and pass them through nightShow, so each one carries the
 * selected station's details, and expectServer compares them field by field. EditedFiles applies
 * each case's replacement pairs to the three-server fixture through editedFixture, then runs that
 * case's own check on the result. Expected notes are the user-facing texts and are compared word
 * for word.
 */
#include "import/settingsimport.h"
#include "tests/import/importfixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrelux::SettingsImport {
namespace {

using qwtest::editedFixture;
using qwtest::expectServer;
using qwtest::importFixture;
using qwtest::notesOf;
using qwtest::ServerFields;

// Fixture shared by the main test and every edited case.
const char* const kThreeServers = "butt/three-servers.buttrc";
const char* const kCompressorNote = "butt's compressor becomes the AGC, with a limiter added for safety.";
const char* const kLastLineNote = "Titles: butt read the last line of the file; Quillonwave reads the first "
                                  "(or uses a format in Settings > "
                                  "Titles).";

// The station section butt has selected ("icy"), not the first one it lists ("icy_ent").
ServerFields nightShow(ServerFields fields)
{
    fields.stationName = "Night Show";
    fields.genre = "Electronic";
    fields.description = "Late night beats";
    fields.homepage = "https://night.example.org";
    return fields;
}

ServerFields studioIcecast()
{
    ServerFields f;
    f.name = "Studio Icecast";
    f.type = ServerType::Icecast2;
    f.url = "http://icecast.example.org:8000/live.mp3";
    f.username = "source";
    f.format = "mp3";
    // Off, because butt names another server as selected, and only the selected one is switched
    // on.
    f.enabled = false;
    f.password = "hackme1";
    return nightShow(f);
}

ServerFields backupShout()
{
    ServerFields f;
    f.name = "Backup Shout";
    f.type = ServerType::Shoutcast1;
    f.url = "http://203.0.113.7:8010";  // butt's "(none)" mount adds no path
    f.username = "source";              // nor is "(none)" a user name
    f.format = "mp3";
    f.enabled = false;
    f.password = "shoutpass";
    return nightShow(f);
}

ServerFields tlsRelay()
{
    ServerFields f;
    f.name = "TLS Relay";
    f.type = ServerType::Icecast2;
    // The URL stays http even with TLS on; encryption is carried by useTls, not by the scheme.
    f.url = "http://relay.example.net:8443/night";
    f.username = "dj";
    f.useTls = true;
    f.format = "mp3";
    f.enabled = true;  // the server butt has selected
    f.password = "relaysecret";
    return nightShow(f);
}

TEST(ButtReader, ThreeServersAsButtWroteThem)
{
    const Result result = readButt(importFixture(kThreeServers));
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.program, "butt");
    // Servers come out in the order of butt's list, each with the same station details.
    ASSERT_EQ(result.servers.size(), 3u);
    expectServer(result.servers[0], studioIcecast());
    expectServer(result.servers[1], backupShout());
    expectServer(result.servers[2], tlsRelay());

    ASSERT_TRUE(result.recording);
    RecordingSettings recording;
    recording.enabled = true;
    recording.directory = "/home/dj/Recordings/";
    // The fixture's .mp3 ending becomes %ext%, so the extension follows whichever format is used.
    recording.pattern = "rec_%Y%m%d-%H%M%S.%ext%";
    recording.splitMinutes = 60;
    EXPECT_EQ(*result.recording, recording);

    ASSERT_TRUE(result.processing);
    // High-pass and leveler are off and only the compressor is carried over, so the preset is
    // custom. The fixture's attack of 0.01 s and release of 1.0 s appear here in milliseconds.
    ProcessingSettings processing;
    processing.preset = "custom";
    processing.highPassEnabled = false;
    processing.levelerEnabled = false;
    processing.compressorThresholdDb = -20.0f;
    processing.compressorRatio = 5.0f;
    processing.compressorAttackMs = 10.0f;
    processing.compressorReleaseMs = 1000.0f;
    processing.compressorMakeupDb = 0.0f;
    EXPECT_EQ(*result.processing, processing);

    ASSERT_TRUE(result.titles);
    TitleSourceSettings titles;
    titles.source = "file";
    titles.filePath = "/home/dj/nowplaying.txt";
    EXPECT_EQ(*result.titles, titles);
    // Notes keep a fixed order: the compressor note first, then the titles note.
    EXPECT_EQ(notesOf(result), (std::vector<std::string>{kCompressorNote, kLastLineNote}));
}

TEST(ButtReader, ServersAddedInButtsWindowWithTheirListLost)
{
    const Result result = readButt(importFixture("butt/gui-added-servers.buttrc"));
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    ASSERT_EQ(result.servers.size(), 3u);
    // the listed server first, then the others in file order
    expectServer(result.servers[0], tlsRelay());
    expectServer(result.servers[1], studioIcecast());
    expectServer(result.servers[2], backupShout());
    EXPECT_FALSE(result.processing);
    EXPECT_FALSE(result.titles);
    EXPECT_TRUE(result.notes.isEmpty());
    // Station sections lack a server's keys and stay stations.
    const Result stations =
        readButt(editedFixture("butt/gui-added-servers.buttrc", {{"pub = 0", "pub = 0\ntype = 1"}}));
    EXPECT_EQ(stations.servers.size(), 3u);
}

TEST(ButtReader, FirstStartFileHasOnlyRecording)
{
    // Having no servers is not an error here, unlike in the refusals below; the recording section
    // alone is imported, as mp3 at 192 kbps.
    const Result result = readButt(importFixture("butt/first-start.buttrc"));
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_TRUE(result.servers.empty());
    ASSERT_TRUE(result.recording);
    EXPECT_TRUE(result.recording->enabled);
    EXPECT_EQ(result.recording->directory, "/home/dj/");
    EXPECT_EQ(result.recording->format, "mp3");
    EXPECT_EQ(result.recording->bitrateKbps, 192);
    EXPECT_FALSE(result.processing);
    EXPECT_FALSE(result.titles);
    EXPECT_TRUE(result.notes.isEmpty());
}

// Each pair in edits replaces text that matches its first string with its second; check then
// inspects what readButt returned.
struct EditCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;
    std::function<void(const Result&)> check;
};

TEST(ButtReader, EditedFiles)
{
    const EditCase cases[] = {
        {"one codec for every server; Shoutcast 1 falls back to MP3",
         {{"codec = mp3\nresample_mode", "codec = opus\nresample_mode"}},
         [](const Result& r) {
             // The file has two codec keys. Anchoring the edit on resample_mode picks the stream
             // codec, not the recording codec that stands before start_rec.
             ASSERT_EQ(r.servers.size(), 3u);
             // One codec applies to every server. The Shoutcast 1 server keeps mp3 and gets a note
             // instead.
             EXPECT_EQ(r.servers[0].profile.format, "opus");
             EXPECT_EQ(r.servers[1].profile.format, "mp3");
             EXPECT_EQ(r.servers[2].profile.format, "opus");
             EXPECT_EQ(notesOf(r)[0],
                       "Backup Shout: a Shoutcast 1 server only carries MP3; switched to MP3.");
         }},
        {"TLS on a Shoutcast server",
         {{"type = 0\ntls = 0", "type = 0\ntls = 1"}},
         [](const Result& r) {
             ASSERT_EQ(r.servers.size(), 3u);
             // The server is kept but loses its TLS flag, and the note warns that it may not
             // connect.
             EXPECT_FALSE(r.servers[1].profile.useTls);
             EXPECT_EQ(notesOf(r)[0],
                       "Backup Shout: butt uses TLS/SSL for this Shoutcast server; Quillonwave only "
                       "encrypts Icecast connections. It may not connect.");
         }},
        {"older layout: the full list in \"server\", the switched-on ones in \"srv_ent\"",
         {{"server = TLS Relay\nsrv_ent = Studio Icecast;Backup Shout;TLS Relay",
           "server = Studio Icecast;Backup Shout;TLS Relay\nsrv_ent = Backup Shout"}},
         [](const Result& r) {
             ASSERT_EQ(r.servers.size(), 3u);
             // In this layout, server gives the full list and its order, while srv_ent names the
             // switched-on servers, so only Backup Shout is enabled.
             EXPECT_EQ(r.servers[0].profile.name, "Studio Icecast");
             EXPECT_FALSE(r.servers[0].profile.enabled);
             EXPECT_TRUE(r.servers[1].profile.enabled);
             EXPECT_FALSE(r.servers[2].profile.enabled);
         }},
        {"no selection: every server is switched on",
         {{"server = TLS Relay\n", "server = \n"}},
         [](const Result& r) {
             // An empty selection switches every server on rather than none.
             ASSERT_EQ(r.servers.size(), 3u);
             for (const ImportedServer& s : r.servers)
                 EXPECT_TRUE(s.profile.enabled) << s.profile.name;
         }},
        {"a listed server without a section, and one of an unknown type",
         {{"srv_ent = Studio Icecast;Backup Shout;TLS Relay",
           "srv_ent = Ghost;Studio Icecast;Backup Shout;TLS Relay"},
          {"type = 0\n", "type = 2\n"}},
         [](const Result& r) {
             // Each problem skips one server and adds one note. The remaining servers keep their
             // order, and the notes follow the list order: Ghost first, then Backup Shout.
             ASSERT_EQ(r.servers.size(), 2u);
             EXPECT_EQ(r.servers[0].profile.name, "Studio Icecast");
             EXPECT_EQ(r.servers[1].profile.name, "TLS Relay");
             EXPECT_EQ(notesOf(r)[0], "Server \"Ghost\" is listed but has no settings; skipped.");
             EXPECT_EQ(notesOf(r)[1],
                       "Server \"Backup Shout\" uses a server type Quillonwave does not support; skipped.");
         }},
        {"the selected station section is missing",
         {{"icy = Night Show\n", "icy = Gone\n"},
          {"icy_ent = Main Station;Night Show", "icy_ent = Main Station;Gone"}},
         [](const Result& r) {
             // A selected station with no section of its own still gives its name, but with an
             // empty genre and not public.
             ASSERT_EQ(r.servers.size(), 3u);
             EXPECT_EQ(r.servers[0].profile.stationName, "Gone");
             EXPECT_EQ(r.servers[0].profile.genre, "");
             EXPECT_FALSE(r.servers[0].profile.isPublic);
         }},
        {"no station selected: the first listed one, public",
         {{"icy = Night Show\n", "icy = \n"}},
         [](const Result& r) {
             ASSERT_EQ(r.servers.size(), 3u);
             // The last server is checked to show that the chosen station applies to every server,
             // not only to the first.
             EXPECT_EQ(r.servers[2].profile.stationName, "Main Station");
             EXPECT_EQ(r.servers[2].profile.genre, "Jazz");
             EXPECT_TRUE(r.servers[2].profile.isPublic);
         }},
        {"sample rate, channels and bitrate out of range",
         {{"samplerate = 44100\nbitrate = 128\nchannel = 2", "samplerate = 96000\nbitrate = 7\nchannel = 1"}},
         [](const Result& r) {
             // The out-of-range sample rate and bitrate come out as 44100 and 128, while one
             // channel is accepted as it is.
             ASSERT_EQ(r.servers.size(), 3u);
             EXPECT_EQ(r.servers[0].profile.sampleRate, 44100);
             EXPECT_EQ(r.servers[0].profile.channels, 1);
             EXPECT_EQ(r.servers[0].profile.bitrateKbps, 128);
         }},
        {"recording: WAV, an unknown date code, split on the hour",
         {{"codec = mp3\nstart_rec", "codec = wav\nstart_rec"},
          {"filename = rec_%Y%m%d-%H%M%S.mp3", "filename = show_%i.MP3"},
          {"sync_to_hour  = 0", "sync_to_hour  = 1"},
          {"split_time = 60", "split_time = -3"},
          {"folder = /home/dj/Recordings/", "folder = C:\\Users\\dj\\Rec"}},
         [](const Result& r) {
             // WAV becomes FLAC with a note, and %i counts as an unknown date code. The upper-case
             // .MP3 ending still becomes %ext%, the negative split time gives 0 minutes, and
             // backslashes in the folder become forward slashes.
             ASSERT_TRUE(r.recording);
             EXPECT_EQ(r.recording->format, "flac");
             EXPECT_EQ(r.recording->pattern, "show_%i.%ext%");
             EXPECT_TRUE(r.recording->splitOnWholeHour);
             EXPECT_EQ(r.recording->splitMinutes, 0);
             EXPECT_EQ(r.recording->directory, "C:/Users/dj/Rec");
             EXPECT_EQ(notesOf(r)[0], "Recording: WAV recordings become FLAC (same quality, smaller files).");
             EXPECT_EQ(notesOf(r)[1],
                       "Recording: the file name uses date codes Quillonwave does not know; check it "
                       "in Settings > Recording.");
         }},
        {"recording name without extension; no folder",
         {{"filename = rec_%Y%m%d-%H%M%S.mp3", "filename = rec"},
          {"folder = /home/dj/Recordings/", "folder = "}},
         [](const Result& r) {
             // A name without an extension gets .%ext% appended, and an empty folder leaves
             // recording switched off.
             ASSERT_TRUE(r.recording);
             EXPECT_EQ(r.recording->pattern, "rec.%ext%");
             EXPECT_FALSE(r.recording->enabled);
         }},
        {"compressor times in seconds; a value that is not a number",
         {{"attack = 0.010000", "attack = 0.005"},
          {"release = 1.000000", "release = 0.2"},
          {"ratio = 5.000000", "ratio = x"}},
         [](const Result& r) {
             // Seconds become milliseconds: 0.005 s gives 5 ms, 0.2 s gives 200 ms. The ratio that
             // is not a number reads as 0, and the added limiter is on at -1 dB.
             ASSERT_TRUE(r.processing);
             EXPECT_FLOAT_EQ(r.processing->compressorAttackMs, 5.0f);
             EXPECT_FLOAT_EQ(r.processing->compressorReleaseMs, 200.0f);
             EXPECT_FLOAT_EQ(r.processing->compressorRatio, 0.0f);
             EXPECT_TRUE(r.processing->limiterEnabled);
             EXPECT_FLOAT_EQ(r.processing->limiterCeilingDb, -1.0f);
         }},
        {"compressor and title file off",
         {{"compressor = 1", "compressor = 0"}, {"song_update = 1", "song_update = 0"}},
         [](const Result& r) {
             // With both switched off there is no processing, no titles and no note at all.
             EXPECT_FALSE(r.processing);
             EXPECT_FALSE(r.titles);
             EXPECT_TRUE(r.notes.isEmpty());
         }},
        {"titles from a web address",
         {{"read_last_line = 1", "read_last_line = 0\nsong_update_url_active = 1"}},
         [](const Result& r) {
             // Only the last note is checked, because the compressor note still comes before it.
             EXPECT_EQ(notesOf(r).back(), "Titles from a web address are not supported yet; not imported.");
         }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every edited file must still read without error before its own check runs.
        const Result result = readButt(editedFixture(kThreeServers, c.edits));
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        c.check(result);
    }
}

TEST(ButtReader, Refusals)
{
    // A section named Main with a capital letter is not taken as butt's main section, so that file
    // is refused outright. A main section whose servers have no sections, or whose only server has
    // an unsupported type, gives the no-servers error instead.
    const std::pair<QByteArray, const char*> cases[] = {
        {"[Main]\nserver = A\n[A]\naddress = x\n", "This is not a butt settings file."},
        {"[main]\nserver = A;B\n", "No servers found in this butt file."},
        {"[main]\nsrv_ent = A\n[A]\ntype = 5\n", "No servers found in this butt file."},
    };
    for (const auto& [data, error] : cases)
        EXPECT_EQ(readButt(data).error.toStdString(), error) << data.toStdString();
}

}  // namespace
}  // namespace kestrelux::SettingsImport

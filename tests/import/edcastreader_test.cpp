/*
 * Checks the Edcast reader on three encoder files, on edited copies of the first, and on texts it
 * must refuse. Each FileCase is read with readEdcast. Its server is compared field by field
 * through expectServer, and its recording and notes are compared whole. EditedFiles changes one
 * key at a time, so each block shows how one value is turned into a profile field. Refusals shows
 * which keys mark text as an Edcast file.
 */
#include "import/settingsimport.h"
#include "tests/import/importfixtures.h"

#include <gtest/gtest.h>

namespace kestrelux::SettingsImport {
namespace {

using qwtest::editedFixture;
using qwtest::expectServer;
using qwtest::importFixture;
using qwtest::notesOf;
using qwtest::ServerFields;

// One expected import: the fixture path, the server as expectServer compares it, the recording
// (left empty when the file saves nothing), and the notes in the order the reader adds them.
struct FileCase {
    const char* file;
    ServerFields server;
    std::optional<RecordingSettings> recording;
    std::vector<std::string> notes;
};

// An enabled recording into `folder` with the given format and bitrate, as expected from a fixture
// that has saving switched on.
RecordingSettings recordingIn(const char* folder, const char* format, int kbps)
{
    RecordingSettings r;
    r.enabled = true;
    r.directory = folder;
    r.format = format;
    r.bitrateKbps = kbps;
    return r;
}

TEST(EdcastReader, Files)
{
    // A field a case leaves unset must equal its ServerFields default. Case 0 therefore expects 2
    // channels, and case 2 expects 44100 Hz and 2 channels.
    FileCase cases[3];
    {
        FileCase& c = cases[0];
        c.file = "edcast/edcast_0.cfg";
        ServerFields& f = c.server;
        f.name = "Example FM";
        f.type = ServerType::Icecast2;
        f.url = "http://radio.example.com:8000/edcast.mp3";
        f.username = "source";
        f.format = "mp3";
        f.bitrateKbps = 192;
        f.sampleRate = 48000;
        f.stationName = "Example FM";
        f.genre = "Talk";
        f.description = "Edcast test stream";
        f.homepage = "https://radio.example.com";
        f.isPublic = true;
        f.password = "edc@st-pass";
        // The recording repeats the stream's format and bitrate.
        c.recording = recordingIn("C:/Users/dj/Music/edcast", "mp3", 192);
    }
    {
        FileCase& c = cases[1];
        c.file = "edcast/oddcast_shoutcast.cfg";
        ServerFields& f = c.server;
        f.name = "203.0.113.20";  // no stream name: the host
        f.type = ServerType::Shoutcast1;
        f.url = "http://203.0.113.20:8010";
        f.username = "source";
        f.format = "mp3";
        f.bitrateKbps = 96;
        f.sampleRate = 22050;
        // Mono is kept as it is.
        f.channels = 1;
        f.genre = "Rock";
        f.password = "shout-secret";  // the key written in capitals
        // The file's encoder is not MP3, so the Shoutcast 1 rule switches it and adds this note.
        // No recording is expected, so `recording` stays empty.
        c.notes = {"203.0.113.20: a Shoutcast 1 server only carries MP3; switched to MP3."};
    }
    {
        FileCase& c = cases[2];
        c.file = "edcast/altacast_icecast1.cfg";
        ServerFields& f = c.server;
        f.name = "Legacy Radio";
        f.type = ServerType::Icecast2;
        f.url = "http://legacy.example.org:8001/legacy";
        f.username = "source";
        f.format = "mp3";
        f.bitrateKbps = 48;
        f.stationName = "Legacy Radio";
        f.password = "alta";
        c.recording = recordingIn("D:/Rec/alta", "mp3", 48);
        // The server-type note comes before the format note.
        c.notes = {"Legacy Radio: Icecast 1 is taken over as Icecast 2.",
                   "Legacy Radio: AAC is not available in Quillonwave; MP3 is used instead."};
    }
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.file);
        const Result result = readEdcast(importFixture(c.file));
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(result.program, "Edcast");
        ASSERT_EQ(result.servers.size(), 1u);
        expectServer(result.servers[0], c.server);
        EXPECT_EQ(result.recording, c.recording);
        EXPECT_EQ(notesOf(result), c.notes);
        // The Edcast reader fills neither processing nor titles.
        EXPECT_FALSE(result.processing);
        EXPECT_FALSE(result.titles);
    }
}

TEST(EdcastReader, EditedFiles)
{
    const char* file = "edcast/edcast_0.cfg";
    {
        // "eighty" is not a whole number, so the port reads as 0 and still goes into the URL. 500
        // kbps is outside the importable range, so the default of 128 is used, and the recording
        // follows it.
        const Result r = readEdcast(editedFixture(
            file, {{"Port=8000", "Port=eighty"}, {"BitrateNominal=192", "BitrateNominal=500"}}));
        ASSERT_EQ(r.servers.size(), 1u);
        EXPECT_EQ(r.servers[0].profile.url, "http://radio.example.com:0/edcast.mp3");
        EXPECT_EQ(r.servers[0].profile.bitrateKbps, 128);
        EXPECT_EQ(r.recording->bitrateKbps, 128);
    }
    {
        // An Opus encoder records Opus.
        const Result r = readEdcast(editedFixture(file, {{"Encode=MP3 Lame", "Encode=Opus"}}));
        ASSERT_TRUE(r.recording);
        EXPECT_EQ(r.recording->format, "opus");
        EXPECT_TRUE(r.notes.isEmpty());
    }
    {
        // FLAC is not streamed; the server and its recording use MP3.
        const Result r = readEdcast(editedFixture(file, {{"Encode=MP3 Lame", "Encode=Ogg FLAC"}}));
        EXPECT_EQ(r.servers[0].profile.format, "mp3");
        // The recording is MP3 as well, not FLAC: it takes the server's format, not the encoder's.
        EXPECT_EQ(r.recording->format, "mp3");
        EXPECT_EQ(notesOf(r), std::vector<std::string>{
                                  "Example FM: FLAC is too heavy for streaming; MP3 is used instead."});
    }
    {
        const Result r = readEdcast(editedFixture(file, {{"SaveDirectoryFlag=1", "SaveDirectoryFlag=0"}}));
        // With saving switched off there is no recording at all.
        EXPECT_FALSE(r.recording);
    }
}

TEST(EdcastReader, Refusals)
{
    const char* error = "This is not an Edcast, Oddcast or AltaCast encoder file (*.cfg).";
    // ServerType alone, or Server alone, is not enough; the file needs both keys.
    EXPECT_EQ(readEdcast("ServerType=Icecast2\nPort=8000\n").error.toStdString(), error);
    EXPECT_EQ(readEdcast("Server=example\n").error.toStdString(), error);
    // Only the keys before any section header count.
    EXPECT_EQ(readEdcast("[encoder]\nServerType=Icecast2\nServer=example\n").error.toStdString(), error);
    // The keys match in any letter case and may be empty: the presence of both is what counts.
    EXPECT_TRUE(readEdcast("servertype=\nSERVER=\n").error.isEmpty());
}

}  // namespace
}  // namespace kestrelux::SettingsImport

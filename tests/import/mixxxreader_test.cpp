/*
 * Checks readMixxx against three broadcast profile fixtures and against edited copies of one of
 * them. Each case gets its bytes from importFixture, or from editedFixture, which applies
 * find-and-replace pairs to the fixture text. The bytes go to readMixxx, and the single imported
 * server is compared field by field through expectServer, with the notes compared through notesOf.
 * The edited cases pin down name fallbacks, older element spellings, keyring notes, duplicate
 * elements, elements outside the profile, a damaged element that stops the reading, and input that
 * is no profile at all.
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

// Fills the five fields that all three fixtures share and returns the filled copy, since it takes
// the struct by value; it touches nothing else, so the fields each case sets before calling it
// survive.
ServerFields mixxxDefaults(ServerFields f)
{
    f.username = "djuser";
    f.description = "This stream is online for testing purposes!";
    f.genre = "Live Mix";
    f.homepage = "https://www.mixxx.org";
    f.isPublic = true;
    return f;
}

TEST(MixxxReader, ProfilesAsMixxxWroteThem)
{
    struct Case {
        const char* file;
        ServerFields server;
        std::vector<std::string> notes;
    };
    // Three default-built cases, filled in place below; the first leaves notes empty because it
    // expects none.
    std::vector<Case> cases(3);
    {
        Case& c = cases[0];
        c.file = "mixxx/icecast2-ogg.bcp.xml";
        c.server.name = "Friday Mix";
        c.server.type = ServerType::Icecast2;
        c.server.url = "http://stream.example.com:8002/friday.ogg";
        c.server.format = "vorbis";
        c.server.stationName = "Friday Mix";
        c.server.password = "mixxxpass";
        c.server = mixxxDefaults(c.server);
    }
    {
        Case& c = cases[1];
        c.file = "mixxx/shoutcast-keychain.bcp.xml";
        c.server.name = "Saturday Shout";
        c.server.type = ServerType::Shoutcast1;
        c.server.url = "http://sc.example.net:8100";  // the mount is for Icecast only
        c.server.format = "mp3";
        c.server.stationName = "Saturday Shout";
        c.server = mixxxDefaults(c.server);
        // The format substitution note comes before the keyring note, and both carry the profile
        // name as prefix.
        c.notes = {
            "Saturday Shout: AAC is not available in Quillonwave; MP3 is used instead.",
            "Saturday Shout: Mixxx keeps the password in the system keyring; fill it in under Servers."};
    }
    {
        Case& c = cases[2];
        c.file = "mixxx/icecast1-opus.bcp.xml";
        c.server.name = "Saturday Shout";
        c.server.type = ServerType::Icecast2;
        c.server.url = "http://sc.example.net:8100/friday.ogg";
        c.server.format = "opus";
        // The opus fixture must come in as one channel, unlike the others, which keep the default.
        c.server.channels = 1;
        c.server.stationName = "Saturday Shout";
        c.server = mixxxDefaults(c.server);
        c.notes = {
            "Saturday Shout: Icecast 1 is taken over as Icecast 2.",
            "Saturday Shout: Mixxx keeps the password in the system keyring; fill it in under Servers."};
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Every fixture must read without error, be labelled with the program name, give exactly
        // one server and never turn recording on.
        const Result result = readMixxx(importFixture(c.file));
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(result.program, "Mixxx");
        ASSERT_EQ(result.servers.size(), 1u);
        expectServer(result.servers[0], c.server);
        EXPECT_EQ(notesOf(result), c.notes);
        EXPECT_FALSE(result.recording);
    }
}

TEST(MixxxReader, EditedProfiles)
{
    const char* file = "mixxx/icecast2-ogg.bcp.xml";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> edits;
        const char* name;
        const char* stationName;
        const char* url;
        const char* password;
        std::vector<std::string> notes;
    };
    // Notes are prefixed with the profile's name, which here falls back to the host because the
    // stream name is removed.
    const char* keyring =
        "stream.example.com: Mixxx keeps the password in the system keyring; fill it in under Servers.";
    const Case cases[] = {
        {"no stream name: named after the host",
         {{"<StreamName>Friday Mix</StreamName>", "<StreamName></StreamName>"}},
         "stream.example.com",
         "",
         "http://stream.example.com:8002/friday.ogg",
         "mixxxpass",
         {}},
        {"neither stream name nor host",
         {{"<StreamName>Friday Mix</StreamName>", "<StreamName/>"},
          {"<Host>stream.example.com</Host>", "<Host/>"}},
         "Mixxx",
         "",
         "http://:8002/friday.ogg",
         "mixxxpass",
         {}},
        {"the spellings of older profiles: ServerType and SecureCredentials",
         {{"<Servertype>Icecast2</Servertype>", "<ServerType>Icecast 1</ServerType>"},
          {"<SecureCredentialsStorage>0</SecureCredentialsStorage>",
           "<SecureCredentials>1</SecureCredentials>"},
          {"<Password>mixxxpass</Password>", ""},
          {"<StreamName>Friday Mix</StreamName>", ""}},
         "stream.example.com",
         "",
         "http://stream.example.com:8002/friday.ogg",
         "",
         {"stream.example.com: Icecast 1 is taken over as Icecast 2.", keyring}},
        {"a password in the file: no keyring note",
         {{"<SecureCredentialsStorage>0</SecureCredentialsStorage>",
           "<SecureCredentialsStorage>1</SecureCredentialsStorage>"}},
         "Friday Mix",
         "Friday Mix",
         "http://stream.example.com:8002/friday.ogg",
         "mixxxpass",
         {}},
        {"an element given twice: the later one wins",
         {{"<Port>8002</Port>", "<Port>8002</Port><Port> 9000 </Port>"}},
         "Friday Mix",
         "Friday Mix",
         "http://stream.example.com:9000/friday.ogg",
         "mixxxpass",
         {}},
        {"elements before the profile do not count",
         {{"<BroadcastProfile>", "<Wrapper><Other><Host>early.example.com</Host></Other><BroadcastProfile>"},
          {"</BroadcastProfile>", "</BroadcastProfile></Wrapper>"},
          {"<Host>stream.example.com</Host>", ""}},
         "Friday Mix",
         "Friday Mix",
         "http://:8002/friday.ogg",
         "mixxxpass",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only name, station name, URL, password and notes are compared, because the edits change
        // nothing else.
        const Result result = readMixxx(editedFixture(file, c.edits));
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        ASSERT_EQ(result.servers.size(), 1u);
        const ImportedServer& s = result.servers[0];
        EXPECT_EQ(s.profile.name, c.name);
        EXPECT_EQ(s.profile.stationName, c.stationName);
        EXPECT_EQ(s.profile.url, c.url);
        EXPECT_EQ(s.password, c.password);
        EXPECT_EQ(notesOf(result), c.notes);
    }
}

TEST(MixxxReader, DamagedProfileKeepsWhatCameBefore)
{
    // An element holding elements ends the reading; what stood before it is used, with a note.
    const QByteArray data =
        editedFixture("mixxx/icecast2-ogg.bcp.xml",
                      {{"<Mountpoint>/friday.ogg</Mountpoint>", "<Mountpoint><b>x</b></Mountpoint>"}});
    // Host, Port and Password stand before Mountpoint in the fixture, so they are kept and the URL
    // is host and port with no mount.
    const Result result = readMixxx(data);
    ASSERT_TRUE(result.error.isEmpty());
    ASSERT_EQ(result.servers.size(), 1u);
    EXPECT_EQ(result.servers[0].profile.url, "http://stream.example.com:8002");
    EXPECT_EQ(result.servers[0].password, "mixxxpass");
    EXPECT_EQ(result.servers[0].profile.name, "stream.example.com");  // StreamName came later
    // Exactly one note, the damage note; only its fixed prefix is checked, since the detail in
    // parentheses comes from the parser.
    ASSERT_EQ(result.notes.size(), 1);
    EXPECT_TRUE(result.notes[0].startsWith("The profile is damaged (")) << result.notes[0].toStdString();
}

TEST(MixxxReader, NotAProfile)
{
    // All three must be refused with the same error: the root element spelled in small letters (so
    // the root name is matched case by case), empty input, and a misspelt root element.
    for (const char* data : {"<broadcastprofile><Host>x</Host></broadcastprofile>", "", "<BroadcastProfil/>"})
        EXPECT_EQ(readMixxx(data).error.toStdString(), "This is not a Mixxx broadcast profile (*.bcp.xml).")
            << data;
}

}  // namespace
}  // namespace kestrelux::SettingsImport

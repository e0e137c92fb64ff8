/*
 * Feeds oversized, binary, cut-off, deeply nested and entity-expanding files to read, which picks
 * a reader from the content alone. Each case must end either in a refusal with its exact message
 * or in a partial import with notes. Each HostileCase builds its bytes only when the loop reaches
 * it and checks the Result with its own lambda. The whole loop runs with XDG_CONFIG_HOME pointed
 * at an empty temporary folder, which must still be empty afterwards.
 */
#include "import/settingsimport.h"
#include "tests/import/importfixtures.h"
#include "tests/support/tempdir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

namespace kestrelux::SettingsImport {
namespace {

using qwtest::importFixture;

// `depth` nested empty arrays after `top`; the final '}' closes the object that `top` opens. With
// depth 2 and top {"streams": the result is {"streams":[[]]}.
QByteArray deepJson(int depth, const QByteArray& top)
{
    return top + QByteArray(depth, '[') + QByteArray(depth, ']') + '}';
}

// `size` bytes from a linear congruential generator with a fixed seed, so every run gets the same
// noise; each byte is the state's top 8 bits. `inserted` goes into the middle, so a reader has to
// find it among the noise.
QByteArray binaryNoise(int size, const QByteArray& inserted = {})
{
    QByteArray data(size, '\0');
    quint32 state = 0x2545F491;
    for (char& c : data) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return data.insert(size / 2, inserted);
}

// `data` runs only inside the loop, and its buffer is freed after read returns, so the large
// inputs are never all held at once.
struct HostileCase {
    const char* what;
    std::function<QByteArray()> data;
    std::function<void(const Result&)> check;
};

// A refusal: exactly the given message and no servers.
void expectRefused(const Result& r, const char* error)
{
    EXPECT_EQ(r.error.toStdString(), error);
    EXPECT_TRUE(r.servers.empty());
}

TEST(HostileFiles, ClearMessageOrPartialImport)
{
    const HostileCase cases[] = {
        {"a 50 MB file", [] { return "[main]\n" + QByteArray(50 * 1024 * 1024, 'x'); },
         [](const Result& r) {
             // 50 * 1024 * 1024 bytes plus the header show as 50.0 MB, so the size is reported in
             // 1024-based megabytes.
             expectRefused(r, "This file (50.0 MB) is too large to be a settings file; settings files are "
                              "at most 1 MB.");
         }},
        {"binary data", [] { return binaryNoise(64 * 1024); },
         [](const Result& r) {
             // No reader claims the noise, so no program is named.
             EXPECT_TRUE(r.program.isEmpty());
             EXPECT_TRUE(r.error.startsWith("Quillonwave does not recognise this file."));
         }},
        {"binary data around butt's section name", [] { return binaryNoise(64 * 1024, "\n[main]\n"); },
         [](const Result& r) { expectRefused(r, "No servers found in this butt file."); }},
        {"binary data around a Mixxx profile", [] { return binaryNoise(4096, "<BroadcastProfile>"); },
         [](const Result& r) { expectRefused(r, "This is not a Mixxx broadcast profile (*.bcp.xml)."); }},
        {"a butt file cut in half: the servers before the cut",
         [] {
             const QByteArray full = importFixture("butt/three-servers.buttrc");
             // Everything before the second server's header. The two later servers stay listed,
             // but their sections are gone.
             return full.left(full.indexOf("[Backup Shout]"));
         },
         [](const Result& r) {
             ASSERT_TRUE(r.error.isEmpty());
             ASSERT_EQ(r.servers.size(), 1u);
             EXPECT_EQ(r.servers[0].profile.name, "Studio Icecast");
             // The skip notes follow the order of the server list.
             EXPECT_EQ(r.notes[0].toStdString(),
                       "Server \"Backup Shout\" is listed but has no settings; skipped.");
             EXPECT_EQ(r.notes[1].toStdString(),
                       "Server \"TLS Relay\" is listed but has no settings; skipped.");
             // the station section is gone too: its name is kept, its details are empty
             EXPECT_EQ(r.servers[0].profile.stationName, "Night Show");
             EXPECT_EQ(r.servers[0].profile.genre, "");
             // The recording settings come before the cut and survive it.
             EXPECT_TRUE(r.recording);
         }},
        {"a Mixxx profile cut in half: what came before the cut",
         [] {
             const QByteArray full = importFixture("mixxx/icecast2-ogg.bcp.xml");
             // The cut falls before StreamName; the host, mount and password come earlier and are
             // still read.
             return full.left(full.indexOf("<StreamName>"));
         },
         [](const Result& r) {
             ASSERT_TRUE(r.error.isEmpty());
             ASSERT_EQ(r.servers.size(), 1u);
             EXPECT_EQ(r.servers[0].profile.url, "http://stream.example.com:8002/friday.ogg");
             EXPECT_EQ(r.servers[0].password, "mixxxpass");
             ASSERT_EQ(r.notes.size(), 1);
             EXPECT_TRUE(r.notes[0].startsWith("The profile is damaged (the file ends early)"))
                 << r.notes[0].toStdString();
         }},
        {"an OBS service cut in half", [] { return importFixture("obs/twitch-service.json").left(40); },
         [](const Result& r) { expectRefused(r, "This is not a Rocket Broadcaster settings file."); }},
        {"a Rocket Broadcaster file cut in half",
         [] { return importFixture("rocket/three-streams.rbroadcast").left(900); },
         [](const Result& r) { expectRefused(r, "This is not a Rocket Broadcaster settings file."); }},
        {"deeply nested JSON", [] { return deepJson(200000, R"({"streams":)"); },
         [](const Result& r) { expectRefused(r, "This is not a Rocket Broadcaster settings file."); }},
        {"deeply nested JSON in an OBS service",
         [] {
             // The nesting sits under "key". Like the plain deep JSON, this OBS-shaped file ends
             // in the Rocket Broadcaster refusal that any JSON the readers reject gets.
             return deepJson(200000, R"({"type":"rtmp_custom","settings":{"server":"rtmp://x/a"},"key":)");
         },
         [](const Result& r) { expectRefused(r, "This is not a Rocket Broadcaster settings file."); }},
        {"deeply nested XML",
         [] { return "<BroadcastProfile>" + QByteArray(200000, 'x').replace("x", "<a>"); },
         [](const Result& r) {
             // 200,000 unclosed <a> elements after the profile root still give one server, with a
             // single note.
             ASSERT_TRUE(r.error.isEmpty());
             EXPECT_EQ(r.servers.size(), 1u);
             EXPECT_EQ(r.notes.size(), 1);
         }},
        {"deeply nested XML before the profile",
         [] { return QByteArray(200000, 'x').replace("x", "<a>") + "<BroadcastProfile><Host>h</Host>"; },
         [](const Result& r) {
             ASSERT_TRUE(r.error.isEmpty());
             ASSERT_EQ(r.servers.size(), 1u);
             // With only a Host, the URL gets port 8000 and no mount.
             EXPECT_EQ(r.servers[0].profile.url, "http://h:8000");
         }},
        {"XML entity expansion (billion laughs)",
         [] { return importFixture("hostile/billion-laughs.bcp.xml"); },
         [](const Result& r) {
             ASSERT_TRUE(r.error.isEmpty());
             ASSERT_EQ(r.servers.size(), 1u);
             // the reading stops at the expansion; the mount point after it is not read
             EXPECT_EQ(r.servers[0].profile.url, "http://laughs.example.org:8000");
             // The station name would come after the expansion, so it stays empty.
             EXPECT_EQ(r.servers[0].profile.stationName, "");
             ASSERT_EQ(r.notes.size(), 1);
             EXPECT_TRUE(r.notes[0].startsWith("The profile is damaged")) << r.notes[0].toStdString();
         }},
        {"invalid UTF-8 in a butt file",
         [] {
             // Invalid bytes go into a password, and a whole key line of them goes into the first
             // server's section.
             return qwtest::editedFixture("butt/three-servers.buttrc",
                                          {{"password = hackme1", "password = hack\xff\xfeme"},
                                           {"[Studio Icecast]", "[Studio Icecast]\n\xc3\x28 = \xe2\x82"}});
         },
         [](const Result& r) {
             ASSERT_TRUE(r.error.isEmpty());
             // The broken key line costs no server: all three are still read.
             ASSERT_EQ(r.servers.size(), 3u);
             EXPECT_EQ(r.servers[0].password, "hack\xef\xbf\xbd\xef\xbf\xbdme");  // replacement characters
         }},
        {"invalid UTF-8 in a Rocket Broadcaster file",
         [] { return QByteArray("{\"streams\":[{\"servername\":\"\xff\"}]}"); },
         [](const Result& r) { expectRefused(r, "This is not a Rocket Broadcaster settings file."); }},
        {"NUL bytes in an Edcast file",
         [] { return QByteArray("ServerType=Icecast2\nServer=h\0st\nPort=8000\n", 40); },
         [](const Result& r) {
             // The explicit length keeps the bytes after the NUL; a bare char pointer would end
             // the array at the NUL.
             ASSERT_TRUE(r.error.isEmpty());
             ASSERT_EQ(r.servers.size(), 1u);
         }},
    };

    // The import never writes: the configuration folder stays as it was.
    const qwtest::TempDir config;
    // Saved so the variable can be put back after the loop and before the folder is checked.
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path()));
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An ASSERT inside a check lambda returns from that lambda only, so the later cases still
        // run.
        const Result result = read(c.data());
        c.check(result);
    }
    qputenv("XDG_CONFIG_HOME", savedConfigHome);
    // Hidden entries count too, so a dot file written by any reader would fail the test.
    EXPECT_TRUE(QDir(QString::fromStdString(config.path()))
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

}  // namespace
}  // namespace kestrelux::SettingsImport

/*
 * Checks the dispatching read(): it must recognise each fixture by content, leave the whole import
 * to the matching reader, and give a fixed message for anything else. It also checks the sources()
 * table and how each start folder is chosen from HOME, XDG_CONFIG_HOME, the Windows folder
 * variables and WINEPREFIX. The folder checks use temporary folders and an Environment guard that
 * restores every variable it touched.
 */
#include "import/settingsimport.h"
#include "tests/import/importfixtures.h"
#include "tests/support/tempdir.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>

namespace kestrelux::SettingsImport {
namespace {

using qwtest::importFixture;

// The error read() gives for content no reader claims; a reader that does claim a file gives its
// own error instead.
const char* const kUnrecognised =
    "Quillonwave does not recognise this file. It reads settings from butt, Rocket Broadcaster, OBS Studio, "
    "Mixxx, Edcast, Oddcast and AltaCast.";

TEST(SettingsImportRead, EachFixtureIsRecognisedAsItsProgram)
{
    const std::pair<const char*, const char*> cases[] = {
        {"butt/three-servers.buttrc", "butt"},
        {"butt/first-start.buttrc", "butt"},
        {"butt/gui-added-servers.buttrc", "butt"},
        {"edcast/edcast_0.cfg", "Edcast"},
        {"edcast/oddcast_shoutcast.cfg", "Edcast"},
        {"edcast/altacast_icecast1.cfg", "Edcast"},
        {"mixxx/icecast2-ogg.bcp.xml", "Mixxx"},
        {"mixxx/shoutcast-keychain.bcp.xml", "Mixxx"},
        {"mixxx/icecast1-opus.bcp.xml", "Mixxx"},
        {"obs/twitch-service.json", "OBS Studio"},
        {"obs/youtube-service.json", "OBS Studio"},
        {"obs/custom-auth-service.json", "OBS Studio"},
        {"obs/mixcloud-service.json", "OBS Studio"},
        {"rocket/three-streams.rbroadcast", "Rocket Broadcaster"},
    };
    for (const auto& [file, program] : cases) {
        // read() and the reader called directly must agree on the server count and on the notes.
        const Result result = read(importFixture(file));
        EXPECT_EQ(result.program, program) << file;
        EXPECT_TRUE(result.error.isEmpty()) << file << ": " << result.error.toStdString();
        // The whole import is the reader's: read() adds nothing of its own.
        const QByteArray data = importFixture(file);
        // Picks the direct reader from the expected program name; any name other than the four
        // tested first goes to readRocketBroadcaster.
        const Result direct = program == std::string("butt")         ? readButt(data)
                              : program == std::string("Edcast")     ? readEdcast(data)
                              : program == std::string("Mixxx")      ? readMixxx(data)
                              : program == std::string("OBS Studio") ? readObs(data)
                                                                     : readRocketBroadcaster(data);
        EXPECT_EQ(result.servers.size(), direct.servers.size()) << file;
        EXPECT_EQ(result.notes, direct.notes) << file;
    }
}

TEST(SettingsImportRead, RecognitionByContent)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray obs = importFixture("obs/twitch-service.json");
    const QByteArray edcast = importFixture("edcast/oddcast_shoutcast.cfg");
    struct Case {
        const char* what;
        QByteArray data;
        const char* program;  // empty: not recognised
        const char* error;    // null: no error
    };
    // White space and a byte-order mark at the start are skipped. A JSON object with type and
    // settings at its top level goes to readObs, while any other object, or text starting with a
    // brace, goes to readRocketBroadcaster, which then refuses it; an array is claimed by no
    // reader. An Edcast file is found by a ServerType key at the start of a line, in any case and
    // with any spacing. A [main] section, in small letters only, claims the file for readButt
    // before Edcast. A BroadcastProfile root claims it for readMixxx even when it holds [main].
    const Case cases[] = {
        {"white space only", " \r\n\t ", "", kUnrecognised},
        {"empty", "", "", kUnrecognised},
        {"plain text", "Artist - Title\n", "", kUnrecognised},
        {"OBS service with a byte-order mark", bom + obs, "OBS Studio", nullptr},
        {"OBS service after white space", "\n  " + obs, "OBS Studio", nullptr},
        {"Edcast file with a byte-order mark", bom + edcast, "Edcast", nullptr},
        {"type and settings at the top level are OBS",
         R"({"type":"rtmp_custom","settings":{"server":"rtmp://x/a"},"streams":[]})", "OBS Studio", nullptr},
        {"other JSON goes to Rocket Broadcaster", R"({"type":"x"})", "Rocket Broadcaster",
         "This is not a Rocket Broadcaster settings file."},
        {"invalid JSON beginning with a brace", "{ not json", "Rocket Broadcaster",
         "This is not a Rocket Broadcaster settings file."},
        {"JSON array", "[1]", "", kUnrecognised},
        {"Edcast key in small letters, indented, spaced", "# x\n   servertype   = icecast2\nserver=h\n",
         "Edcast", nullptr},
        {"Edcast key as the first line", "ServerType=Shoutcast\nServer=h", "Edcast", nullptr},
        {"a ServerType key inside a line is no Edcast file", "xServerType=1\n", "", kUnrecognised},
        {"butt wins over Edcast", "[main]\nServerType=Icecast2\nServer=h\n", "butt",
         "No servers found in this butt file."},
        {"[Main] is not butt's section", "[Main]\nsrv_ent = A\n", "", kUnrecognised},
        {"Mixxx wins over butt", "<BroadcastProfile><Host>[main]</Host></BroadcastProfile>", "Mixxx",
         nullptr},
    };
    for (const Case& c : cases) {
        const Result result = read(c.data);
        // An input no reader claims has an empty program name.
        EXPECT_EQ(result.program.toStdString(), c.program) << c.what;
        EXPECT_EQ(result.error.toStdString(), c.error ? c.error : "") << c.what;
    }
}

// Sets environment variables for one test and puts them back afterwards.
class Environment {
public:
    // Records the variable's original value before the first change, then sets it from the UTF-8
    // bytes of the value.
    void set(const char* name, const QString& value)
    {
        remember(name);
        qputenv(name, value.toUtf8());
    }
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }
    // Restores each remembered variable: one that was set gets its old value back, and one that
    // was unset is removed again.
    ~Environment()
    {
        for (const auto& [name, value] : m_saved)
            value ? qputenv(name.c_str(), *value) : qunsetenv(name.c_str());
    }

private:
    // Only the first call for a name records, so repeated set or unset calls in one test cannot
    // overwrite the original value.
    void remember(const char* name)
    {
        if (m_saved.count(name)) return;
        m_saved[name] =
            qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    // The value each variable had before the test, keyed by name; nullopt means it was unset.
    std::map<std::string, std::optional<QByteArray>> m_saved;
};

// Creates the folder with all its parents, records a failure if that does not work, and returns
// the path so it can go straight into an expectation.
QString makePath(const QString& path)
{
    EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
    return path;
}

// Creates the parent folders and a one-character file, because a start folder can be a file, as
// the buttrc one is.
QString makeFile(const QString& path)
{
    makePath(QFileInfo(path).path());
    qwtest::writeFile(path.toStdString(), "x");
    return path;
}

// The start folder of each source, in the order sources() returns them.
std::vector<QString> startFolders()
{
    std::vector<QString> folders;
    for (const Source& source : sources())
        folders.push_back(source.startFolder);
    return folders;
}

TEST(SettingsImportSources, Rows)
{
    const std::vector<Source> rows = sources();
    // Exactly five sources, matched in order against the program names and dialog filters below;
    // each must also have a description and a start folder.
    ASSERT_EQ(rows.size(), 5u);
    const char* programs[] = {"butt", "Rocket Broadcaster", "OBS Studio", "Mixxx",
                              "Edcast, Oddcast or AltaCast"};
    const char* filters[] = {
        "butt settings (buttrc .buttrc *.txt);;All files (*)",
        "Rocket Broadcaster (*.rbroadcast);;All files (*)", "OBS service (service.json);;All files (*)",
        "Mixxx broadcast profile (*.bcp.xml);;All files (*)", "Encoder settings (*.cfg);;All files (*)"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].program, programs[i]);
        EXPECT_EQ(rows[i].fileFilter, filters[i]);
        EXPECT_FALSE(rows[i].description.isEmpty());
        EXPECT_FALSE(rows[i].startFolder.isEmpty());
    }
}

TEST(SettingsImportSources, StartFolders)
{
    // HOME and XDG_CONFIG_HOME point into a fresh temporary home, and the Windows variables and
    // WINEPREFIX are unset, so only places this test creates can be found.
    const qwtest::TempDir home;
    const qwtest::TempDir windows;
    const QString h = QString::fromStdString(home.path());
    const QString w = QString::fromStdString(windows.path());
    Environment env;
    env.set("HOME", h);
    env.set("XDG_CONFIG_HOME", h + "/.config");
    for (const char* name : {"APPDATA", "LOCALAPPDATA", "ProgramFiles(x86)", "ProgramFiles", "WINEPREFIX"})
        env.unset(name);
    // The second source starts in the documents folder in every step below.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    // Nothing of the programs on this computer.
    EXPECT_EQ(startFolders(), (std::vector<QString>{h, documents, h, h, h}));

    // Their Linux places.
    const QString buttrc = makeFile(h + "/.buttrc");
    // Once a program's place exists, the start folder is that place itself: the buttrc file, the
    // only OBS profile, the broadcast_profiles folder and the Program Files folder under the
    // default .wine prefix.
    const QString profile = makePath(h + "/.config/obs-studio/basic/profiles/Untitled");
    const QString mixxx = makePath(h + "/.mixxx/broadcast_profiles");
    const QString oddcast = makePath(h + "/.wine/drive_c/Program Files/oddcast");
    EXPECT_EQ(startFolders(), (std::vector<QString>{buttrc, documents, profile, mixxx, oddcast}));

    // Several OBS profiles: their folder; another Wine prefix.
    makePath(h + "/.config/obs-studio/basic/profiles/Second");
    // With a second OBS profile the start becomes the profiles folder that holds both. WINEPREFIX
    // moves the encoder search to that prefix and its Program Files (x86) folder.
    const QString altacast = makePath(h + "/prefix/drive_c/Program Files (x86)/AltaCast");
    env.set("WINEPREFIX", h + "/prefix");
    EXPECT_EQ(
        startFolders(),
        (std::vector<QString>{buttrc, documents, h + "/.config/obs-studio/basic/profiles", mixxx, altacast}));

    // The Windows variables come first where they name existing places; an APPDATA without buttrc does not.
    env.set("APPDATA", w + "/Roaming");
    env.set("LOCALAPPDATA", w + "/Local");
    env.set("ProgramFiles(x86)", w + "/x86");
    env.set("ProgramFiles", w + "/pf");
    // Each Windows place is made to exist. Although an edcast folder exists under ProgramFiles,
    // the Winamp plugins folder under ProgramFiles(x86) is the one chosen.
    const QString obs = makePath(w + "/Roaming/obs-studio/basic/profiles");
    const QString localMixxx = makePath(w + "/Local/Mixxx/broadcast_profiles");
    makePath(w + "/pf/edcast");
    const QString winamp = makePath(w + "/x86/Winamp/Plugins");  // x86 before ProgramFiles
    EXPECT_EQ(startFolders(), (std::vector<QString>{buttrc, documents, obs, localMixxx, winamp}));
    // As soon as a buttrc exists under APPDATA it replaces the one in the home folder.
    const QString appDataButtrc = makeFile(w + "/Roaming/buttrc");
    EXPECT_EQ(startFolders()[0], appDataButtrc);

    // An empty variable counts as unset.
    env.set("APPDATA", "");
    // With APPDATA empty the search goes back to the buttrc in the home folder.
    EXPECT_EQ(startFolders()[0], buttrc);
}

}  // namespace
}  // namespace kestrelux::SettingsImport

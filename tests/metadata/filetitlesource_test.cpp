/*
 * Checks that FileTitleSource follows a now-playing file rewritten by another program: each step
 * runs a shell script in a temporary folder, then polls and compares both the returned text and
 * currentTags. Rewrites are made either by a rename or in place, with a set modification time, so
 * the tests can show that a file is re-read only when its size or time changes. The cases cover
 * key=value tags, plain lines, two text encodings, XML, an optional template tried after the
 * built-in formats, and cover images found in a folder.
 */
#include "metadata/filetitlesource.h"

#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace kestrelux;
using namespace kestrelux::metadata;
namespace fs = std::filesystem;

// One step of a playout program at work: a shell that rewrites the now-playing file (by a temporary
// name and a rename, or in place), then a poll.
struct Step {
    // Shown in failure messages so the failing step can be told apart.
    const char* name;
    std::string script;  // run by /bin/sh in the test's folder; "" runs nothing
    // The expected poll() result; nullopt means no file to read.
    std::optional<std::string> text;
    // The expected currentTags() after the poll, which are kept when the file goes away.
    StreamMetadata tags;
};

// Sets an exact modification time, so that a rewrite is seen (or, with the old time, not seen)
// whatever the clock granularity of the file system.
std::string at(const char* file, int second)
{
    // Uses a fixed base so equal seconds give equal times, e.g. at("np.txt", 3) appends " && touch
    // -m -d @1700000003 np.txt".
    return std::string(" && touch -m -d @") + std::to_string(1'700'000'000 + second) + " " + file;
}

// The time is set on np.tmp before the rename, and the rename keeps it, so np.txt appears complete
// with that time.
std::string renamed(const char* printfText, int second)
{
    return std::string("printf '") + printfText + "' > np.tmp" + at("np.tmp", second) +
           " && mv np.tmp np.txt";
}

std::string inPlace(const char* printfText, int second)
{
    return std::string("printf '") + printfText + "' > np.txt" + at("np.txt", second);
}

// An ASSERT failure returns from runSteps only, leaving the rest of the calling test to go on.
void runSteps(FileTitleSource& source, const qwtest::TempDir& dir, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        if (!step.script.empty()) {
            const std::string command = "cd '" + dir.path() + "' && " + step.script;
            // Zero means every command in the chain succeeded.
            ASSERT_EQ(std::system(command.c_str()), 0) << step.name;
        }
        EXPECT_EQ(source.poll(), step.text) << step.name;
        const StreamMetadata tags = source.currentTags();
        EXPECT_EQ(tags.artist, step.tags.artist) << step.name;
        EXPECT_EQ(tags.title, step.tags.title) << step.name;
        EXPECT_EQ(tags.album, step.tags.album) << step.name;
        EXPECT_EQ(tags.cover, step.tags.cover) << step.name;
        EXPECT_EQ(tags.year, step.tags.year) << step.name;
    }
}

TEST(FileTitleSource, FollowsAFileThatAnotherProgramRewrites)
{
    const qwtest::TempDir dir;
    const std::string covers = dir.file("covers");
    fs::create_directories(covers);
    const std::string cover = covers + "/Daft Punk - One More Time.jpg";
    qwtest::writeFile(cover, "image");
    // The empty second argument means no template; the cover folder lets the Daft Punk tags find
    // the image written above.
    FileTitleSource source(dir.file("np.txt"), "", covers);
    source.setPlayoutImageFolders({});

    const StreamMetadata none;
    // Field order is artist, title, album, cover, year, as compared in runSteps.
    const StreamMetadata daftPunk{"Daft Punk", "One More Time", "Discovery", cover, ""};
    // A plain line without tags puts the whole first line in the title and leaves the artist
    // empty.
    const StreamMetadata queenLine{"", "Queen - Bohemian Rhapsody", "", "", ""};
    runSteps(
        source, dir,
        {
            {"no file yet", "", std::nullopt, none},
            {"tags written by rename", renamed("ARTIST=Daft Punk|TITLE=One More Time|ALBUM=Discovery", 1),
             "Daft Punk - One More Time", daftPunk},
            {"unchanged", "", "Daft Punk - One More Time", daftPunk},
            // Same size, same time: the file is not read again although its bytes differ.
            {"same size and time", inPlace("ARTIST=Daft Punk|TITLE=One More Tim3|ALBUM=Discovery", 1),
             "Daft Punk - One More Time", daftPunk},
            {"same text rewritten in place",
             inPlace("ARTIST=Daft Punk|TITLE=One More Time|ALBUM=Discovery", 2), "Daft Punk - One More Time",
             daftPunk},
            {"plain lines by rename",
             renamed("Queen - Bohemian Rhapsody\\r\\nnext: Queen - Radio Ga Ga\\r\\n", 3),
             "Queen - Bohemian Rhapsody", queenLine},
            {"file gone", "rm np.txt", std::nullopt, queenLine},
            // Back with the old size and time: the remembered text, without reading.
            {"back unchanged", inPlace("Queen - Bohemian Rhapsody\\r\\nnext: Queen - Radio Ga Ga\\r\\n", 3),
             "Queen - Bohemian Rhapsody", queenLine},
            {"Windows-1252 in place",
             inPlace("ARTIST=Beyonc\\351^TITLE=D\\351j\\340 vu", 4),
             "Beyonc\xC3\xA9 - D\xC3\xA9j\xC3\xA0 vu",
             {"Beyonc\xC3\xA9", "D\xC3\xA9j\xC3\xA0 vu", "", "", ""}},
            {"UTF-16LE by rename",
             renamed("\\377\\376A\\000 \\000-\\000 \\000B\\000", 5),
             "A - B",
             {"", "A - B", "", "", ""}},
            // The XML declaration must not become the title.
            {"XML with empty elements", renamed("<?xml version=\"1.0\"?>\\n<np><artist/><title/></np>\\n", 6),
             "", none},
            {"XML with a title only",
             renamed("<np><title>Solo &amp; Co</title><year>1999</year></np>", 7),
             "Solo & Co",
             {"", "Solo & Co", "", "", "1999"}},
            {"empty file", inPlace("", 8), "", none},
        });
}

// The template is tried only when no built-in format gives an artist or title; its %cover% field
// fills the cover tag.
TEST(FileTitleSource, TemplateComesAfterTheBuiltInFormats)
{
    const qwtest::TempDir dir;
    FileTitleSource source(dir.file("np.txt"), "<song>%title% by %artist% [%cover%]</song>", "");
    source.setPlayoutImageFolders({});
    runSteps(source, dir,
             {
                 {"built-in wins",
                  renamed("<song>x by y [z]</song>\\nARTIST=A|TITLE=T", 1),
                  "A - T",
                  {"A", "T", "", "", ""}},
                 {"XML without artist or title falls to the template",
                  renamed("<song>Fool &amp; Me by Band [http://h/c.jpg]</song>\\n", 2),
                  "Band - Fool & Me",
                  {"Band", "Fool & Me", "", "http://h/c.jpg", ""}},
                 {"no match: the first line",
                  renamed("<other>x</other>\\nline 2", 3),
                  "<other>x</other>",
                  {"", "<other>x</other>", "", "", ""}},
             });
}

}  // namespace

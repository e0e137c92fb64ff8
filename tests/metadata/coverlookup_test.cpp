/*
 * Checks findCover, resolveCoverTag and the name helpers against a temporary tree with a cover
 * folder and two playout image folders. The fixture's CoverIndexCache reads its time from a
 * ManualClock, so tests can step past the five-minute index lifetime. Besides resolving the cover
 * tag, a lookup tries artist folders and images named after the song. Every result must stay
 * inside the folders, and in restricted mode tag paths that are absolute or climb out are refused.
 */
#include "metadata/coverindexcache.h"
#include "metadata/coverlookup.h"

#include "tests/support/manualclock.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace kestrelux;
using namespace kestrelux::metadata;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A tree with the user's cover folder and two playout image folders, and a secret image beside them
// that no lookup may reach.
class CoverLookup : public testing::Test {
protected:
    // Creates the three folders and puts the secret image in the temporary root, outside all of
    // them.
    CoverLookup()
    {
        for (const std::string& folder : {covers, playout1, playout2})
            fs::create_directories(folder);
        image(dir.file("secret.jpg"));
    }

    // Creates the image (and its folders); returns its path.
    std::string image(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        qwtest::writeFile(path, "image");
        return path;
    }

    // The cover folder comes first, then playout1 before playout2; this order decides which of two
    // equal names is found.
    CoverSearch search(bool restricted = false) const { return {covers, {playout1, playout2}, restricted}; }

    // Runs the full lookup with the fixture's cache, so index state carries over between calls
    // within one test.
    std::string find(const StreamMetadata& tags, bool restricted = false)
    {
        return findCover(tags, search(restricted), cache);
    }

    qwtest::TempDir dir;
    const std::string covers = dir.file("covers");
    const std::string playout1 = dir.file("RadioDJv3/Images");
    const std::string playout2 = dir.file("RadioDJ/Images");
    qwtest::ManualClock clock;
    // The cache takes time in nanoseconds, so the manual clock's milliseconds are multiplied by
    // one million.
    CoverIndexCache cache{[this] { return clock.nowMs() * 1'000'000; }};
};

// Sets artist, title and cover; the two other StreamMetadata fields stay empty.
StreamMetadata tags(std::string artist, std::string title, std::string cover = "")
{
    return {std::move(artist), std::move(title), "", std::move(cover), ""};
}

TEST_F(CoverLookup, CoverTag)
{
    const std::string inPlayout2 = image(playout2 + "/x.png");
    const std::string inBoth1 = image(covers + "/both.jpg");
    image(playout1 + "/both.jpg");
    const std::string spaced = image(playout1 + "/My Cover.jpg");
    const std::string nested = image(covers + "/sub/n.jpg");
    const std::string absolute = image(dir.file("elsewhere/abs.jpg"));
    image(covers + "/no_cover_image.jpg");
    // A relative name is searched in the cover folder and then in each playout folder. A URL is
    // reduced to its decoded file name, and a backslash separates folders. A name found nowhere is
    // joined to the cover folder. An absolute path is returned as given, whether it exists or not.
    // The no-cover picture, by name or by path, the unexpanded $image$ placeholder and an empty
    // tag give no cover.
    const struct {
        const char* name;
        std::string cover;
        std::string found;
    } cases[] = {
        {"relative name in the second playout folder", "x.png", inPlayout2},
        {"the cover folder comes first", "both.jpg", inBoth1},
        {"URL with query, fragment and percent-encoded space",
         "https://cdn.example/img/My%20Cover.jpg?w=300#top", spaced},
        {"sub-folder with a backslash", "sub\\n.jpg", nested},
        {"found nowhere: joined to the cover folder", "missing.jpg", covers + "/missing.jpg"},
        {"absolute path given as it is", absolute, absolute},
        {"absolute path that does not exist", "/nowhere/x.jpg", "/nowhere/x.jpg"},
        {"RadioDJ's no-cover picture", "no_cover_image.jpg", ""},
        {"RadioDJ's no-cover picture by path", "C:\\RadioDJ\\no_cover_image.jpg", ""},
        {"unexpanded placeholder", "$image$", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find(tags("", "", c.cover)), c.found) << c.name;
}

TEST_F(CoverLookup, RestrictedModeRefusesPathsFromTheNetwork)
{
    const std::string byName = image(playout1 + "/Band - Song.jpg");
    image(covers + "/ok.jpg");
    const std::string absolute = image(dir.file("elsewhere/abs.jpg"));
    // Each tag is absolute or climbs out, so resolveCoverTag returns nothing in restricted mode,
    // yet find still reaches the image named after artist and title.
    for (const std::string& cover :
         std::vector<std::string>{"../secret.jpg", "\\secret.jpg", "C:\\secret.jpg", "c:secret.jpg", absolute,
                                  "sub/../../secret.jpg"}) {
        EXPECT_EQ(resolveCoverTag(cover, search(true)), "") << cover;
        // The name lookup still runs.
        EXPECT_EQ(find(tags("Band", "Song", cover), true), byName) << cover;
    }
    // A plain relative name is still resolved in restricted mode.
    EXPECT_EQ(find(tags("", "", "ok.jpg"), true), covers + "/ok.jpg");
}

// No lookup may leave the cover folders, or any local image could be sent to a server as the cover.
TEST_F(CoverLookup, NothingOutsideTheFolders)
{
    // Any non-empty result must lie under the canonical cover folder, since every secret.jpg
    // lookup here could only land there.
    const std::string inside = fs::canonical(covers).string() + "/";
    const struct {
        const char* name;
        StreamMetadata tags;
    } cases[] = {
        {"URL whose decoded name climbs out", tags("", "", "http://h/..%2Fsecret.jpg")},
        {"URL whose decoded name climbs out with a backslash", tags("", "", "https://h/a/..%5Csecret.jpg")},
        {"URL naming a parent", tags("", "", "http://h/x/%2E%2E")},
        {"relative tag that climbs out", tags("", "", "../secret.jpg")},
        {"relative tag that climbs out with backslashes", tags("", "", "..\\secret.jpg")},
        {"artist of two dots", tags("..", "", "secret.jpg")},
        {"artist of one dot", tags(".", "", "secret.jpg")},
        {"artist folder with a URL name that climbs out",
         tags("covers", "", "http://h/..%2F..%2Fsecret.jpg")},
    };
    for (const auto& c : cases) {
        // Both modes must pass, since URL names are decoded in either mode.
        for (const bool restricted : {false, true}) {
            const std::string found = find(c.tags, restricted);
            EXPECT_TRUE(found.empty() || fs::weakly_canonical(found).string().starts_with(inside))
                << c.name << ": " << found;
        }
    }
    // Without a cover folder an unresolved name is no path at all (it would be read from the working
    // folder).
    const CoverSearch withoutCoverFolder{"", {playout1}, true};
    EXPECT_EQ(resolveCoverTag("secret.jpg", withoutCoverFolder), "");
}

TEST_F(CoverLookup, ArtistFolders)
{
    // A letter folder with the artist folder inside it, the letter being the artist's first letter
    // in capitals, wins over a plain artist folder. The artist folder is found whatever the case
    // of its name. The tag's file name, taken from a Windows path or a URL, is looked up inside
    // it. An artist holding a slash gives no folder, and an unfound name falls back to the cover
    // folder.
    const std::string byLetter = image(covers + "/Q/Queen/cover.jpg");
    image(covers + "/Queen/cover.jpg");
    const std::string lowerArtist = image(playout2 + "/B/beatles/front.png");
    const std::string plain = image(playout1 + "/Muse/art.jpg");
    const std::string nonAscii = image(covers + "/\xC3\x89"
                                                "dith/e.jpg");
    const struct {
        StreamMetadata tags;
        std::string found;
    } cases[] = {
        {tags("Queen", "", "cover.jpg"), byLetter},
        {tags("Queen", "", "C:\\Music\\Queen\\cover.jpg"), byLetter},
        {tags("Queen", "", "http://h/p/cover.jpg?x=1"), byLetter},
        {tags("beatles", "", "front.png"), lowerArtist},
        {tags("Muse", "", "art.jpg"), plain},
        {tags("\xC3\x89"
              "dith",
              "", "e.jpg"),
         nonAscii},
        {tags("AC/DC", "", "cover.jpg"), covers + "/cover.jpg"},
        {tags("", "", "cover.jpg"), covers + "/cover.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find(c.tags), c.found) << c.tags.artist << " / " << c.tags.cover;
}

TEST_F(CoverLookup, ImagesNamedAfterTheSong)
{
    // A non-image file in the cover folder, which the name lookup must pass over.
    image(covers + "/readme.txt");
    const struct {
        const char* file;
        StreamMetadata tags;
        bool found;
    } cases[] = {
        {"Artist - Title.jpg", tags("Artist", "Title"), true},
        {"artist_-_title.JPG", tags("Artist", "Title2"), false},  // another title
        {"band_-_song.JPG", tags("Band", "Song"), true},
        {"BAND2  -  SONG2.jpeg", tags("band2", "song2"), true},
        {"Band3 \xE2\x80\x93 Song3.png", tags("Band3", "Song3"), true},  // en dash
        {"Band4 \xE2\x80\x95 Song4.bmp", tags("Band4", "Song4"), true},  // horizontal bar
        {"Only Title.PNG", tags("Someone", "Only Title"), true},
        {"Band5 - Song5.gif", tags("Band5", "Song5"), false},
        {"Band6 - Song6.webp", tags("Band6", "Song6"), false},
        {"Band7 - Song7", tags("Band7", "Song7"), false},
    };
    for (const auto& c : cases) {
        const std::string path = image(playout1 + "/" + c.file);
        EXPECT_EQ(find(c.tags), c.found ? path : "") << c.file;
    }
    // Without a title no image is chosen by name, even though an image named after the artist
    // exists.
    EXPECT_EQ(find(tags("Artist", "")), "");
    EXPECT_EQ(find(tags("", "")), "");
}

TEST_F(CoverLookup, FolderOrderAndFirstListedImage)
{
    const std::string first = image(playout1 + "/A - T.jpg");
    image(playout2 + "/A - T.jpg");
    // playout1 is searched before playout2, so its copy wins.
    EXPECT_EQ(find(tags("A", "T")), first);
    const std::string mine = image(covers + "/a_-_t.png");
    // The new image in the cover folder is only seen once the index is older than five minutes,
    // and 301 s passes that.
    clock.advance(301s);
    EXPECT_EQ(find(tags("A", "T")), mine);

    // Two images with the same key in one folder: the one the folder lists first.
    image(playout2 + "/Same Key.jpg");
    image(playout2 + "/same_key.png");
    std::string listedFirst;
    // The expected winner is whichever file directory_iterator lists first, since that order is
    // the folder's own and not sorted.
    for (const auto& entry : fs::directory_iterator(playout2)) {
        if (coverNameKey(entry.path().stem().string()) == "same key") {
            listedFirst = entry.path().string();
            break;
        }
    }
    EXPECT_EQ(find(tags("", "same key")), listedFirst);
}

TEST_F(CoverLookup, IndexLifetime)
{
    const std::string old = image(covers + "/A - T.jpg");
    EXPECT_EQ(find(tags("A", "T")), old);

    // Within five minutes a hit is served from the index, even when the file has gone meanwhile.
    fs::remove(old);
    const std::string renamed = image(covers + "/a - t.png");
    clock.advance(299s);
    EXPECT_EQ(find(tags("A", "T")), old);

    // A miss lists the folders again at once.
    const std::string added = image(covers + "/B - U.jpg");
    // The miss on B - U lists the folders again, which also moves A - T to the renamed file.
    EXPECT_EQ(find(tags("B", "U")), added);
    EXPECT_EQ(find(tags("A", "T")), renamed);

    // After five minutes the index is listed anew.
    fs::remove(renamed);
    const std::string again = image(covers + "/A_-_T.bmp");
    clock.advance(299s);
    // The new listing on the miss restarted the lifetime, so after 299 s the index still gives the
    // removed file, and one more second expires it.
    EXPECT_EQ(find(tags("A", "T")), renamed);
    clock.advance(1s);
    EXPECT_EQ(find(tags("A", "T")), again);
}

TEST(CoverNames, Helpers)
{
    const struct {
        const char* in;
        const char* key;
    } keys[] = {
        {"Artist - Title", "artist - title"},
        {"  __Artist\t_ -__Title__ ", "artist - title"},
        {"A\xE2\x80\x90"
         "B\xE2\x80\x94"
         "C\xE2\x80\x96",
         "a-b-c\xE2\x80\x96"},
        {"\xC3\x89"
         "DITH",
         "\xC3\x89"
         "dith"},
        {"", ""},
    };
    for (const auto& k : keys)
        EXPECT_EQ(coverNameKey(k.in), k.key) << k.in;

    // percentDecode decodes only complete, valid escapes and leaves plus signs as they are.
    const struct {
        const char* in;
        const char* out;
    } decoded[] = {
        {"a%20b%2fc%2F", "a b/c/"}, {"100%", "100%"}, {"%zz%4", "%zz%4"}, {"a+b", "a+b"}, {"%41%61", "Aa"}};
    for (const auto& d : decoded)
        EXPECT_EQ(percentDecode(d.in), d.out) << d.in;

    // fileNameOfLocation takes the last part after slashes, backslashes or a drive prefix; for a
    // URL it drops the query and the fragment and decodes the name, and a URL ending in a slash
    // gives an empty name.
    const struct {
        const char* in;
        const char* name;
    } names[] = {{"C:\\Music\\a.jpg", "a.jpg"},
                 {"C:a.jpg", "a.jpg"},
                 {"/x/y/b.png", "b.png"},
                 {"plain.jpg", "plain.jpg"},
                 {"https://h/p/My%20Pic.jpg?x=/y#z", "My Pic.jpg"},
                 {"http://h/", ""}};
    for (const auto& n : names)
        EXPECT_EQ(fileNameOfLocation(n.in), n.name) << n.in;

    // isSafeRelativeName refuses empty, absolute and drive names, and any parent part under either
    // separator, but accepts names that merely start with dots.
    const struct {
        const char* in;
        bool safe;
    } safety[] = {{"a.jpg", true},   {"sub/a.jpg", true}, {"sub\\a.jpg", true}, {"..a.jpg", true},
                  {"./a.jpg", true}, {"", false},         {".", false},         {"..", false},
                  {"/a", false},     {"\\a", false},      {"C:a", false},       {"a/../b", false},
                  {"a\\..", false},  {"a/..\\b", false}};
    for (const auto& s : safety)
        EXPECT_EQ(isSafeRelativeName(s.in), s.safe) << s.in;
}

TEST(CoverNames, RadioDjFoldersUnderTheWinePrefix)
{
    // The folders are looked for under drive_c of WINEPREFIX, the RadioDJv3 one first; the
    // variable is put back right after the call, before any expectation can fail.
    const qwtest::TempDir prefix;
    fs::create_directories(prefix.file("drive_c/RadioDJ/Images"));
    fs::create_directories(prefix.file("drive_c/RadioDJv3/Images"));
    // An unset WINEPREFIX and an empty one are both restored as unset.
    const std::string saved = std::getenv("WINEPREFIX") ? std::getenv("WINEPREFIX") : "";
    ::setenv("WINEPREFIX", prefix.path().c_str(), 1);
    const std::vector<std::string> folders = radioDjImageFolders();
    if (saved.empty())
        ::unsetenv("WINEPREFIX");
    else
        ::setenv("WINEPREFIX", saved.c_str(), 1);
    EXPECT_EQ(folders, (std::vector<std::string>{prefix.file("drive_c/RadioDJv3/Images"),
                                                 prefix.file("drive_c/RadioDJ/Images")}));
}

}  // namespace

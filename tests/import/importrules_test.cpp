/*
 * Tests the rules the readers share: INI parsing and lookups, parsing of numbers and lists,
 * building of URLs, mapping of format names along with the notes that explain a change, and the
 * limits on sample rate, channels, bitrate and Shoutcast 1 formats. Most tests are tables of
 * inputs and expected outputs, and every note is compared word for word.
 */
#include "import/importrules.h"

#include <gtest/gtest.h>

namespace kestrelux::SettingsImport {
namespace {

TEST(ImportRules, ParseIni)
{
    // Keys before any header land in the section whose name is the empty string. CRLF endings and
    // the spaces around keys and values are trimmed.
    const IniDocument ini = parseIni("top = before any header\n"
                                     "[main]\r\n"
                                     "  server = a=b \r\n"
                                     "# comment = no\n"
                                     "; comment = no\n"
                                     "line without equals sign\n"
                                     "repeat = first\n"
                                     "repeat = second\n"
                                     "empty =\n"
                                     "[ main ]\n"
                                     "spaced = yes\n"
                                     "[nothing]\n");
    EXPECT_EQ(ini.value("").value("top"), "before any header");
    const QHash<QString, QString> main = ini.value("main");
    EXPECT_EQ(main.value("server"), "a=b");  // the value keeps the second '='
    // A repeated key keeps its last value.
    EXPECT_EQ(main.value("repeat"), "second");
    EXPECT_FALSE(main.contains("# comment"));
    EXPECT_FALSE(main.contains("; comment"));
    EXPECT_FALSE(main.contains("spaced"));  // " main " is another section
    // server, repeat and empty; the comment lines and the line without '=' add nothing.
    EXPECT_EQ(main.size(), 3);
    ASSERT_TRUE(main.contains("empty"));
    EXPECT_EQ(iniText(ini, "main", "empty", "fallback"), "");  // present but empty is not missing
    EXPECT_EQ(iniText(ini, "main", "missing", "fallback"), "fallback");
    EXPECT_EQ(ini.value(" main ").value("spaced"), "yes");
    // A header with no keys still makes a section.
    EXPECT_TRUE(ini.contains("nothing"));
    // "", "main", " main " and "nothing".
    EXPECT_EQ(ini.size(), 4);
}

TEST(ImportRules, Numbers)
{
    const IniDocument ini =
        parseIni("[s]\nport = 8010\nword = eighty\nempty =\nminus = -5\nfraction = 1.5\n");
    // Text that is not a whole number reads as 0, not as the fallback; only a missing key or
    // section gives the fallback. "-5" is read, "1.5" is not.
    const std::tuple<const char*, int, int> cases[] = {
        {"port", 1, 8010}, {"word", 1, 0},     {"empty", 1, 0},
        {"minus", 1, -5},  {"fraction", 1, 0}, {"missing", 8000, 8000},
    };
    for (const auto& [key, fallback, expected] : cases)
        EXPECT_EQ(iniNumber(ini, "s", key, fallback), expected) << key;
    EXPECT_EQ(iniNumber(ini, "no section", "port", 42), 42);
    EXPECT_EQ(wholeNumber("99999999999"), 0);  // beyond int
}

TEST(ImportRules, SplitList)
{
    // Splits on ';', trims each part and drops the empty ones.
    EXPECT_EQ(splitList(" A ;B;;  ; C;"), QStringList({"A", "B", "C"}));
    EXPECT_TRUE(splitList("").isEmpty());
    EXPECT_TRUE(splitList(" ; ;").isEmpty());
}

TEST(ImportRules, ServerUrl)
{
    // Host and mount are trimmed, and a mount gets a leading '/' if it lacks one. withMount false
    // or an empty mount leaves the path out. The port is not checked: 0 and -1 go into the URL as
    // they are.
    const std::tuple<QString, int, QString, bool, std::string> cases[] = {
        {" example ", 8000, "live", true, "http://example:8000/live"},
        {"example", 8000, "live", false, "http://example:8000"},
        {"example", 8000, "", true, "http://example:8000"},
        {"example", 8000, " /live.mp3 ", true, "http://example:8000/live.mp3"},
        {"example", 0, "x", true, "http://example:0/x"},
        {"", -1, "", true, "http://:-1"},
    };
    for (const auto& [host, port, mount, withMount, expected] : cases)
        EXPECT_EQ(serverUrl(host, port, mount, withMount), expected) << expected;
}

TEST(ImportRules, ImportFormat)
{
    // Each note starts with the name passed to importFormat, here "Server".
    const char* aac = "Server: AAC is not available in Quillonwave; MP3 is used instead.";
    const char* flac = "Server: FLAC is too heavy for streaming; MP3 is used instead.";
    struct Case {
        const char* text;
        FormatUse use;
        const char* format;
        const char* note;  // null: no note
    };
    // Names match in any case and with spaces around them. FLAC is kept only for recording. AAC
    // variants become MP3 for either use. "WAV" becomes FLAC for recording, while "wav" for
    // streaming counts as unknown. Empty or blank text gives MP3 with no note, and an unknown name
    // is quoted exactly as given, spaces included.
    const Case cases[] = {
        {"MP3", FormatUse::Streaming, "mp3", nullptr},
        {"LAME MP3", FormatUse::Streaming, "mp3", nullptr},
        {"MP3 Lame", FormatUse::Streaming, "mp3", nullptr},
        {"Ogg", FormatUse::Streaming, "vorbis", nullptr},
        {" OGG ", FormatUse::Streaming, "vorbis", nullptr},
        {"OggVorbis", FormatUse::Streaming, "vorbis", nullptr},
        {"Ogg Opus", FormatUse::Streaming, "opus", nullptr},
        {"FLAC", FormatUse::Recording, "flac", nullptr},
        {"Ogg FLAC", FormatUse::Recording, "flac", nullptr},
        {"FLAC", FormatUse::Streaming, "mp3", flac},
        {"Ogg FLAC", FormatUse::Streaming, "mp3", flac},
        {"AAC+", FormatUse::Streaming, "mp3", aac},
        {"HE-AACv2", FormatUse::Recording, "mp3", aac},
        {"WAV", FormatUse::Recording, "flac",
         "Server: WAV recordings become FLAC (same quality, smaller files)."},
        {"wav", FormatUse::Streaming, "mp3", "Server: unknown format \"wav\"; MP3 is used instead."},
        {"", FormatUse::Streaming, "mp3", nullptr},
        {"  ", FormatUse::Recording, "mp3", nullptr},
        {"WMA", FormatUse::Streaming, "mp3", "Server: unknown format \"WMA\"; MP3 is used instead."},
        {" Wma 9 ", FormatUse::Streaming, "mp3", "Server: unknown format \" Wma 9 \"; MP3 is used instead."},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, so each note is checked on its own.
        QStringList notes;
        EXPECT_EQ(importFormat(c.text, c.use, "Server", notes), c.format) << c.text;
        if (c.note)
            EXPECT_EQ(notes, QStringList(c.note)) << c.text;
        else
            EXPECT_TRUE(notes.isEmpty()) << c.text;
    }
}

TEST(ImportRules, RateAndChannels)
{
    // The rates 22050, 32000, 44100 and 48000 are kept, and any other falls back to 44100.
    // Channels 1 and 2 are kept, and any other becomes 2. The two are independent: -48000 with 1
    // channel gives 44100 and mono.
    const std::tuple<int, int, int, int> cases[] = {
        {96000, 6, 44100, 2}, {22050, 1, 22050, 1}, {-48000, 1, 44100, 1}, {0, 0, 44100, 2},
        {48000, 2, 48000, 2}, {32000, 3, 32000, 2}, {11025, 2, 44100, 2},
    };
    for (const auto& [rate, channels, expectedRate, expectedChannels] : cases) {
        ServerProfile profile;
        profile.format = "opus";  // the list does not depend on the format
        applyRateAndChannels(profile, rate, channels);
        EXPECT_EQ(profile.sampleRate, expectedRate) << rate;
        EXPECT_EQ(profile.channels, expectedChannels) << channels;
    }
}

TEST(ImportRules, BitrateRange)
{
    // The importable range is 8 to 320 kbps inclusive.
    const std::pair<int, bool> cases[] = {{7, false},  {8, true},    {128, true},
                                          {320, true}, {321, false}, {-128, false}};
    for (const auto& [kbps, taken] : cases)
        EXPECT_EQ(isImportableBitrate(kbps), taken) << kbps;
}

TEST(ImportRules, ShoutcastOneCarriesOnlyMp3)
{
    // Only Shoutcast 1 with a format other than MP3 is changed and noted. MP3 on Shoutcast 1 gives
    // no note, and Shoutcast 2 and Icecast 2 keep Opus and Vorbis.
    const std::tuple<const char*, const char*, const char*, bool> cases[] = {
        {"shoutcast", "opus", "mp3", true},
        {"shoutcast", "mp3", "mp3", false},
        {"shoutcast2", "opus", "opus", false},
        {"icecast2", "vorbis", "vorbis", false},
    };
    for (const auto& [protocol, format, expected, noted] : cases) {
        ServerProfile profile;
        profile.name = "Night";
        profile.type = parseServerType(protocol);
        profile.format = format;
        QStringList notes;
        // The note is prefixed with the profile's name, "Night".
        forceMp3ForShoutcast(profile, notes);
        EXPECT_EQ(profile.format, expected) << protocol << format;
        EXPECT_EQ(notes, noted ? QStringList("Night: a Shoutcast 1 server only carries MP3; switched to MP3.")
                               : QStringList())
            << protocol << format;
    }
}

}  // namespace
}  // namespace kestrelux::SettingsImport

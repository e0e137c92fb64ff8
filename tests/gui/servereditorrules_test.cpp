#include "gui/settings/servereditorrules.h"

#include "tests/app/appapplicationenvironment.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using kestrelux::gui::insertedSeveralCharacters;
using kestrelux::gui::mountForFormat;
using kestrelux::gui::normalizeStatsName;
using kestrelux::gui::sampleRateText;
using kestrelux::gui::splitServerAddress;

TEST(ServerEditorRules, MountEndingFollowsTheFormat)
{
    struct Case {
        const char* mount;
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"/live.mp3", "opus", "/live.opus"},
        {"/live.mp3", "vorbis", "/live.ogg"},
        {"/live.opus", "mp3", "/live.mp3"},
        {"/live.ogg", "aac", "/live.mp3"},
        {"/live.opus", "vorbis", "/live.ogg"},
        {" /live.mp3 ", "opus", "/live.opus"},
        {"/live.aac", "opus", "/live.aac"},
        {"/live.MP3", "opus", "/live.MP3"},
        {"/live", "opus", "/live"},
        {"", "opus", ""},
        {"/a.mp3.ogg", "mp3", "/a.mp3.mp3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mountForFormat(QString::fromUtf8(c.mount), QString::fromUtf8(c.format)).toStdString(),
                  c.expected)
            << c.mount << " " << c.format;
}

TEST(ServerEditorRules, SampleRateTexts)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(sampleRateText(44100), QStringLiteral("44.1 kHz"));
    EXPECT_EQ(sampleRateText(22050), QStringLiteral("22.05 kHz"));
    EXPECT_EQ(sampleRateText(48000), QStringLiteral("48 kHz"));
    EXPECT_EQ(sampleRateText(32000), QStringLiteral("32 kHz"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(sampleRateText(44100), QStringLiteral("44,1 kHz"));
    QLocale::setDefault(QLocale::c());
}

TEST(ServerEditorRules, StatisticsNamesAreCutDown)
{
    struct Case {
        const char* service;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"twitch", "https://www.twitch.tv/@djnight/", "djnight"},
        {"twitch", " @djnight ", "djnight"},
        {"twitch", "@@dj", "@dj"},
        {"youtube", "https://www.youtube.com/watch?v=abc123&t=42", "abc123"},
        {"youtube", "https://www.youtube.com/channel/UCxyz", "UCxyz"},
        {"youtube", "https://youtube.com/@station", "@station"},
        {"mixcloud", "https://www.mixcloud.com/djnight/", "djnight"},
        {"mixcloud", "@djnight", "@djnight"},
        {"twitch", "   ", ""},
        {"twitch", "///", "///"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeStatsName(QString::fromUtf8(c.service), QString::fromUtf8(c.text)).toStdString(),
                  c.expected)
            << c.service << " " << c.text;
}

TEST(ServerEditorRules, WholeAddressesAreTakenApart)
{
    struct Case {
        const char* text;
        bool split;
        const char* host;
        int port;
        const char* mount;
        const char* user;
        const char* password;  // nullptr: none in the address
        bool secure;
    };
    const Case cases[] = {
        {"radio.example.com", false, "", 0, "", "", nullptr, false},
        {"radio.example.com:8000", true, "radio.example.com", 8000, "", "", nullptr, false},
        {"Radio.Example.com:8000/live.mp3", true, "radio.example.com", 8000, "/live.mp3", "", nullptr, false},
        {"http://radio.example.com/stream", true, "radio.example.com", 80, "/stream", "", nullptr, false},
        {"https://radio.example.com/live", true, "radio.example.com", 443, "/live", "", nullptr, true},
        {"https://radio.example.com:8443/", true, "radio.example.com", 8443, "", "", nullptr, true},
        {"http://dj:s3cr:et@radio.example.com:8010/a.ogg", true, "radio.example.com", 8010, "/a.ogg", "dj",
         "s3cr:et", false},
        {"http://source@radio.example.com:8000", true, "radio.example.com", 8000, "", "source", nullptr,
         false},
        {"rtmps://live.example.com/app", true, "live.example.com", 443, "/app", "", nullptr, true},
        {"rtmp://live.example.com/app", true, "live.example.com", 1935, "/app", "", nullptr, false},
        {"ftp://radio.example.com", false, "", 0, "", "", nullptr, false},
        {"radio.example.com:99999", false, "", 0, "", "", nullptr, false},
        {"[::1]:8000/live", true, "::1", 8000, "/live", "", nullptr, false},
        {":8000", false, "", 0, "", "", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto split = splitServerAddress(QString::fromUtf8(c.text));
        ASSERT_EQ(split.has_value(), c.split);
        if (!split) continue;
        EXPECT_EQ(split->host.toStdString(), c.host);
        EXPECT_EQ(split->port, c.port);
        EXPECT_EQ(split->mount.toStdString(), c.mount);
        EXPECT_EQ(split->user.toStdString(), c.user);
        EXPECT_EQ(split->password.has_value(), c.password != nullptr);
        if (c.password && split->password) {
            EXPECT_EQ(split->password->toStdString(), c.password);
        }
        EXPECT_EQ(split->secure, c.secure);
    }
}

TEST(ServerEditorRules, OnlyAnEditThatPutsInSeveralCharactersCountsAsAPaste)
{
    struct Case {
        const char* before;
        const char* after;
        bool several;
    };
    const Case cases[] = {
        {"", "r", false},
        {"radio.example.com", "radio.example.com:", false},
        {"radio.example.com:800", "radio.example.com:8000", false},
        {"aaa", "aaaa", false},  // the same letter typed again
        {"radio", "rad", false},
        {"", "radio.example.com:8000", true},
        {"old", "http://new:8000/x", true},
        {"radio.example.com", "radio.example.com:8000", true},
        {"abc", "x", false},  // a typed key over a selection
        {"ab", "aXYb", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(insertedSeveralCharacters(QString::fromUtf8(c.before), QString::fromUtf8(c.after)),
                  c.several)
            << c.before << " -> " << c.after;
}

}  // namespace

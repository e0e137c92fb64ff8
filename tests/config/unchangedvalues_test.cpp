// What the settings form hands back: what it shows, but for the few stored values it cannot show.
#include "config/unchangedvalues.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using kestrelux::AppConfig;
using kestrelux::ServerProfile;
using kestrelux::ServerType;

// Only the id and URL are set; everything else keeps ServerProfile's defaults.
ServerProfile server(const std::string& id, const std::string& url)
{
    ServerProfile profile;
    profile.id = id;
    profile.url = url;
    return profile;
}

// keepUnchangedValues(stored, shown, edited) returns the form's values, even where they replaced a
// stored value the form could not show. The active selection is the exception: if the user left it
// as shown, it goes back to the stored value. A changed selection, or one cleared by deleting
// every server, is kept.
TEST(UnchangedValues, TheFormsValuesButTheSelectionAsItOpened)
{
    AppConfig stored;
    stored.historyKeepDays = 5000;    // shown as 3650
    stored.recording.format = "aac";  // shown as "mp3"
    stored.activeServerId = "";       // the first server is shown
    stored.servers = {server("a", "http://radio.example.com:99999/x")};

    // shown is what the form displayed on opening; it differs from stored in exactly the three
    // values commented above.
    AppConfig shown = stored;
    shown.historyKeepDays = 3650;
    shown.recording.format = "mp3";
    shown.activeServerId = "a";

    struct Case {
        const char* what;
        std::function<void(AppConfig&)> edit;
        std::function<void(AppConfig&)> expected;  // applied to shown
    };
    const Case cases[] = {
        {"nothing", [](AppConfig&) {}, [](AppConfig& c) { c.activeServerId = ""; }},
        {"a value", [](AppConfig& c) { c.historyKeepDays = 30; },
         [](AppConfig& c) {
             c.historyKeepDays = 30;
             c.activeServerId = "";
         }},
        {"the selection", [](AppConfig& c) { c.activeServerId = "b"; },
         [](AppConfig& c) { c.activeServerId = "b"; }},
        {"all servers deleted",
         [](AppConfig& c) {
             c.servers.clear();
             c.activeServerId = "";
         },
         [](AppConfig& c) {
             c.servers.clear();
             c.activeServerId = "";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppConfig edited = shown;
        c.edit(edited);
        AppConfig expected = shown;
        c.expected(expected);
        // The whole AppConfig is compared with ==, so any other field that differed would fail the
        // row.
        EXPECT_TRUE(kestrelux::keepUnchangedValues(stored, shown, edited) == expected);
    }
}

// A server's URL and TLS flag travel as a pair. While the form's URL and TLS both equal what it
// showed, the stored pair is kept, even when the form rewrote the URL. Changing either one takes
// both from the form. Type and every other field, such as bitrate, come from the form.
TEST(UnchangedValues, AServerKeepsItsStoredAddressUntilTheFormsAddressChanges)
{
    struct Case {
        const char* what;
        ServerType type;
        std::string url;
        std::string formUrl;  // as the form writes it back
        bool useTls;
        bool formTls;
    };
    const Case cases[] = {
        {"cannot be split", ServerType::Icecast2, "http://radio.example.com:99999/live.mp3",
         "http://http://radio.example.com:99999/live.mp3:8000", false, false},
        {"https without the flag", ServerType::Icecast2, "https://secure.example.com:8443/hi.ogg",
         "http://secure.example.com:8443/hi.ogg", false, true},
        {"no port, upper case", ServerType::Shoutcast1, "http://Radio.Example.com",
         "http://radio.example.com:80", false, false},
        {"encryption the form hides", ServerType::Shoutcast1, "http://sc.example.com:8000",
         "http://sc.example.com:8000", true, false},
        {"an unknown type", ServerType::Unknown, "srt://radio.example.com:9000",
         "http://srt://radio.example.com:9000:8000", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerProfile stored = server("a", c.url);
        stored.type = c.type;
        stored.useTls = c.useTls;
        stored.bitrateKbps = 500;
        ServerProfile shown = stored;
        // The form cannot show Unknown, so it shows Icecast2, and the merge keeps that shown type.
        shown.type = c.type == ServerType::Unknown ? ServerType::Icecast2 : c.type;
        shown.url = c.formUrl;
        shown.useTls = c.formTls;
        shown.bitrateKbps = 320;

        // Passing shown as edited stands for saving without touching anything.
        ServerProfile merged = kestrelux::keepUnchangedValues(stored, shown, shown);
        EXPECT_EQ(merged.url, stored.url);
        EXPECT_EQ(merged.useTls, stored.useTls);
        EXPECT_EQ(merged.type, shown.type);
        EXPECT_EQ(merged.bitrateKbps, 320);

        ServerProfile edited = shown;
        edited.url = "http://radio.example.com:8000/live.mp3";
        merged = kestrelux::keepUnchangedValues(stored, shown, edited);
        EXPECT_EQ(merged.url, edited.url);
        EXPECT_EQ(merged.useTls, edited.useTls);

        edited = shown;
        // Toggling TLS alone also brings in the form's URL.
        edited.useTls = !shown.useTls;
        merged = kestrelux::keepUnchangedValues(stored, shown, edited);
        EXPECT_EQ(merged.url, edited.url);
        EXPECT_EQ(merged.useTls, edited.useTls);
    }
}

TEST(UnchangedValues, AnRtmpAddressIsStoredAsTheFormHoldsIt)
{
    ServerProfile stored = server("a", " rtmps://ingest.example.net:443/live2 ");
    stored.type = ServerType::Rtmp;
    stored.useTls = true;
    ServerProfile shown = stored;
    shown.url = "rtmps://ingest.example.net:443/live2";
    shown.useTls = false;
    const ServerProfile merged = kestrelux::keepUnchangedValues(stored, shown, shown);
    EXPECT_EQ(merged.url, shown.url);
    EXPECT_FALSE(merged.useTls);
}

}  // namespace

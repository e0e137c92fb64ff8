// What an editor hands back keeps the stored form of every value the user left as it was shown.
#include "config/unchangedvalues.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using kestrelux::AppConfig;
using kestrelux::ServerProfile;

ServerProfile server(const std::string& id, const std::string& url)
{
    ServerProfile profile;
    profile.id = id;
    profile.url = url;
    return profile;
}

TEST(UnchangedValues, TakesOnlyWhatTheUserChanged)
{
    AppConfig stored;
    stored.historyKeepDays = 5000;  // shown as 3650
    stored.activeServerId = "";     // the first server is shown
    stored.servers = {server("a", "http://radio.example.com:99999/x"), server("b", "http://b.example.com/y")};
    stored.servers[1].sampleRate = 32000;

    AppConfig shown = stored;
    shown.historyKeepDays = 3650;
    shown.activeServerId = "a";
    shown.servers[0].url = "http://http://radio.example.com:99999/x:8000";
    shown.servers[1].url = "http://b.example.com:80/y";
    shown.servers[1].sampleRate = 44100;

    struct Case {
        const char* what;
        std::function<void(AppConfig&)> edit;
        std::function<void(AppConfig&)> expected;  // applied to stored
    };
    const Case cases[] = {
        {"nothing", [](AppConfig&) {}, [](AppConfig&) {}},
        {"a value", [](AppConfig& c) { c.historyKeepDays = 30; },
         [](AppConfig& c) { c.historyKeepDays = 30; }},
        {"a value in a server", [](AppConfig& c) { c.servers[1].sampleRate = 48000; },
         [](AppConfig& c) { c.servers[1].sampleRate = 48000; }},
        {"another field of that server", [](AppConfig& c) { c.servers[1].name = "Renamed"; },
         [](AppConfig& c) { c.servers[1].name = "Renamed"; }},
        {"the selection", [](AppConfig& c) { c.activeServerId = "b"; },
         [](AppConfig& c) { c.activeServerId = "b"; }},
        {"a server deleted", [](AppConfig& c) { c.servers.erase(c.servers.begin()); },
         [](AppConfig& c) { c.servers.erase(c.servers.begin()); }},
        {"all servers deleted", [](AppConfig& c) { c.servers.clear(); },
         [](AppConfig& c) { c.servers.clear(); }},
        {"servers swapped and one added",
         [](AppConfig& c) {
             std::swap(c.servers[0], c.servers[1]);
             c.servers.push_back(server("c", "http://new.example.com:8000/z"));
         },
         [](AppConfig& c) {
             std::swap(c.servers[0], c.servers[1]);
             c.servers.push_back(server("c", "http://new.example.com:8000/z"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppConfig edited = shown;
        c.edit(edited);
        AppConfig expected = stored;
        c.expected(expected);
        EXPECT_TRUE(kestrelux::keepUnchangedValues(stored, shown, edited) == expected);
    }
}

TEST(UnchangedValues, OneServerKeepsItsStoredAddressUntilTheFormsAddressChanges)
{
    const ServerProfile stored = server("a", "http://radio.example.com:99999/live.mp3");
    ServerProfile shown = stored;
    shown.url = "http://http://radio.example.com:99999/live.mp3:8000";
    ServerProfile edited = shown;
    edited.bitrateKbps = 64;
    ServerProfile merged = kestrelux::keepUnchangedValues(stored, shown, edited);
    EXPECT_EQ(merged.url, stored.url);
    EXPECT_EQ(merged.bitrateKbps, 64);
    edited.url = "http://radio.example.com:8000/live.mp3";
    EXPECT_EQ(kestrelux::keepUnchangedValues(stored, shown, edited).url, edited.url);
}

}  // namespace

/*
 * Checks AppConfig's server list. addServer replaces any given id with a fresh 12-character
 * lowercase hex id and draws again while the id is taken. findServer and activeServer look servers
 * up by id. duplicateServer appends a renamed copy, and removeServer moves the active selection
 * when the active server goes. The list can be seeded directly with repeated ids to mimic a file
 * read.
 */
#include "config/appconfig.h"

#include <gtest/gtest.h>
#include <set>

namespace kestrelux {
namespace {

// The id defaults to empty.
ServerProfile named(const std::string& name, const std::string& id = {})
{
    ServerProfile s;
    s.name = name;
    s.id = id;
    return s;
}

std::vector<std::string> names(const AppConfig& config)
{
    std::vector<std::string> out;
    for (const ServerProfile& s : config.servers)
        out.push_back(s.name);
    return out;
}

TEST(ServerList, AddedServersGetFreshIds)
{
    AppConfig config;
    std::set<std::string> ids;
    // All 40 servers ask for the same id "given". Forty distinct ids afterwards show the given id
    // is always replaced.
    for (int i = 0; i < 40; ++i) {
        const ServerProfile* added = config.addServer(named("s" + std::to_string(i), "given"));
        ASSERT_TRUE(added);
        EXPECT_EQ(added, &config.servers.back());
        ASSERT_EQ(added->id.size(), 12u);
        EXPECT_EQ(added->id.find_first_not_of("0123456789abcdef"), std::string::npos) << added->id;
        ids.insert(added->id);
    }
    EXPECT_EQ(ids.size(), 40u);
    EXPECT_EQ(config.activeServerId, config.servers.front().id);  // the first added stays active
}

TEST(ServerList, AnIdInUseIsDrawnAgain)
{
    AppConfig config;
    config.servers.push_back(named("existing", "aaaaaaaaaaaa"));
    config.activeServerId = "aaaaaaaaaaaa";
    // twelve draws that repeat the existing id, then twelve more; only the low four bits count
    std::vector<unsigned> draws(12, 0xfa);
    // These give 0x00, 0x11, …, 0xbb, whose low nibbles spell "0123456789ab". The first twelve
    // draws (0xfa → 'a') spell the taken id "aaaaaaaaaaaa", so one id costs twelve draws and the
    // total is 24.
    for (unsigned i = 0; i < 12; ++i)
        draws.push_back(0x10 * i + i);
    size_t next = 0;
    // The callable replaces the random source; draws.at throws if a 25th draw is taken.
    const ServerProfile* added = config.addServer(named("new"), [&] { return draws.at(next++); });
    ASSERT_TRUE(added);
    EXPECT_EQ(added->id, "0123456789ab");
    EXPECT_EQ(next, 24u);
    // Adding to a list that already has an active id leaves the selection alone.
    EXPECT_EQ(config.activeServerId, "aaaaaaaaaaaa");
}

TEST(ServerList, FindAndActive)
{
    AppConfig config;
    // On an empty list both lookups return null.
    EXPECT_EQ(config.activeServer(), nullptr);
    EXPECT_EQ(config.findServer(""), nullptr);
    config.servers = {named("A", "a"), named("B", "b"), named("B2", "b")};
    // Repeated ids can only come from a file; the list is assigned directly here.
    EXPECT_EQ(config.findServer("b")->name, "B");  // the first of equal ids read from a file
    EXPECT_EQ(config.findServer("c"), nullptr);
    // activeServer falls back to the first server when activeServerId is empty or matches nothing.
    // Both the non-const and the const overloads are checked.
    const std::pair<const char*, const char*> cases[] = {{"b", "B"}, {"", "A"}, {"gone", "A"}};
    for (const auto& [active, expected] : cases) {
        config.activeServerId = active;
        EXPECT_EQ(config.activeServer()->name, expected) << active;
        EXPECT_EQ(std::as_const(config).activeServer()->name, expected) << active;
    }
}

TEST(ServerList, Duplicate)
{
    AppConfig config;
    ServerProfile studio = named("Studio");
    studio.url = "http://h:8000/live";
    studio.bitrateKbps = 192;
    const std::string id = config.addServer(std::move(studio))->id;
    config.addServer(named("Other"));
    // An unknown id yields null and leaves the list unchanged.
    EXPECT_EQ(config.duplicateServer("unknown"), nullptr);
    const ServerProfile* copy = config.duplicateServer(id);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "Studio (copy)");
    EXPECT_NE(copy->id, id);
    EXPECT_EQ(copy->url, "http://h:8000/live");
    EXPECT_EQ(copy->bitrateKbps, 192);
    // The copy goes at the end of the list, not next to its source, and takes " (copy)" after the
    // name.
    EXPECT_EQ(names(config), (std::vector<std::string>{"Studio", "Other", "Studio (copy)"}));
    EXPECT_EQ(config.activeServerId, id);
}

// Removing the active server makes the first remaining server active, or leaves no active id when
// none is left. Removing another server keeps the selection. An unknown id returns false and
// changes nothing.
TEST(ServerList, Remove)
{
    struct Case {
        const char* name;
        std::vector<std::string> ids;
        std::string active;
        std::string removed;
        bool result;
        std::vector<std::string> left;
        std::string activeAfter;
    };
    const Case cases[] = {
        {"the only and active one", {"a"}, "a", "a", true, {}, ""},
        {"the active among several", {"a", "b", "c"}, "b", "b", true, {"a", "c"}, "a"},
        {"the first and active", {"a", "b", "c"}, "a", "a", true, {"b", "c"}, "b"},
        {"another than the active", {"a", "b", "c"}, "c", "a", true, {"b", "c"}, "c"},
        {"an unknown id", {"a", "b"}, "b", "x", false, {"a", "b"}, "b"},
    };
    for (const Case& c : cases) {
        AppConfig config;
        for (const std::string& id : c.ids)
            config.servers.push_back(named(id, id));
        config.activeServerId = c.active;
        EXPECT_EQ(config.removeServer(c.removed), c.result) << c.name;
        EXPECT_EQ(names(config), c.left) << c.name;
        EXPECT_EQ(config.activeServerId, c.activeAfter) << c.name;
    }
}

}  // namespace
}  // namespace kestrelux

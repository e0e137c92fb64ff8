/*
 * Server-list operations on AppConfig: lookup by id, the active server with a fallback to the
 * front, adding under fresh random ids, duplicating and removing. Adding the first server and
 * removing the active one both keep activeServerId naming a listed server or empty. Returned
 * pointers point into the servers vector, so any later add or remove can invalidate them.
 */
#include "config/appconfig.h"

#include <algorithm>
#include <random>

namespace kestrelux {

namespace {

constexpr int kIdDigits = 12;

std::string drawId(const std::function<unsigned()>& drawRandom)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < kIdDigits; ++i)
        id += kDigits[drawRandom() & 15];
    return id;
}

}  // namespace

ServerProfile* AppConfig::findServer(const std::string& id)
{
    const auto found =
        std::find_if(servers.begin(), servers.end(), [&](const ServerProfile& s) { return s.id == id; });
    return found == servers.end() ? nullptr : &*found;
}

const ServerProfile* AppConfig::findServer(const std::string& id) const
{
    // Casting away const only reuses the search; nothing is modified.
    return const_cast<AppConfig*>(this)->findServer(id);
}

ServerProfile* AppConfig::activeServer()
{
    if (servers.empty()) return nullptr;
    ServerProfile* active = findServer(activeServerId);
    return active ? active : &servers.front();
}

const ServerProfile* AppConfig::activeServer() const
{
    return const_cast<AppConfig*>(this)->activeServer();
}

ServerProfile* AppConfig::addServer(ServerProfile&& profile)
{
    std::random_device device;
    // The lambda captures the local device by reference, which is sound because it is used only
    // within this call.
    return addServer(std::move(profile), [&] { return static_cast<unsigned>(device()); });
}

ServerProfile* AppConfig::addServer(ServerProfile&& profile, const std::function<unsigned()>& drawRandom)
{
    std::string id = drawId(drawRandom);
    // Redraws until no listed server has the id, so ids stay unique within the list.
    while (findServer(id))
        id = drawId(drawRandom);
    profile.id = id;
    servers.push_back(std::move(profile));
    // Only an empty activeServerId is filled, so later additions leave the choice alone.
    if (activeServerId.empty()) activeServerId = id;
    return &servers.back();
}

ServerProfile* AppConfig::duplicateServer(const std::string& id)
{
    const ServerProfile* original = findServer(id);
    if (!original) return nullptr;
    // The copy is taken before addServer, whose push_back may reallocate and leave original
    // dangling.
    ServerProfile copy = *original;
    copy.name += " (copy)";
    return addServer(std::move(copy));
}

bool AppConfig::removeServer(const std::string& id)
{
    const auto found =
        std::find_if(servers.begin(), servers.end(), [&](const ServerProfile& s) { return s.id == id; });
    if (found == servers.end()) return false;
    servers.erase(found);
    // With no server left, the active id becomes empty.
    if (activeServerId == id) activeServerId = servers.empty() ? std::string() : servers.front().id;
    return true;
}

}  // namespace kestrelux

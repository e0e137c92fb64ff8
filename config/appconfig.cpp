/*
 * Two repairs applied to a loaded AppConfig. One takes the program-wide default video from the
 * first RTMP server and marks the RTMP servers whose picture matches it. The other moves each
 * server's stream key from its legacy credential target to the current one.
 */
#include "config/appconfig.h"

#include "config/credentialstore.h"
#include "config/credentialtargets.h"

#include <algorithm>

namespace kestrelux {

void AppConfig::adoptVideoFromRtmpServers()
{
    const auto firstRtmp = std::find_if(servers.begin(), servers.end(),
                                        [](const ServerProfile& s) { return s.type == ServerType::Rtmp; });
    // Without an RTMP server the default video stays as it was.
    if (firstRtmp == servers.end()) return;
    video = firstRtmp->video;
    // The default is switched on whatever the first server's own flag held.
    video.enabled = true;
    for (ServerProfile& server : servers)
        if (server.type == ServerType::Rtmp) server.useDefaultVideo = sameVideoContent(server.video, video);
}

void AppConfig::migrateStreamKeys()
{
    migrateStreamKeys(credentialStore());
}

void AppConfig::migrateStreamKeys(ICredentialStore& store)
{
    for (const ServerProfile& server : servers) {
        const std::string current = streamKeyTarget(server);
        std::string key;
        const CredentialLookup found = lookupCredential(store, current, key);
        // Only the lookup result matters here, so the key is wiped straight away.
        wipeSecret(key);
        // Skips a found key and a failed lookup alike; only a confirmed NotFound lets the legacy
        // key move in.
        if (found != CredentialLookup::NotFound) continue;
        const std::string legacy = legacyStreamKeyTarget(server);
        if (lookupCredential(store, legacy, key) == CredentialLookup::Found) {
            std::string error;
            std::string check;
            // The legacy entry is deleted only after the write succeeded and reading back gave
            // identical bytes; otherwise both entries stay.
            if (writeCredential(store, current, key, error) &&
                lookupCredential(store, current, check) == CredentialLookup::Found && check == key)
                deleteCredential(store, legacy);
            wipeSecret(check);
        }
        wipeSecret(key);
    }
}

}  // namespace kestrelux

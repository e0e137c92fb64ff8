#pragma once

#include "config/credentialstore.h"
#include "config/serverprofile.h"

#include <string>
#include <vector>

namespace kestrelux {

// The names under which the secrets are filed. Server targets are a fixed prefix and the server's id,
// unchanged.
inline constexpr const char* kTuneInTarget = "Quillonwave/tunein";
inline constexpr const char* kTwitchClientSecretTarget = "Quillonwave/twitch/client-secret";
inline constexpr const char* kYouTubeApiKeyTarget = "Quillonwave/youtube/api-key";
// Left over from a former feature; only ever deleted.
inline constexpr const char* kMixcloudClientSecretTarget = "Quillonwave/mixcloud/client-secret";
inline constexpr const char* kMixcloudAccessTokenTarget = "Quillonwave/mixcloud/access-token";

std::string passwordTarget(const ServerProfile& server);         // "Quillonwave/server/" + id
std::string streamKeyTarget(const ServerProfile& server);        // "Quillonwave/streamkey/" + id
std::string legacyStreamKeyTarget(const ServerProfile& server);  // "Quillonwave/mixcloud/" + id
std::string legacyPasswordTarget(const ServerProfile& server);   // "Kestrelux/server/" + id

// Moves the passwords that the program's former name stored to their current targets, server by
// server in list order. Only a current target known to be empty takes the old password (a store that
// fails to answer is no proof of that); the old entry goes once the new one is written. Failures are
// not reported: what stays is tried again at the next start.
void moveLegacyPasswords(ICredentialStore& store, const std::vector<ServerProfile>& servers);
void moveLegacyPasswords(const std::vector<ServerProfile>& servers);

}  // namespace kestrelux

/*
 * Builds the store names for each server's secrets from fixed prefixes and the server id. It also
 * moves passwords from the old prefix to the current one, reading through lookupCredential so that
 * an empty target is told apart from a store that did not answer.
 */
#include "config/credentialtargets.h"

namespace kestrelux {

std::string passwordTarget(const ServerProfile& server)
{
    return "Quillonwave/server/" + server.id;
}

std::string streamKeyTarget(const ServerProfile& server)
{
    return "Quillonwave/streamkey/" + server.id;
}

std::string legacyStreamKeyTarget(const ServerProfile& server)
{
    return "Quillonwave/mixcloud/" + server.id;
}

std::string legacyPasswordTarget(const ServerProfile& server)
{
    return "Kestrelux/server/" + server.id;
}

void moveLegacyPasswords(ICredentialStore& store, const std::vector<ServerProfile>& servers)
{
    for (const ServerProfile& server : servers) {
        std::string secret;
        const CredentialLookup current = lookupCredential(store, passwordTarget(server), secret);
        wipeSecret(secret);
        // Found and Failed both skip the server, so only a current target known to be empty takes
        // the old password.
        if (current != CredentialLookup::NotFound) continue;
        if (lookupCredential(store, legacyPasswordTarget(server), secret) == CredentialLookup::Found) {
            std::string error;
            // The old entry is deleted only after the new one is written, so a failed write leaves
            // the password where it was.
            if (writeCredential(store, passwordTarget(server), secret, error))
                deleteCredential(store, legacyPasswordTarget(server));
        }
        wipeSecret(secret);
    }
}

void moveLegacyPasswords(const std::vector<ServerProfile>& servers)
{
    moveLegacyPasswords(credentialStore(), servers);
}

}  // namespace kestrelux

/*
 * Writes the secrets typed in the settings dialog into the credential store, and removes the
 * secrets of deleted servers. storeServerSecrets walks three maps keyed by server id in a fixed
 * order: typed passwords, then typed stream keys, then copies. A copy takes its original's stored
 * secrets only where nothing was typed for it. Failed writes are collected rather than stopping
 * the loops, and each plain-text secret is wiped after use. forgetDeletedServers compares the
 * configurations from before and after the dialog by server id.
 */
#include "gui/settings/serversecrets.h"

#include "config/configstore.h"
#include "config/credentialtargets.h"

namespace kestrelux::gui {

namespace {

// The stored secret of the original under the copy's target; false only when a write failed.
bool copyStoredSecret(ICredentialStore& store, const std::string& from, const std::string& to,
                      std::string& error)
{
    std::optional<std::string> secret = readCredential(store, from);
    // A missing or empty stored secret is nothing to copy, so it counts as success and leaves the
    // copy's target untouched.
    if (!secret || secret->empty()) return true;
    const bool written = writeCredential(store, to, *secret, error);
    // The secret is wiped whether or not the write succeeded.
    wipeSecret(*secret);
    return written;
}

}  // namespace

QList<ServerSecretFailure> storeServerSecrets(ICredentialStore& store, const AppConfig& after,
                                              const QHash<QString, QString>& passwords,
                                              const QHash<QString, QString>& streamKeys,
                                              const QHash<QString, QString>& copiedFrom)
{
    QList<ServerSecretFailure> failures;
    const auto fail = [&failures](const ServerProfile& server, bool streamKey, const std::string& error) {
        failures.append({QString::fromStdString(server.name), streamKey, QString::fromStdString(error)});
    };
    for (auto it = passwords.cbegin(); it != passwords.cend(); ++it) {
        const ServerProfile* server = after.findServer(it.key().toStdString());
        // An id whose server is gone, or an emptied field, is skipped, so the stored password
        // stays as it was.
        if (!server || it.value().isEmpty()) continue;
        std::string secret = it.value().toStdString();
        std::string error;
        if (!writeCredential(store, passwordTarget(*server), secret, error)) fail(*server, false, error);
        wipeSecret(secret);
    }
    for (auto it = streamKeys.cbegin(); it != streamKeys.cend(); ++it) {
        const ServerProfile* server = after.findServer(it.key().toStdString());
        if (!server) continue;
        // Keys are trimmed before writing, so a key of only spaces counts as empty and is skipped.
        std::string key = it.value().trimmed().toStdString();
        if (key.empty()) continue;
        std::string error;
        // The legacy target is deleted only after the new target took the key; on failure the
        // older key stays.
        if (writeCredential(store, streamKeyTarget(*server), key, error))
            deleteCredential(store, legacyStreamKeyTarget(*server));
        else
            fail(*server, true, error);
        wipeSecret(key);
    }
    for (auto it = copiedFrom.cbegin(); it != copiedFrom.cend(); ++it) {
        const ServerProfile* copy = after.findServer(it.key().toStdString());
        ServerProfile original;
        original.id = it.value().toStdString();
        if (!copy) continue;
        std::string error;
        // A typed password wins: the original's stored password is copied only when none was typed
        // for the copy.
        if (passwords.value(it.key()).isEmpty() &&
            !copyStoredSecret(store, passwordTarget(original), passwordTarget(*copy), error))
            fail(*copy, false, error);
        std::optional<std::string> key = ConfigStore::readStreamKey(store, original);
        // The stored key goes to the copy only when no non-blank key was typed for it. The key
        // that was read is wiped even when it is not used.
        if (key && !key->empty() && streamKeys.value(it.key()).trimmed().isEmpty()) {
            if (!writeCredential(store, streamKeyTarget(*copy), *key, error)) fail(*copy, true, error);
        }
        if (key) wipeSecret(*key);
    }
    return failures;
}

void forgetDeletedServers(ICredentialStore& store, const AppConfig& before, const AppConfig& after)
{
    for (const ServerProfile& old : before.servers) {
        // A server that still exists under the same id keeps its secrets; for every other server
        // all three targets are removed, the legacy one included.
        if (after.findServer(old.id)) continue;
        deleteCredential(store, passwordTarget(old));
        deleteCredential(store, streamKeyTarget(old));
        deleteCredential(store, legacyStreamKeyTarget(old));
    }
}

}  // namespace kestrelux::gui

/*
 * Picks the process's credential store and wraps every read, write and delete in the checks that
 * stores leave out: empty targets, the size limit, and wiping secrets and registering them with
 * the debug log so that it masks them. The keyring store is tried first. The file store takes over
 * when no keyring answers and carries the keyring's reason in its description. The chosen store is
 * built once and then reused.
 */
#include "config/credentialstore.h"

#include "config/filecredentialstore.h"
#include "config/secretservicestore.h"
#include "engine/debuglog.h"

#include <string.h>

namespace kestrelux {

std::unique_ptr<ICredentialStore> makeCredentialStore()
{
    std::string reason;
    // open fills reason when no keyring answers, and that text ends up in the file store's
    // description.
    if (std::unique_ptr<ICredentialStore> keyring = SecretServiceStore::open(reason)) return keyring;
    return std::make_unique<FileCredentialStore>(FileCredentialStore::defaultFolder(), reason);
}

ICredentialStore& credentialStore()
{
    // A function-local static is built on the first call only, so the log line naming the store
    // appears once per process.
    static const std::unique_ptr<ICredentialStore> store = [] {
        std::unique_ptr<ICredentialStore> chosen = makeCredentialStore();
        DebugLog::write("CRED", "Credential store: " + chosen->description());
        return chosen;
    }();
    return *store;
}

CredentialLookup lookupCredential(ICredentialStore& store, const std::string& target, std::string& secret)
{
    // Emptied first, so a caller's leftover text never survives a lookup and secret holds bytes
    // only on Found.
    wipeSecret(secret);
    if (target.empty()) return CredentialLookup::NotFound;
    const CredentialLookup result = store.read(target, secret);
    // Whatever a store left in secret on NotFound or Failed is wiped rather than handed back.
    if (result == CredentialLookup::Found)
        DebugLog::registerSecret(secret);
    else
        wipeSecret(secret);
    return result;
}

std::optional<std::string> readCredential(ICredentialStore& store, const std::string& target)
{
    std::string secret;
    if (lookupCredential(store, target, secret) != CredentialLookup::Found) return std::nullopt;
    // The result holds its own copy, so the local buffer can be zeroed before it goes out of
    // scope.
    std::optional<std::string> result(secret);
    wipeSecret(secret);
    return result;
}

bool writeCredential(ICredentialStore& store, const std::string& target, const std::string& secret,
                     std::string& error)
{
    if (target.empty()) {
        error = "No key to store the password.";
        return false;
    }
    // Exactly kMaxSecretBytes (2560) bytes still passes, while 2561 is refused before the store is
    // touched.
    if (secret.size() > kMaxSecretBytes) {
        error = "The password is too long to store.";
        return false;
    }
    // before the write, so that the secret is masked even when the write fails
    DebugLog::registerSecret(secret);
    if (!store.write(target, secret, error)) return false;
    error.clear();
    return true;
}

bool deleteCredential(ICredentialStore& store, const std::string& target)
{
    // An empty target counts as deleted without asking the store.
    return target.empty() || store.remove(target);
}

std::optional<std::string> readCredential(const std::string& target)
{
    return readCredential(credentialStore(), target);
}

bool writeCredential(const std::string& target, const std::string& secret, std::string& error)
{
    return writeCredential(credentialStore(), target, secret, error);
}

bool deleteCredential(const std::string& target)
{
    return deleteCredential(credentialStore(), target);
}

void wipeSecret(std::string& secret)
{
    // the bytes past the length belong to the buffer as well (short texts live inside the object)
    secret.resize(secret.capacity());
    ::explicit_bzero(secret.data(), secret.size());
    // Only the length drops to zero, and the buffer keeps its now zeroed capacity.
    secret.clear();
}

}  // namespace kestrelux

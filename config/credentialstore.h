#pragma once

#include "engine/message.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace kestrelux {

// The most bytes one secret may hold.
inline constexpr std::size_t kMaxSecretBytes = 2560;

// What a store found for a target. "Failed" (a locked keyring, a dropped bus, an unreadable file) is
// kept apart from "NotFound" so that nothing is written over a secret that merely could not be read.
enum class CredentialLookup { Found, NotFound, Failed };

// Where the secrets of the current user live: the system keyring, or a private file when no keyring
// answers. A store checks nothing of its own (limits, empty targets); the functions below do.
// GUI thread only.
class ICredentialStore {
public:
    virtual ~ICredentialStore() = default;
    // Found: secret holds the stored bytes (possibly none). Otherwise secret is left empty.
    virtual CredentialLookup read(const std::string& target, std::string& secret) = 0;
    // Replaces any entry of that target. False: error holds an English text.
    virtual bool write(const std::string& target, const std::string& secret, std::string& error) = 0;
    // True also when the target held nothing.
    virtual bool remove(const std::string& target) = 0;
    // For the debug log: which store this is and where.
    virtual std::string description() const = 0;
    // Why the saved secrets cannot be read just now, and what the user can do, for the log view; empty
    // while they can be read (or none are saved).
    virtual Message problem() { return {}; }
};

// The system keyring when a Secret Service answers on the session bus, else the file store in the
// per-user data folder.
std::unique_ptr<ICredentialStore> makeCredentialStore();

// The process's store, chosen on first use; the debug log tells once which one it is.
ICredentialStore& credentialStore();

// The operations every caller uses, on a given store. Every secret read or written is registered with
// the debug log, which masks it from then on.
CredentialLookup lookupCredential(ICredentialStore& store, const std::string& target, std::string& secret);
std::optional<std::string> readCredential(ICredentialStore& store, const std::string& target);
bool writeCredential(ICredentialStore& store, const std::string& target, const std::string& secret,
                     std::string& error);
bool deleteCredential(ICredentialStore& store, const std::string& target);

// The same on the process's store.
std::optional<std::string> readCredential(const std::string& target);
bool writeCredential(const std::string& target, const std::string& secret, std::string& error);
bool deleteCredential(const std::string& target);

// Overwrites the text's whole buffer with zero bytes and empties it.
void wipeSecret(std::string& secret);

}  // namespace kestrelux

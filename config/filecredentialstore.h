#pragma once

#include "config/credentialstore.h"

#include <string>

namespace kestrelux {

// Secrets in one file readable only by the user (folder 0700, file 0600), for systems where no
// Secret Service answers. Every change rewrites the whole file atomically under a lock, so two
// processes never lose each other's entries. GUI thread only.
class FileCredentialStore final : public ICredentialStore {
public:
    static constexpr const char* kFileName = "credentials";

    // The per-user data folder ("Quillonwave/Quillonwave" under the user's data location).
    static std::string defaultFolder();

    // reason: why the keyring is not used, for the description.
    explicit FileCredentialStore(std::string folder, std::string reason = {});

    CredentialLookup read(const std::string& target, std::string& secret) override;
    bool write(const std::string& target, const std::string& secret, std::string& error) override;
    bool remove(const std::string& target) override;
    std::string description() const override;
    // A file the store refuses (a link, a FIFO, a damaged file) names its path and what to do.
    Message problem() override;

    std::string filePath() const;

private:
    // Rewrites the file with the target set to secret, or without it when secret is null.
    int change(const std::string& target, const std::string* secret);

    std::string m_folder;
    std::string m_reason;
};

}  // namespace kestrelux

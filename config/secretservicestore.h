#pragma once

#include "config/credentialstore.h"

#include <memory>
#include <string>

namespace kestrelux {

// Secrets in the system keyring through the Secret Service (libsecret): one item per target with the
// attributes "target" and "user" = "Quillonwave", in the default collection. GUI thread only.
class SecretServiceStore final : public ICredentialStore {
public:
    // Null with a reason when no Secret Service answers on the session bus.
    static std::unique_ptr<SecretServiceStore> open(std::string& reason);
    ~SecretServiceStore() override;
    SecretServiceStore(const SecretServiceStore&) = delete;
    SecretServiceStore& operator=(const SecretServiceStore&) = delete;

    CredentialLookup read(const std::string& target, std::string& secret) override;
    bool write(const std::string& target, const std::string& secret, std::string& error) override;
    bool remove(const std::string& target) override;
    std::string description() const override;

    struct Connection;  // the service proxy; only open() makes one
    explicit SecretServiceStore(std::unique_ptr<Connection> connection);

private:
    std::unique_ptr<Connection> m_connection;
};

}  // namespace kestrelux

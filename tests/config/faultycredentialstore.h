#pragma once

#include "config/credentialstore.h"

#include <set>
#include <string>

namespace qwtest {

// A real file store whose reads of chosen targets fail and whose writes can be refused: a locked
// keyring fails every read at once, which cannot show the move leaving a current secret alone.
class FaultyCredentialStore final : public kestrelux::ICredentialStore {
public:
    explicit FaultyCredentialStore(kestrelux::ICredentialStore& inner) : m_inner(inner) {}
    kestrelux::CredentialLookup read(const std::string& target, std::string& secret) override
    {
        if (failingReads.count(target)) return kestrelux::CredentialLookup::Failed;
        return m_inner.read(target, secret);
    }
    bool write(const std::string& target, const std::string& secret, std::string& error) override
    {
        if (refuseWrites) {
            error = "refused";
            return false;
        }
        // A store that reports success but keeps other bytes.
        if (garbleWrites) return m_inner.write(target, secret + "?", error);
        return m_inner.write(target, secret, error);
    }
    bool remove(const std::string& target) override { return m_inner.remove(target); }
    std::string description() const override { return "faulty"; }

    std::set<std::string> failingReads;
    bool refuseWrites = false;
    bool garbleWrites = false;

private:
    kestrelux::ICredentialStore& m_inner;
};

}  // namespace qwtest

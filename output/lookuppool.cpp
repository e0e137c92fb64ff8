/*
 * Resolves host names so that all connections asking for the same host and port share one lookup
 * thread. join returns the PendingLookup already in m_underWay or starts a detached thread that
 * runs the resolver, stores the result under the lookup's own mutex and calls finish. finish drops
 * the map entry, sets done and wakes the waiters. The thread holds the pool by shared_ptr, so the
 * pool lives at least as long as its lookups.
 */
#include "output/lookuppool.h"

#include "engine/immortal.h"
#include "output/netconnection.h"

#include <cerrno>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace kestrelux {

namespace {

struct AddrInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoFree>;

}  // namespace

NameResolver systemResolver()
{
    // Each getaddrinfo entry is turned back into numeric text, so a connection can later open it
    // with AI_NUMERICHOST without asking a name server again.
    return [](const std::string& host, uint16_t port, std::vector<NetEndpoint>& out, std::string& errorText) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        // The port is passed as decimal text; AI_NUMERICSERV keeps getaddrinfo from looking it up
        // as a service name.
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* raw = nullptr;
        const int result = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &raw);
        // Owned before the result check, so the list is freed on every return path; unique_ptr
        // runs no deleter when raw stays null.
        const AddrInfoPtr list(raw);
        if (result != 0) {
            // With EAI_SYSTEM the reason is in errno, which gai_strerror does not show.
            errorText = result == EAI_SYSTEM ? socketErrorText(errno) : ::gai_strerror(result);
            return false;
        }
        out.clear();
        // Entries that getnameinfo cannot print are skipped; the rest keep getaddrinfo's order,
        // which is the order they are tried in.
        for (const addrinfo* entry = list.get(); entry; entry = entry->ai_next) {
            char address[NI_MAXHOST];
            if (::getnameinfo(entry->ai_addr, entry->ai_addrlen, address, sizeof address, nullptr, 0,
                              NI_NUMERICHOST) == 0) {
                out.push_back({address, port});
            }
        }
        // A list in which no entry could be printed counts as an unknown name, not as success with
        // nothing to try.
        if (out.empty()) {
            errorText = ::gai_strerror(EAI_NONAME);
            return false;
        }
        return true;
    };
}

std::shared_ptr<LookupPool> LookupPool::create(NameResolver resolver)
{
    return std::make_shared<LookupPool>(Private{}, std::move(resolver));
}

std::shared_ptr<LookupPool> LookupPool::system()
{
    static Immortal<std::shared_ptr<LookupPool>> pool([] { return create(systemResolver()); });
    return pool.get();
}

std::shared_ptr<PendingLookup> LookupPool::join(const std::string& host, uint16_t port)
{
    const std::lock_guard lock(m_mutex);
    auto key = std::make_pair(host, port);
    // A lookup already under way for this pair is shared: the caller waits on it instead of
    // starting another thread.
    if (const auto found = m_underWay.find(key); found != m_underWay.end()) return found->second;
    auto lookup = std::make_shared<PendingLookup>();
    try {
        // Captures the pool and the lookup by shared_ptr, so both stay alive after every waiter
        // has given up.
        std::thread([self = shared_from_this(), lookup, key] {
            pthread_setname_np(pthread_self(), "qw-lookup");
            std::vector<NetEndpoint> endpoints;
            std::string text;
            // An answer with no addresses counts as unresolved even when the resolver returned
            // true.
            const bool resolved =
                self->m_resolver(key.first, key.second, endpoints, text) && !endpoints.empty();
            {
                const std::lock_guard done(lookup->mutex);
                lookup->resolved = resolved;
                lookup->endpoints = std::move(endpoints);
                lookup->errorText = std::move(text);
            }
            // Called only after the results are stored, so done never becomes true before they are
            // complete.
            self->finish(key, lookup);
        }).detach();
    } catch (const std::system_error&) {
        // std::thread throws system_error when no thread can be started; nullptr tells the caller
        // to use resolveHere, and nothing is registered.
        return nullptr;
    }
    // m_mutex is still held here, and finish takes it, so the thread cannot erase the key before
    // it is inserted.
    m_underWay.emplace(std::move(key), lookup);
    return lookup;
}

void LookupPool::finish(const std::pair<std::string, uint16_t>& key,
                        const std::shared_ptr<PendingLookup>& lookup)
{
    {
        // Forgotten before it is done: a connect that comes after the answer asks anew.
        const std::lock_guard lock(m_mutex);
        m_underWay.erase(key);
    }
    {
        const std::lock_guard lock(lookup->mutex);
        lookup->done = true;
    }
    lookup->finished.notify_all();
}

bool LookupPool::resolveHere(const std::string& host, uint16_t port, std::vector<NetEndpoint>& out,
                             std::string& errorText) const
{
    // A pool built with an empty resolver resolves nothing; as on the lookup thread, an empty list
    // is a failure.
    return m_resolver && m_resolver(host, port, out, errorText) && !out.empty();
}

size_t LookupPool::lookupsUnderWay() const
{
    const std::lock_guard lock(m_mutex);
    return m_underWay.size();
}

int LookupPool::waitersFor(const std::string& host, uint16_t port) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_underWay.find({host, port});
    if (found == m_underWay.end()) return 0;
    // waiters is guarded by the lookup's own mutex, taken here inside m_mutex.
    const std::lock_guard waiting(found->second->mutex);
    return found->second->waiters;
}

}  // namespace kestrelux

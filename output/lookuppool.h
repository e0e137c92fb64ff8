#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kestrelux {

// One address to try: a numeric IPv4 or IPv6 address (an IPv6 one may carry "%scope") and a port.
struct NetEndpoint {
    std::string address;
    uint16_t port = 0;
};

// Turns a host name into the addresses to try, in order. False when the name is not resolved;
// errorText then holds the system's reason. Tests replace it so that no name is ever looked up.
// It runs on a thread of its own that the connection may stop waiting for: a resolver must own
// everything it uses (capture by value).
using NameResolver = std::function<bool(const std::string& host, uint16_t port, std::vector<NetEndpoint>& out,
                                        std::string& errorText)>;

// getaddrinfo: any address family, TCP.
NameResolver systemResolver();

// One name lookup. getaddrinfo cannot be woken, and an unreachable name server holds it for many
// seconds: it runs on a thread of its own, which its waiters may stop waiting for and which then
// finishes alone, touching nothing but this and its pool.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;  // the fields below are set once, before done
    bool resolved = false;
    std::vector<NetEndpoint> endpoints;
    std::string errorText;
    int waiters = 0;  // connections waiting for it now
};

// The lookups of one resolver under way: one at a time for a host and port, whichever connection asks
// (a stream, its reconnects, title updates, status polls, a connection test). A name server that stops
// answering thus holds one thread for each host and port, not one for every request that met it. A
// lookup is forgotten when it ends: the next connect asks the resolver again. Any thread.
class LookupPool final : public std::enable_shared_from_this<LookupPool> {
    struct Private {};  // made only through create, as its threads hold it by shared_ptr

public:
    LookupPool(Private, NameResolver resolver) : m_resolver(std::move(resolver)) {}
    static std::shared_ptr<LookupPool> create(NameResolver resolver);
    // Over systemResolver(), for the whole program. Made on first use and kept until the process ends,
    // as its lookup threads may outlive everything else.
    static std::shared_ptr<LookupPool> system();

    // The lookup of host and port under way, or a new one. Null when no thread can be had.
    std::shared_ptr<PendingLookup> join(const std::string& host, uint16_t port);
    // Runs the resolver on the calling thread: for numeric addresses, or when join gave nothing.
    bool resolveHere(const std::string& host, uint16_t port, std::vector<NetEndpoint>& out,
                     std::string& errorText) const;

    size_t lookupsUnderWay() const;
    // Connections waiting for the lookup of host and port; 0 when there is none.
    int waitersFor(const std::string& host, uint16_t port) const;

private:
    void finish(const std::pair<std::string, uint16_t>& key, const std::shared_ptr<PendingLookup>& lookup);

    const NameResolver m_resolver;
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, uint16_t>, std::shared_ptr<PendingLookup>> m_underWay;  // guarded
};

}  // namespace kestrelux

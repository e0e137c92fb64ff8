/*
 * Defines getaddrinfo in this test program so that a test can steer each name lookup by how the
 * name ends. Any name it does not claim goes on to the next getaddrinfo, found with
 * dlsym(RTLD_NEXT). All callers share one Holds record, guarded by its mutex. The qwtest functions
 * set flags and read counters, and they notify the condition variable whenever they clear a wait
 * condition. Held lookups wait for released and then fail, while dying lookups wait while the name
 * server is stopped and then resolve 127.0.0.1.
 */
#include "tests/metadata/heldlookup.h"

#include "engine/immortal.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>
#include <string_view>
#include <thread>

namespace {

// Bounds every wait below, so a lookup that nobody releases still returns.
constexpr std::chrono::minutes kLongestHold{10};

struct Holds {
    std::mutex mutex;
    std::condition_variable changed;
    // Held lookups inside getaddrinfo right now: raised before the wait and lowered after it.
    int waiting = 0;
    bool released = false;
    bool nameServerStopped = false;
    int waitingForTheNameServer = 0;
    // Only grows, and counts only dying lookups that found the server already stopped;
    // waitingForTheNameServer briefly counts every dying lookup, even one that passes at once.
    int waitedForTheNameServer = 0;
    std::chrono::milliseconds slowAnswerAfter{0};
};

// Made on first use and never freed: a lookup thread that the program gave up may still wait here while
// the test program ends.
Holds& holds()
{
    static kestrelux::Immortal<Holds> instance([] { return Holds(); });
    return instance.get();
}

bool endsWith(std::string_view text, std::string_view end)
{
    // The length check comes first because substr with a start past the text's size would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

namespace qwtest {

int heldLookupsWaiting()
{
    Holds& h = holds();
    std::lock_guard lock(h.mutex);
    return h.waiting;
}

void releaseHeldLookups()
{
    Holds& h = holds();
    {
        std::lock_guard lock(h.mutex);
        h.released = true;
    }
    // Notified after the lock is dropped; waiters recheck released under the mutex, so none misses
    // it.
    h.changed.notify_all();
}

void setSlowLookup(std::chrono::milliseconds answerAfter)
{
    Holds& h = holds();
    std::lock_guard lock(h.mutex);
    h.slowAnswerAfter = answerAfter;
}

void stopNameServer()
{
    Holds& h = holds();
    std::lock_guard lock(h.mutex);
    // No notify: only lookups that arrive from now on see the flag and wait.
    h.nameServerStopped = true;
}

void startNameServer()
{
    Holds& h = holds();
    {
        std::lock_guard lock(h.mutex);
        h.nameServerStopped = false;
    }
    h.changed.notify_all();
}

int lookupsWaitingForTheNameServer()
{
    Holds& h = holds();
    std::lock_guard lock(h.mutex);
    return h.waitingForTheNameServer;
}

int lookupsThatWaitedForTheNameServer()
{
    Holds& h = holds();
    std::lock_guard lock(h.mutex);
    return h.waitedForTheNameServer;
}

void holdLookupsAgain()
{
    Holds& h = holds();
    std::lock_guard lock(h.mutex);
    h.released = false;
}

}  // namespace qwtest

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result)
{
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    // Resolved once, on the first call; every name not claimed below is passed to it unchanged.
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    // A null node becomes an empty name, which matches no suffix and goes on to the real lookup.
    const std::string_view name = node ? node : "";
    if (endsWith(name, ".missing.test")) return EAI_NONAME;
    if (endsWith(name, ".slow.test")) {
        Holds& h = holds();
        std::chrono::milliseconds answerAfter{0};
        {
            std::lock_guard lock(h.mutex);
            answerAfter = h.slowAnswerAfter;
        }
        // Sleeps outside the lock so setters and other lookups are not blocked; the delay is the
        // one set when this lookup began.
        std::this_thread::sleep_for(answerAfter);
        return real("127.0.0.1", service, hints, result);
    }
    if (endsWith(name, ".dying.test")) {
        Holds& h = holds();
        std::unique_lock lock(h.mutex);
        if (h.nameServerStopped) ++h.waitedForTheNameServer;
        ++h.waitingForTheNameServer;
        // After kLongestHold the lookup resolves even though the server is still stopped.
        h.changed.wait_for(lock, kLongestHold, [&h] { return !h.nameServerStopped; });
        --h.waitingForTheNameServer;
        lock.unlock();
        return real("127.0.0.1", service, hints, result);
    }
    if (endsWith(name, ".held.test")) {
        Holds& h = holds();
        std::unique_lock lock(h.mutex);
        ++h.waiting;
        h.changed.wait_for(lock, kLongestHold, [&h] { return h.released; });
        --h.waiting;
        // Returned on release and on time-out alike: a held name never resolves.
        return EAI_AGAIN;
    }
    return real(node, service, hints, result);
}

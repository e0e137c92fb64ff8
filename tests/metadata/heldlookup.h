#pragma once

#include <chrono>

namespace qwtest {

// This test program's own getaddrinfo stands in front of the system's, as a name server would answer:
// a name ending in ".held.test" waits as an unreachable name server does, until releaseHeldLookups()
// or ten minutes; one ending in ".missing.test" is not found at once; one ending in ".slow.test" is
// found as 127.0.0.1 after the time setSlowLookup() gave, as a slow name server answers; one ending in
// ".dying.test" is found as 127.0.0.1 while the name server runs, and waits while it is stopped, until it
// runs again and answers. Every other name goes to the system.

// Lookups of held names that are waiting now.
int heldLookupsWaiting();
// Lets every waiting and later held lookup end (as not found).
void releaseHeldLookups();
// Held names are held again from now on.
void holdLookupsAgain();
// Lookups of dying names wait from now on; startNameServer() answers them.
void stopNameServer();
void startNameServer();
// Lookups of dying names that are waiting now.
int lookupsWaitingForTheNameServer();
// Lookups of dying names that have had to wait for the name server so far, in all.
int lookupsThatWaitedForTheNameServer();
// How long a lookup of a slow name takes from now on.
void setSlowLookup(std::chrono::milliseconds answerAfter);

}  // namespace qwtest

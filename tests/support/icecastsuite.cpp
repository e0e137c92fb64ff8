/*
 * Starts one IcecastServer with default options for the whole suite and keeps it in statics; when
 * no icecast2 program is found, s_icecast stays null and s_startError stays empty.
 */
#include "tests/support/icecastsuite.h"

#include "tests/support/peerprocess.h"

namespace qwtest {

std::unique_ptr<IcecastServer> IcecastSuite::s_icecast;
std::string IcecastSuite::s_startError;

void IcecastSuite::SetUpTestSuite()
{
    s_startError.clear();
    if (findProgram("icecast2").empty()) return;
    s_icecast = std::make_unique<IcecastServer>();
    std::string error;
    if (!s_icecast->start({}, error)) {
        s_startError = error;
        // A failed server is dropped, so tests see null and can report s_startError.
        s_icecast.reset();
    }
}

void IcecastSuite::TearDownTestSuite()
{
    s_icecast.reset();
}

}  // namespace qwtest

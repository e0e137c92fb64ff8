#pragma once

#include "tests/support/icecastserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qwtest {

// A test suite that shares one private icecast2, started before its first test and stopped after its
// last. s_icecast is null where icecast2 is not installed or did not start (s_startError says why);
// each test requires the program and asserts the server itself.
class IcecastSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static std::unique_ptr<IcecastServer> s_icecast;
    static std::string s_startError;
};

}  // namespace qwtest

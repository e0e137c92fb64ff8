#pragma once

#include "tests/support/privatehome.h"
#include "tests/support/xvfbserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class QApplication;

namespace qwtest {

// A whole test executable on one private X server: QApplication connects to it on construction, before
// the first test. Own HOME and XDG folders and no session bus or debug log switch, so that neither the
// tests nor a program they start touch the user's session (programs started inherit all of it). Without
// Xvfb it does nothing, and the tests that need it skip.
class XServerEnvironment final : public ::testing::Environment {
public:
    // programName is the application's argv[0].
    explicit XServerEnvironment(std::string programName);
    ~XServerEnvironment() override;

    void SetUp() override;
    void TearDown() override;

    // DISPLAY of the private server (empty without one).
    static std::string display();

private:
    std::string m_programName;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<PrivateHome> m_home;
    XvfbServer m_xvfb;
    std::unique_ptr<QApplication> m_app;
};

// Registers the environment for the whole executable; gtest owns it.
::testing::Environment* addXServerEnvironment(const std::string& programName);

}  // namespace qwtest

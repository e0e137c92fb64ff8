/*
 * Runs a whole test executable on a private X server. SetUp gives it its own home, clears the
 * session bus and debug variables, starts Xvfb, points DISPLAY and the Qt platform at it, then
 * builds the QApplication. TearDown undoes these steps in reverse. Without Xvfb on the path, SetUp
 * returns before any of it.
 */
#include "tests/support/xserverenvironment.h"

#include "tests/support/peerprocess.h"

#include <QApplication>

#include <cstdlib>
#include <utility>

namespace qwtest {

XServerEnvironment::XServerEnvironment(std::string programName) : m_programName(std::move(programName))
{
    // QApplication needs argc and argv valid for its whole life, so both are members that point
    // into m_programName.
    m_argv[0] = m_programName.data();
}

XServerEnvironment::~XServerEnvironment() = default;

void XServerEnvironment::SetUp()
{
    if (findProgram("Xvfb").empty()) return;
    m_home = std::make_unique<PrivateHome>();
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("QUILLONWAVE_DEBUG");
    if (!m_xvfb.start()) {
        ADD_FAILURE() << m_xvfb.error();
        return;
    }
    ::setenv("DISPLAY", m_xvfb.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // DISPLAY and QT_QPA_PLATFORM must already be set, because the xcb platform connects on
    // construction.
    m_app = std::make_unique<QApplication>(m_argc, m_argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillonwave"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillonwave"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.49"));
}

void XServerEnvironment::TearDown()
{
    // The application goes first, so it disconnects while the server still runs.
    m_app.reset();
    m_xvfb.stop();
    m_home.reset();
}

std::string XServerEnvironment::display()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr ? display : "";
}

::testing::Environment* addXServerEnvironment(const std::string& programName)
{
    // release() hands ownership to gtest.
    return ::testing::AddGlobalTestEnvironment(std::make_unique<XServerEnvironment>(programName).release());
}

}  // namespace qwtest

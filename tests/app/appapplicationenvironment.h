#pragma once

#include "tests/support/privatehome.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace qwtest {

// One QApplication per test process on the offscreen platform, made before the first test, with its
// own HOME and XDG folders so that nothing touches the real user's settings.
class AppApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance()) return;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        m_home = std::make_unique<PrivateHome>();
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Quillonwave"));
        QCoreApplication::setApplicationName(QStringLiteral("Quillonwave"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.49"));
    }
    void TearDown() override
    {
        m_app.reset();
        m_home.reset();
    }

private:
    int m_argc = 1;
    char m_name[16] = "quillonwave";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<PrivateHome> m_home;
    std::unique_ptr<QApplication> m_app;
};

// gtest owns the environment.
inline ::testing::Environment* const appApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppApplicationEnvironment);

}  // namespace qwtest

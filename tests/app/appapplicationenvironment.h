#pragma once

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace qwtest {

// One QApplication per test process on the offscreen platform, made before the first test.
class AppApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance()) return;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Quillonwave"));
        QCoreApplication::setApplicationName(QStringLiteral("Quillonwave"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.49"));
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "quillonwave";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// gtest owns the environment.
inline ::testing::Environment* const appApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppApplicationEnvironment);

}  // namespace qwtest

// Test aid: every widget test program needs one QApplication, made off screen
// and ended when the tests are done so nothing of it is left for the leak check.
// Linking QtTesting is enough: the link pulls this file in by its anchor.

#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

#include <cerrno>
#include <memory>

// Named on the link line of every user (see CMakeLists.txt) so the archive
// member, and with it the registration below, is always linked.
extern "C" const int qelQtTestEnvironmentAnchor = 0;

namespace {

class QtTestEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    // The test program's own name, as its main would pass it.
    char* m_argv[2] = {program_invocation_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// GoogleTest owns the environments it is given.
const auto* const g_environment =
    testing::AddGlobalTestEnvironment(std::make_unique<QtTestEnvironment>().release());

} // namespace

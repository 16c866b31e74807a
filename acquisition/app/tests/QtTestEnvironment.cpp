// The windows need a QApplication; the tests run off screen.

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

class CQtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    // QApplication keeps references to the argument count and array, so they are members and
    // outlive m_app, which is declared last.
    int m_argc = 1;
    char m_name[32] = "AcquisitionAppTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// Registered during static initialisation, before the tests run; googletest takes over the
// environment and deletes it.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new CQtTestEnvironment());

} // namespace

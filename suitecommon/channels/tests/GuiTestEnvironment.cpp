// Curves hold fonts, which need a GUI application; the tests run it off screen.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtGlobal>

#include <memory>

namespace {

// Starts one QGuiApplication before the first test runs and destroys it after the last one, unless
// an application already exists.
class GuiTestEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance() != nullptr)
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    // QGuiApplication keeps referring to the count and the argument array, so they are members
    // declared ahead of m_app and outlive it.
    int m_argc = 1;
    char m_name[20] = "SuiteCommonTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

const auto* const g_environment = testing::AddGlobalTestEnvironment(new GuiTestEnvironment);

} // namespace

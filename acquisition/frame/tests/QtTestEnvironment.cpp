// The windows need an application; the tests run it off screen and end it
// when they are done, so nothing of it is left for the leak check.

#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

#include <memory>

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
    char m_name[24] = "AcquisitionFrameTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// GoogleTest owns the environments it is given.
const auto* const g_environment =
    testing::AddGlobalTestEnvironment(std::make_unique<QtTestEnvironment>().release());

} // namespace

/*
 * Exercises how a camera backend is chosen from a settings file. A test writes an ini file into
 * the temporary folder, or leaves it out, and checks which backend the factory hands back.
 * Backends are told apart by their error text, so no camera is needed. Registration goes through
 * static functions and outlasts a test, so the fixture adds its extra backend before each test and
 * removes it afterwards.
 */
#include "platform/camera/CCameraBackends.h"

#include "platform/camera/CNoCameraStack.h"
#include "platform/camera/CQtVideoPlayer.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace QEL::Camera {

namespace fs = std::filesystem;

namespace {

// A backend that tells itself apart by its error text.
class CNamedCamera : public CNoCameraStack {
public:
    std::string GetErrorMsg() const override { return "named"; }
};

class CameraBackends : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time off each other's file. Only
        // the name is made here, so a test that writes nothing runs without a settings file.
        m_settings = fs::temp_directory_path() / ("camera-" + std::to_string(::getpid()) + ".ini");
        CCameraBackends::Register("sim", [] { return std::make_unique<CNamedCamera>(); });
    }
    void TearDown() override {
        CCameraBackends::Unregister("sim");
        fs::remove(m_settings);
    }
    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // a backend is created from it.
    void Write(const std::string& text) { std::ofstream(m_settings) << text; }
    std::string Chosen() { return CCameraBackends::CreateNetCameraFromSettings(m_settings)->GetErrorMsg(); }

    fs::path m_settings;
};

TEST_F(CameraBackends, WithoutASettingCamerasFailToLogIn) {
    EXPECT_EQ(CCameraBackends::GetConfiguredBackend(m_settings), "none");
    std::unique_ptr<CINetCamera> camera = CCameraBackends::CreateNetCameraFromSettings(m_settings);
    NetCameraDeviceInfo info;
    EXPECT_EQ(camera->Login("10.0.0.1", 8000, "u", "p", info), -1);
    EXPECT_EQ(camera->GetErrorMsg(), "no camera stack on this system");
}

TEST_F(CameraBackends, TheSettingNamesARegisteredBackend) {
    Write("[camera]\nbackend=sim\n");
    EXPECT_EQ(Chosen(), "named");
}

TEST_F(CameraBackends, AnUnknownNameFallsBackToTheFailingBackend) {
    Write("[camera]\nbackend=hikvision\n");
    EXPECT_EQ(CCameraBackends::GetConfiguredBackend(m_settings), "hikvision");
    // The fallback has no error text until a login fails; the empty string tells it from the
    // registered "named" backend.
    EXPECT_EQ(Chosen(), "");
    EXPECT_FALSE(CCameraBackends::Register("none", [] { return std::make_unique<CNamedCamera>(); }));
    EXPECT_EQ(CCameraBackends::CreateNetCamera("none")->GetErrorMsg(), "");
}

TEST_F(CameraBackends, TheSettingsFileLiesBesideTheProgram) {
    EXPECT_EQ(CCameraBackends::GetSettingsFile().filename(), "Camera.ini");
    EXPECT_EQ(CCameraBackends::GetSettingsFile().parent_path(),
              fs::read_symlink("/proc/self/exe").parent_path());
    EXPECT_NE(dynamic_cast<CQtVideoPlayer*>(CCameraBackends::CreateVideoPlayer().get()), nullptr);
}

} // namespace

} // namespace QEL::Camera

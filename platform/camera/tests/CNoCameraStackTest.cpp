/*
 * Pins down the backend that has no cameras: set-up and cleanup succeed, so a program using it can
 * start and end normally, while a login and the calls on a session or stream fail.
 */
#include "platform/camera/CNoCameraStack.h"

#include <gtest/gtest.h>

namespace QEL::Camera {

namespace {

TEST(NoCameraStack, SetsUpButFailsEveryLoginWithItsReason) {
    CNoCameraStack camera;
    EXPECT_TRUE(camera.Init());
    EXPECT_TRUE(camera.SetConnectTime(2000, 3));
    EXPECT_TRUE(camera.SetReconnect(5000, true));
    // Set-up leaves the error at 0, so the code checked below comes from the login.
    EXPECT_EQ(camera.GetLastError(), 0u);
    NetCameraDeviceInfo info;
    EXPECT_EQ(camera.Login("192.168.1.64", 8000, "admin", "secret", info), -1);
    EXPECT_EQ(camera.GetLastError(), CNoCameraStack::kErrorNoCameraStack);
    EXPECT_EQ(camera.GetErrorMsg(), "no camera stack on this system");
    EXPECT_EQ(camera.RealPlay(0, RealPlayRequest{}), -1);
    EXPECT_FALSE(camera.SaveRealData(0, "/tmp/never.rmvb"));
    EXPECT_FALSE(camera.StopSaveRealData(0));
    EXPECT_FALSE(camera.StopRealPlay(0));
    EXPECT_FALSE(camera.STDControl(0, 3714));
    EXPECT_TRUE(camera.Cleanup());
}

} // namespace

} // namespace QEL::Camera

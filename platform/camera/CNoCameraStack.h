#pragma once
// The network-camera backend of a system without a camera stack: set-up
// succeeds, every login and everything that needs one fails with the last
// error "no camera stack on this system", so a missing camera shows as a
// failure and never as a recording.

#include "platform/camera/CINetCamera.h"
#include "platform/camera/camera_export.h"

namespace QEL::Camera {

class CAMERA_EXPORT CNoCameraStack : public CINetCamera {
public:
    static constexpr unsigned int kErrorNoCameraStack = 1;
    static constexpr const char* kErrorText = "no camera stack on this system";

    bool Init() override;
    bool SetConnectTime(unsigned int waitMs, unsigned int tryTimes) override;
    bool SetReconnect(unsigned int intervalMs, bool enable) override;
    bool Cleanup() override;
    long Login(const std::string& address, std::uint16_t port, const std::string& user,
               const std::string& password, NetCameraDeviceInfo& info) override;
    bool Logout(long userId) override;
    long RealPlay(long userId, const RealPlayRequest& request) override;
    bool StopRealPlay(long realHandle) override;
    bool SaveRealData(long realHandle, const std::string& path) override;
    bool StopSaveRealData(long realHandle) override;
    bool STDControl(long userId, unsigned int command) override;
    unsigned int GetLastError() const override { return m_lastError; }
    std::string GetErrorMsg() const override;

private:
    bool Fail();

    unsigned int m_lastError = 0;
};

} // namespace QEL::Camera

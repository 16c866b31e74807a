#pragma once
// The network-camera operations the video panel needs of a network video
// recorder: set-up of the camera stack, login, live view into a window and
// saving the live stream to a file.
//
// One backend object stands for the camera stack of the process. Handles are
// the backend's own numbers; -1 means none. A failed operation returns false
// or -1 and leaves its reason in GetLastError and GetErrorMsg. Passwords are
// held only for the login call and never logged. GUI thread only.

#include "platform/camera/camera_export.h"

#include <cstdint>
#include <string>

class QWidget;

namespace QEL::Camera {

// What a login learns of the recorder.
struct NetCameraDeviceInfo {
    int channelCount = 0;
    int startChannel = 0;
    int ipChannelCount = 0;
    int startDigitalChannel = 0;
};

// How the live picture is fetched and where it is shown.
struct RealPlayRequest {
    int channel = 1;
    // 0 TCP, 1 UDP, 2 multicast, ...
    int linkMode = 0;
    // The window the picture is drawn into; null for none.
    QWidget* window = nullptr;
    std::string multicastAddress;
    // True: the call returns once the stream is connected.
    bool blocked = true;
};

class CAMERA_EXPORT CINetCamera {
public:
    virtual ~CINetCamera();

    virtual bool Init() = 0;
    virtual bool SetConnectTime(unsigned int waitMs, unsigned int tryTimes) = 0;
    virtual bool SetReconnect(unsigned int intervalMs, bool enable) = 0;
    virtual bool Cleanup() = 0;

    // A login handle, or -1.
    virtual long Login(const std::string& address, std::uint16_t port, const std::string& user,
                       const std::string& password, NetCameraDeviceInfo& info) = 0;
    virtual bool Logout(long userId) = 0;
    // A live-view handle, or -1.
    virtual long RealPlay(long userId, const RealPlayRequest& request) = 0;
    virtual bool StopRealPlay(long realHandle) = 0;
    virtual bool SaveRealData(long realHandle, const std::string& path) = 0;
    virtual bool StopSaveRealData(long realHandle) = 0;
    // A device control command without parameter.
    virtual bool STDControl(long userId, unsigned int command) = 0;

    // Code and text of the last failure of this backend.
    virtual unsigned int GetLastError() const = 0;
    virtual std::string GetErrorMsg() const = 0;
};

} // namespace QEL::Camera

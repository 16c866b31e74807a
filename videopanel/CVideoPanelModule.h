#pragma once
// The load and unload steps of the video library on a camera stack.
//
// Loading sets the stack up (Init, connect time 2000 ms with 3 attempts,
// reconnect every 5000 ms); unloading cleans it up. Default() is the module
// of the process over the backend the camera setting names: loaded on first
// use, unloaded at exit. Hosts and tests with a camera stack of their own
// build a module over it and keep it alive while panels use the stack.

#include "videopanel/videopanel_export.h"

namespace QEL::Camera {
class CINetCamera;
}

namespace QEL::VY7::Video {

class VIDEOPANEL_EXPORT CVideoPanelModule {
public:
    static constexpr unsigned int kConnectTimeMs = 2000;
    static constexpr unsigned int kConnectAttempts = 3;
    static constexpr unsigned int kReconnectIntervalMs = 5000;

    explicit CVideoPanelModule(QEL::Camera::CINetCamera& camera);
    ~CVideoPanelModule();
    CVideoPanelModule(const CVideoPanelModule&) = delete;
    CVideoPanelModule& operator=(const CVideoPanelModule&) = delete;

    // False when the stack could not be set up (logged).
    bool IsLoaded() const { return m_loaded; }
    QEL::Camera::CINetCamera& GetNetCamera() { return m_camera; }

    static CVideoPanelModule& Default();

private:
    QEL::Camera::CINetCamera& m_camera;
    bool m_loaded = false;
};

} // namespace QEL::VY7::Video

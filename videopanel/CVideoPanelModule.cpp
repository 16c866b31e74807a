/*
 * Sets a camera stack up on construction and cleans it up on destruction, but only if the setup
 * succeeded.
 */
#include "videopanel/CVideoPanelModule.h"

#include "platform/camera/CCameraBackends.h"
#include "platform/camera/CINetCamera.h"
#include "platform/log/CQelLog.h"

#include <memory>

namespace QEL::VY7::Video {

CVideoPanelModule::CVideoPanelModule(QEL::Camera::CINetCamera& camera) : m_camera(camera) {
    m_loaded = m_camera.Init();
    if (!m_loaded) {
        QEL_LOG_ERROR("the camera stack cannot be set up: %s", m_camera.GetErrorMsg().c_str());
        return;
    }
    m_camera.SetConnectTime(kConnectTimeMs, kConnectAttempts);
    m_camera.SetReconnect(kReconnectIntervalMs, true);
}

CVideoPanelModule::~CVideoPanelModule() {
    if (m_loaded)
        m_camera.Cleanup();
}

CVideoPanelModule& CVideoPanelModule::Default() {
    struct Holder {
        // Declared before the module, so it is built first and destroyed last; the module's
        // destructor still calls Cleanup() on it. The static holder is built once, on the first
        // call.
        std::unique_ptr<QEL::Camera::CINetCamera> camera = QEL::Camera::CCameraBackends::CreateNetCamera();
        CVideoPanelModule module{*camera};
    };
    static Holder holder;
    return holder.module;
}

} // namespace QEL::VY7::Video

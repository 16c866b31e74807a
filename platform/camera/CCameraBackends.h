#pragma once
// Chooses the network-camera backend by a setting and makes the player.
//
// The setting is the key "backend" of section "camera" in "Camera.ini"
// beside the program; the default "none" is the backend of a system without
// camera stack (CNoCameraStack). Other backends register themselves under a
// name (the fake camera of the test tools does); a name nobody registered
// falls back to "none" with a warning, so a wrong setting never records into
// nowhere. The player is the Qt Multimedia player.

#include "platform/camera/CINetCamera.h"
#include "platform/camera/CIVideoPlayer.h"
#include "platform/camera/camera_export.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace QEL::Camera {

class CAMERA_EXPORT CCameraBackends {
public:
    using Factory = std::function<std::unique_ptr<CINetCamera>()>;

    static constexpr const char* kNoCameraStack = "none";
    static constexpr const char* kSettingsFile = "Camera.ini";

    // Adds or replaces a backend; the name "none" is kept for the built-in one.
    static bool Register(const std::string& name, Factory factory);
    static void Unregister(const std::string& name);

    // The backend named by the setting beside the program.
    static std::unique_ptr<CINetCamera> CreateNetCamera();
    // The backend named by the setting of `settingsFile`.
    static std::unique_ptr<CINetCamera>
    CreateNetCameraFromSettings(const std::filesystem::path& settingsFile);
    // The backend of that name; "none" for an unknown one.
    static std::unique_ptr<CINetCamera> CreateNetCamera(const std::string& name);

    // The backend name the settings file names ("none" without one).
    static std::string GetConfiguredBackend(const std::filesystem::path& settingsFile);
    // "Camera.ini" beside the running program.
    static std::filesystem::path GetSettingsFile();

    static std::unique_ptr<CIVideoPlayer> CreateVideoPlayer();
};

} // namespace QEL::Camera

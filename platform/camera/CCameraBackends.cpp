/*
 * Keeps a process-wide table of backend factories and turns a configured name into a camera
 * object. CreateNetCamera without arguments locates the settings file, reads the name from it and
 * hands it to the overload that looks up and calls the factory. When no factory is found or the
 * factory returns null, a CNoCameraStack takes its place, so callers need no null check. One mutex
 * guards the table.
 */
#include "platform/camera/CCameraBackends.h"

#include "platform/camera/CNoCameraStack.h"
#include "platform/camera/CQtVideoPlayer.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/PrivateProfile.h"

#include <map>
#include <mutex>
#include <system_error>

namespace QEL::Camera {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, CCameraBackends::Factory> factories;
};

// The registry is built on the first call, so a backend may register from a static initializer
// whatever the order of the source files.
Registry& Backends() {
    static Registry registry;
    return registry;
}

} // namespace

bool CCameraBackends::Register(const std::string& name, Factory factory) {
    // An empty factory is refused here, and "none" too, because CreateNetCamera never looks that
    // name up.
    if (name.empty() || name == kNoCameraStack || !factory)
        return false;
    Registry& registry = Backends();
    std::lock_guard lock(registry.mutex);
    registry.factories[name] = std::move(factory);
    return true;
}

void CCameraBackends::Unregister(const std::string& name) {
    Registry& registry = Backends();
    std::lock_guard lock(registry.mutex);
    registry.factories.erase(name);
}

std::unique_ptr<CINetCamera> CCameraBackends::CreateNetCamera() {
    return CreateNetCameraFromSettings(GetSettingsFile());
}

std::unique_ptr<CINetCamera>
CCameraBackends::CreateNetCameraFromSettings(const std::filesystem::path& settingsFile) {
    return CreateNetCamera(GetConfiguredBackend(settingsFile));
}

std::unique_ptr<CINetCamera> CCameraBackends::CreateNetCamera(const std::string& name) {
    if (name != kNoCameraStack) {
        // The factory is copied under the lock and called after its release. A factory that itself
        // registers or unregisters a backend would otherwise lock the same mutex twice.
        Factory factory;
        {
            Registry& registry = Backends();
            std::lock_guard lock(registry.mutex);
            if (const auto found = registry.factories.find(name); found != registry.factories.end())
                factory = found->second;
        }
        if (factory) {
            if (std::unique_ptr<CINetCamera> camera = factory())
                return camera;
        }
        QEL_LOG_WARN("camera backend \"%s\" is not available; cameras will fail to log in", name.c_str());
    }
    return std::make_unique<CNoCameraStack>();
}

std::string CCameraBackends::GetConfiguredBackend(const std::filesystem::path& settingsFile) {
    std::string name = QEL::Win32::GetPrivateProfileString("camera", "backend", kNoCameraStack, settingsFile);
    // An empty value counts as "none", so it causes no warning about an unavailable backend.
    return name.empty() ? std::string(kNoCameraStack) : name;
}

std::filesystem::path CCameraBackends::GetSettingsFile() {
    std::error_code error;
    // When the link can't be read, the path is empty and the result is the bare file name,
    // relative to the working directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return program.parent_path() / kSettingsFile;
}

std::unique_ptr<CIVideoPlayer> CCameraBackends::CreateVideoPlayer() {
    return std::make_unique<CQtVideoPlayer>();
}

} // namespace QEL::Camera

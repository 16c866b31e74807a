/*
 * Keeps the module's process-wide settings in one object built on first use, with a single mutex
 * around each read and write of its fields. Getters return copies, so a caller holding the host's
 * shared_ptr keeps that host alive even if another thread installs a new one meanwhile. The
 * language and path pointers are passed on without ownership.
 */
#include "platform/download/DownloadModule.h"

#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace QEL::Download {

namespace {

struct ModuleState {
    std::mutex mutex;
    QEL::LANGPACK::CQelLangPack* langPack = nullptr;
    QEL::VY7::Common::CAppPath* appPath = nullptr;
    std::shared_ptr<CIDownloadHost> host;
    fs::path pluginFolder;
};

ModuleState& State() {
    static ModuleState state;
    return state;
}

} // namespace

void InitDownloadModule(QEL::LANGPACK::CQelLangPack* langPack, QEL::VY7::Common::CAppPath* appPath) {
    std::lock_guard lock(State().mutex);
    State().langPack = langPack;
    State().appPath = appPath;
}

QEL::LANGPACK::CQelLangPack* GetDownloadLangPack() {
    std::lock_guard lock(State().mutex);
    return State().langPack;
}

QEL::VY7::Common::CAppPath* GetDownloadAppPath() {
    std::lock_guard lock(State().mutex);
    return State().appPath;
}

void SetDownloadHost(std::shared_ptr<CIDownloadHost> host) {
    std::lock_guard lock(State().mutex);
    State().host = std::move(host);
}

std::shared_ptr<CIDownloadHost> GetDownloadHost() {
    std::lock_guard lock(State().mutex);
    return State().host;
}

void SetDownloadPluginFolder(fs::path folder) {
    std::lock_guard lock(State().mutex);
    State().pluginFolder = std::move(folder);
}

fs::path GetDownloadPluginFolder() {
    {
        std::lock_guard lock(State().mutex);
        if (!State().pluginFolder.empty()) {
            return State().pluginFolder;
        }
    }
    // The lock is released before this file system call. The error_code form does not throw:
    // /opt/app/bin/tool yields /opt/app/bin, and a failed read yields the working directory.
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path(".") : self.parent_path();
}

} // namespace QEL::Download

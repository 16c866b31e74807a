/*
 * Binds the reader of older device files at run time. The library's path comes from the
 * environment or the ini file, Load opens it and looks up its four C functions by name, and the
 * interface's calls then go through those pointers. Load therefore has to succeed before Open can
 * give a handle. An unbound function or a null handle yields a failure value instead of a call.
 */
#include "platform/devicebridge/DeviceBridge.h"

#include "platform/win32/PrivateProfile.h"

#include <cstdlib>
#include <dlfcn.h>
#include <system_error>

namespace QEL::DeviceBridge {

CDeviceBridgeLibrary::~CDeviceBridgeLibrary() {
    // Handles must be closed before this point, since the code that closes them goes away with the
    // library.
    if (m_library != nullptr)
        dlclose(m_library);
}

bool CDeviceBridgeLibrary::Load(const std::filesystem::path& file, std::string& why) {
    // RTLD_NOW resolves the library's undefined symbols here, so a missing one fails the load and
    // not a later import; RTLD_LOCAL keeps its names from serving libraries loaded afterwards.
    m_library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr) {
        const char* error = dlerror();
        why = error != nullptr ? error : "cannot load " + file.string();
        return false;
    }
    m_open = reinterpret_cast<OpenFn>(dlsym(m_library, "DeviceBridge_Open"));
    m_query = reinterpret_cast<QueryFn>(dlsym(m_library, "DeviceBridge_Query"));
    m_read = reinterpret_cast<ReadFn>(dlsym(m_library, "DeviceBridge_Read"));
    m_close = reinterpret_cast<CloseFn>(dlsym(m_library, "DeviceBridge_Close"));
    if (!m_open || !m_query || !m_read || !m_close) {
        why = file.string() + " lacks an operation of the older-format reader";
        dlclose(m_library);
        m_library = nullptr;
        return false;
    }
    return true;
}

void* CDeviceBridgeLibrary::Open(int mode, const char* path) {
    return m_open != nullptr ? m_open(mode, path) : nullptr;
}

std::intptr_t CDeviceBridgeLibrary::Query(void* handle, int id, std::intptr_t argument, int reserved) {
    return m_query != nullptr && handle != nullptr ? m_query(handle, id, argument, reserved) : 0;
}

int CDeviceBridgeLibrary::Read(void* handle, int id, std::intptr_t argument, int reserved) {
    // 0 means success for a read, so the refusal has to be another value.
    return m_read != nullptr && handle != nullptr ? m_read(handle, id, argument, reserved) : -1;
}

void CDeviceBridgeLibrary::Close(void* handle) {
    if (m_close != nullptr && handle != nullptr)
        m_close(handle);
}

std::filesystem::path ConfiguredReader(const std::filesystem::path& programFolder) {
    const char* variable = std::getenv("DEVICEBRIDGE_READER");
    // A variable that is set but empty counts as unset and the ini file decides.
    if (variable != nullptr && *variable != '\0')
        return variable;
    return QEL::Win32::GetPrivateProfileString("DeviceBridge", "Reader", "",
                                               programFolder / "DeviceBridge.ini");
}

std::unique_ptr<CIDeviceBridge> LoadConfiguredReader(const std::filesystem::path& programFolder,
                                                     std::string& why) {
    const std::filesystem::path file = ConfiguredReader(programFolder);
    if (file.empty()) {
        why = "no reader of the older format is installed";
        return nullptr;
    }
    auto library = std::make_unique<CDeviceBridgeLibrary>();
    if (!library->Load(file, why)) {
        why = "no reader of the older format is installed (" + why + ")";
        return nullptr;
    }
    return library;
}

} // namespace QEL::DeviceBridge

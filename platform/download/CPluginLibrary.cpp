/*
 * Keeps one dynamic library open from Load until destruction, so addresses from Bind are usable
 * only while the object lives, and turns loader failures into text for LastError.
 */
#include "platform/download/CPluginLibrary.h"

#include <dlfcn.h>

namespace QEL::Download {

CPluginLibrary::~CPluginLibrary() {
    if (m_handle != nullptr) {
        dlclose(m_handle);
    }
}

bool CPluginLibrary::Load(const std::filesystem::path& file) {
    m_handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* error = dlerror();
        m_error = error != nullptr ? error : "cannot load " + file.string();
        return false;
    }
    return true;
}

void* CPluginLibrary::Bind(const char* name) {
    if (m_handle == nullptr) {
        return nullptr;
    }
    // Clears an older loader error, so the dlerror below can only report this lookup.
    dlerror();
    void* address = dlsym(m_handle, name);
    if (address == nullptr) {
        const char* error = dlerror();
        m_error = std::string(name) + " is missing" + (error != nullptr ? std::string(": ") + error : "");
    }
    return address;
}

} // namespace QEL::Download

/*
 * Wraps the dynamic loader: Load opens a library, Bind looks up names in it, and failures leave
 * their text in m_error.
 */
#include "tools/src/plugin-host/CPluginLibrary.h"

#include <dlfcn.h>

namespace QEL::Tools::PluginHost {

// Addresses obtained from Bind must not be called after this, since dlclose may unmap the code.
CPluginLibrary::~CPluginLibrary() {
    if (m_handle != nullptr)
        dlclose(m_handle);
}

bool CPluginLibrary::Load(const std::filesystem::path& file) {
    // RTLD_NOW makes unresolved functions fail here instead of at their first call.
    m_handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* error = dlerror();
        m_error = error != nullptr ? error : "cannot load " + file.string();
        return false;
    }
    return true;
}

void* CPluginLibrary::Bind(const char* name) {
    if (m_handle == nullptr)
        return nullptr;
    // Clears any earlier error, so the text read below belongs to this lookup.
    dlerror();
    void* address = dlsym(m_handle, name);
    if (address == nullptr) {
        const char* error = dlerror();
        m_error = error != nullptr ? error : std::string(name) + " is missing";
    }
    return address;
}

} // namespace QEL::Tools::PluginHost

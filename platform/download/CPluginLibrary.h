#pragma once
// One plug-in library loaded by file name (dlopen) and its names bound one
// by one (dlsym); unloaded with the object. Also the plugin-host tool's.

#include "platform/download/download_export.h"

#include <filesystem>
#include <string>

namespace QEL::Download {

class DOWNLOAD_EXPORT CPluginLibrary {
public:
    CPluginLibrary() = default;
    ~CPluginLibrary();
    CPluginLibrary(const CPluginLibrary&) = delete;
    CPluginLibrary& operator=(const CPluginLibrary&) = delete;

    // false (see LastError) when the dynamic loader refuses the file.
    bool Load(const std::filesystem::path& file);
    // The address of an exported name; null (see LastError) when it is missing.
    void* Bind(const char* name);
    template <typename F>
    F BindAs(const char* name) {
        return reinterpret_cast<F>(Bind(name));
    }
    const std::string& LastError() const { return m_error; }

private:
    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace QEL::Download

#pragma once
// Drives the EdfConverter plug-in through its six bound functions.

#include "tools/src/plugin-host/CHostCommandLine.h"
#include "platform/download/CPluginLibrary.h"

namespace QEL::Tools::PluginHost {

class CConverterDriver {
public:
    // false (with a message on standard error) when a name is missing.
    bool Bind(Download::CPluginLibrary& library);
    // 0 when the file was written, 1 when not.
    int Convert(const HostOptions& options);

private:
    void* m_create = nullptr;
    void* m_destroy = nullptr;
    void* m_setPath = nullptr;
    void* m_getAll = nullptr;
    void* m_go = nullptr;
    void* m_setCallBack = nullptr;
};

} // namespace QEL::Tools::PluginHost

#pragma once
// Drives the EDF library's classes through their bound names. The host knows
// the classes from their documentation only (PluginAbi.h); it provides the
// objects' storage and calls the bound constructor, members and destructor
// with the object as first argument, as the platform's C++ ABI passes it.

#include "tools/src/plugin-host/CHostCallback.h"
#include "tools/src/plugin-host/CHostCommandLine.h"
#include "platform/download/CPluginLibrary.h"

namespace QEL::Tools::PluginHost {

class CEdfLibraryDriver {
public:
    // false (with a message on standard error) when a name is missing.
    bool Bind(Download::CPluginLibrary& library);

    // Exit statuses: 0 the job succeeded, 1 it did not.
    int Info(const HostOptions& options, CHostCallback& host);
    int Import(const HostOptions& options, CHostCallback& host);
    int Export(const HostOptions& options, CHostCallback& host);

private:
    void* m_exportCtor = nullptr;
    void* m_exportDtor = nullptr;
    void* m_exportGetAll = nullptr;
    void* m_exportFile = nullptr;
    void* m_importCtor = nullptr;
    void* m_importDtor = nullptr;
    void* m_importGetInfo = nullptr;
    void* m_importFile = nullptr;
};

} // namespace QEL::Tools::PluginHost

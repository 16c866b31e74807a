#pragma once
// Drives the card readers through their bound names. SdCardReader: lists a
// card, prints a record's events, converts a record or copies it raw.

#include "tools/src/plugin-host/CHostCallback.h"
#include "tools/src/plugin-host/CHostCommandLine.h"
#include "tools/src/plugin-host/CPluginLibrary.h"
#include "tools/src/plugin-host/PluginAbi.h"

namespace QEL::Tools::PluginHost {

class CSdCardDriver {
public:
    // false (with a message on standard error) when a name is missing.
    bool Bind(CPluginLibrary& library);
    // Exit statuses: 0 the job succeeded, 1 it did not.
    int Run(const HostOptions& options, CHostCallback& host);

private:
    int List(const SD_IdxInfo* records, int count) const;

    SdAbi::CreateObject m_create = nullptr;
    SdAbi::FreeObject m_free = nullptr;
    SdAbi::GetIdxInfo m_getIdx = nullptr;
    SdAbi::GetEvent m_getEvent = nullptr;
    SdAbi::GetIdxChannelInfo m_getChannels = nullptr;
    SdAbi::DownLoadFile m_download = nullptr;
    SdAbi::DownLoadFileBK m_backup = nullptr;
};

// Drives TfCardReader: lists a card or converts a record.
class CTfCardDriver {
public:
    bool Bind(CPluginLibrary& library);
    int Run(const HostOptions& options, CHostCallback& host);

private:
    TfAbi::CreateObject m_create = nullptr;
    TfAbi::FreeObject m_free = nullptr;
    TfAbi::GetIdxInfo m_getIdx = nullptr;
    TfAbi::DownLoadFile m_download = nullptr;
};

// Drives LegacyImport: opens an old file through the reader library named
// by --bridge (handed over as the reader setting) and converts it.
class CLegacyDriver {
public:
    bool Bind(CPluginLibrary& library);
    int Run(const HostOptions& options, CHostCallback& host);

private:
    LegacyAbi::CreateObject m_create = nullptr;
    LegacyAbi::FreeObject m_free = nullptr;
    LegacyAbi::Open m_open = nullptr;
    LegacyAbi::Go m_go = nullptr;
    LegacyAbi::GetDeviceType m_deviceType = nullptr;
};

} // namespace QEL::Tools::PluginHost

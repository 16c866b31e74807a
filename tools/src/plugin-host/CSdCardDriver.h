#pragma once
// Drives the card readers through their bound names. SdCardReader: lists a
// card, prints a record's events, converts a record or copies it raw.

#include "tools/src/plugin-host/CHostCallback.h"
#include "tools/src/plugin-host/CHostCommandLine.h"
#include "platform/download/CPluginLibrary.h"
#include "platform/download/PluginAbi.h"

namespace QEL::Tools::PluginHost {

class CSdCardDriver {
public:
    // false (with a message on standard error) when a name is missing.
    bool Bind(Download::CPluginLibrary& library);
    // Exit statuses: 0 the job succeeded, 1 it did not.
    int Run(const HostOptions& options, CHostCallback& host);

private:
    int List(const Download::Abi::SD_IdxInfo* records, int count) const;

    Download::Abi::Sd::CreateObject m_create = nullptr;
    Download::Abi::Sd::FreeObject m_free = nullptr;
    Download::Abi::Sd::GetIdxInfo m_getIdx = nullptr;
    Download::Abi::Sd::GetEvent m_getEvent = nullptr;
    Download::Abi::Sd::GetIdxChannelInfo m_getChannels = nullptr;
    Download::Abi::Sd::DownLoadFile m_download = nullptr;
    Download::Abi::Sd::DownLoadFileBK m_backup = nullptr;
};

// Drives TfCardReader: lists a card or converts a record.
class CTfCardDriver {
public:
    bool Bind(Download::CPluginLibrary& library);
    int Run(const HostOptions& options, CHostCallback& host);

private:
    Download::Abi::Tf::CreateObject m_create = nullptr;
    Download::Abi::Tf::FreeObject m_free = nullptr;
    Download::Abi::Tf::GetIdxInfo m_getIdx = nullptr;
    Download::Abi::Tf::DownLoadFile m_download = nullptr;
};

// Drives LegacyImport: opens an old file through the reader library named
// by --bridge (handed over as the reader setting) and converts it.
class CLegacyDriver {
public:
    bool Bind(Download::CPluginLibrary& library);
    int Run(const HostOptions& options, CHostCallback& host);

private:
    Download::Abi::Legacy::CreateObject m_create = nullptr;
    Download::Abi::Legacy::FreeObject m_free = nullptr;
    Download::Abi::Legacy::Open m_open = nullptr;
    Download::Abi::Legacy::Go m_go = nullptr;
    Download::Abi::Legacy::GetDeviceType m_deviceType = nullptr;
};

} // namespace QEL::Tools::PluginHost

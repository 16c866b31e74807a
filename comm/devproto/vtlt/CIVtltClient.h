#pragma once
// What the owner of a ventilator link (the titration module) sees of the
// client: the blocks the device sent, setup updates and standby.

#include "comm/devproto/CICommClient.h"
#include "comm/devproto/devproto_export.h"
#include "comm/devproto/vtlt/VtltDeviceBlocks.h"

#include <cstdint>

namespace QEL::Comm::Vtlt {

class DEVPROTO_EXPORT CIVtltClient : public CICommClient {
public:
    CIVtltClient() = default;
    CIVtltClient(const CIVtltClient&) = default;
    ~CIVtltClient() override;

    // The serial number from the flag block; empty until it arrived.
    virtual const wchar_t* GetSerail() = 0;
    virtual std::uint32_t GetFileVersion() = 0;
    // Null until the device sent the block.
    virtual const QEL::Vtlt::Device::_SysFlag* GetFlag() = 0;
    virtual const QEL::Vtlt::Device::_System_Config* GetConfig() = 0;
    virtual const QEL::Vtlt::Device::_SysSetup* GetSetup() = 0;
    // Sends the setup with its 64-bit change flags; the device answers with
    // 6028. 1 when the request went out.
    virtual int UpdateSetup(const QEL::Vtlt::Device::_SysSetup* setup, std::int64_t flags) = 0;
    // Nonzero: go to standby; 0: run the therapy. The device answers with
    // 6030. 1 when the request went out.
    virtual int Standby(int on) = 0;
    virtual int IsStandby() = 0;
};

} // namespace QEL::Comm::Vtlt

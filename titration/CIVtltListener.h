#pragma once
// What the host of a ventilator link hears from it. Every call comes on the
// thread that owns the link (the host's user-interface thread).

#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "platform/win32/Win32Types.h"
#include "titration/titration_export.h"

#include <string>

namespace QEL::Titration {

class TITRATION_EXPORT CIVtltListener {
public:
    virtual ~CIVtltListener() = 0;
    // The active ventilator's first setup arrived; the model is filled.
    virtual void OnGetSetup() = 0;
    // The ventilator answered an update; the model mirrors what it stores.
    virtual void OnSetSetup() = 0;
    virtual void OnStandby() = 0;
    // The active ventilator is gone.
    virtual void OnDisconnected() = 0;
    // Both arguments are valid only during the call.
    virtual void OnGetRealTimingData(const QEL::Vtlt::Device::VtltRealtimeData* data,
                                     const QEL::Win32::SYSTEMTIME& receiveTime) = 0;
    // The setup and its change flags are about to be sent.
    virtual void OnSaveSetup(int changeFrom, int changeStatus) = 0;
    // The device at `peer` (address:port) failed its challenge: its frames do
    // not read with the public key of `keyFile`, so it is no ventilator this
    // program trusts; its connection is closed.
    virtual void OnChallengeFailed(const std::string& /*peer*/, const std::string& /*keyFile*/) {}
    // A ventilator with serial `serial` connected while the link expects
    // `expected` (the night's ventilator): it is kept out of the model and
    // from the listener, its link left open so its frames can be counted.
    virtual void OnStrangerRefused(const std::string& /*serial*/, const std::string& /*expected*/) {}
    // One realtime frame of such a ventilator, which nothing records.
    virtual void OnStrangerRealtime() {}
};

} // namespace QEL::Titration

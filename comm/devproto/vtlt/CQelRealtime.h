#pragma once
// One realtime frame of the ventilator (0x0044), pooled (CCommBuffer).
//
// Taken from its pool by the receiving thread and posted with 6029; the
// receiver must Release it exactly once, which returns it to the pool.

#include "comm/devproto/devproto_export.h"
#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "foundation/utility/CReferenceCounted.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>

namespace QEL::Comm::Vtlt {

class CVtltClient;

class DEVPROTO_EXPORT CQelRealtime : public QEL::Util::CReferenceCounted {
public:
    CQelRealtime();
    CQelRealtime(const CQelRealtime& other);
    CQelRealtime& operator=(const CQelRealtime& other);
    ~CQelRealtime() override;

    std::uint32_t GetPacketNumber() const {
        return static_cast<std::uint32_t>(data.packet[0]) |
               (static_cast<std::uint32_t>(data.packet[1]) << 8) |
               (static_cast<std::uint32_t>(data.packet[2]) << 16) |
               (static_cast<std::uint32_t>(data.packet[3]) << 24);
    }
    // Sample i (0-24) of the pressure and flow series, and the leak value, as
    // the record's description reads them.
    int GetPressure(int i) const { return Sample(QEL::Vtlt::Device::kVtltPressure, i); }
    int GetFlow(int i) const { return Sample(QEL::Vtlt::Device::kVtltFlow, i); }
    int GetLeak() const { return Sample(QEL::Vtlt::Device::kVtltLeak, 0); }

    QEL::Vtlt::Device::VtltRealtimeData data{};
    CVtltClient* client = nullptr;        // not owned
    QEL::Win32::SYSTEMTIME receiveTime{}; // PC local time

protected:
    void Deallocate() override;

private:
    int Sample(const QEL::Vtlt::Device::VtltSeries& series, int i) const {
        return QEL::Vtlt::Device::VtltSampleAt(reinterpret_cast<const unsigned char*>(&data), series, i);
    }
};

} // namespace QEL::Comm::Vtlt

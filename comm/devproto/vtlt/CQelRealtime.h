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
    // Sample i (0-24) of the flow and pressure series, and the leak value, little-endian.
    std::int16_t GetFlow(int i) const { return S16(data.flow + 2 * i); }
    std::int16_t GetPressure(int i) const { return S16(data.pressure + 2 * i); }
    std::int16_t GetLeak() const { return S16(data.leak); }

    QEL::Vtlt::Device::VtltRealtimeData data{};
    CVtltClient* client = nullptr;        // not owned
    QEL::Win32::SYSTEMTIME receiveTime{}; // PC local time

protected:
    void Deallocate() override;

private:
    static std::int16_t S16(const unsigned char* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }
};

} // namespace QEL::Comm::Vtlt

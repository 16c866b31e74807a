#pragma once
// The 1 Hz status frame (0xBF44) of a VY7 recorder: recorder clock, battery,
// SpO2, pulse rate, body position and CPAP pressure.
//
// Taken from its pool by the receiving thread and posted with 6231; the
// receiver must Release it exactly once. The getters decode the 18 content
// bytes field by field (little-endian).

#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CReferenceCounted.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>

namespace QEL::Comm::VY7 {

class CIVY7Client;

class DEVPROTO_EXPORT CVY7OtherData1Hz : public QEL::Util::CReferenceCounted {
public:
    static constexpr std::uint16_t kCommand = 0xBF44;
    static constexpr int kContentLength = 18;

    CVY7OtherData1Hz();

    int GetYear() const { return U16(0); }
    int GetMonth() const { return content[2]; }
    int GetDay() const { return content[3]; }
    int GetHour() const { return content[4]; }
    int GetMinute() const { return content[5]; }
    int GetSecond() const { return content[6]; }
    std::uint16_t GetBattery() const { return U16(8); }   // channel 30
    std::uint16_t GetSpO2() const { return U16(10); }     // channel 21
    std::uint16_t GetPulse() const { return U16(12); }    // channel 31
    std::uint16_t GetPosition() const { return U16(14); } // channel 19
    std::uint16_t GetCpap() const { return U16(16); }     // channel 16

    CIVY7Client* client = nullptr;
    QEL::Win32::SYSTEMTIME arrivalTime{}; // PC local time
    unsigned char content[kContentLength] = {};

protected:
    void Deallocate() override;

private:
    std::uint16_t U16(int offset) const {
        return static_cast<std::uint16_t>(content[offset] | (content[offset + 1] << 8));
    }
};

} // namespace QEL::Comm::VY7

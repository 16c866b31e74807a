#pragma once
// Memory blocks of the RQ600 and RQ1000 recorders, kept as the recorder's
// bytes. The record-index entry decodes the fields the PC reads (little-endian)
// and leaves the other bytes as stored.

#include <cstdint>

namespace QEL::RQ1000::Device {

// The 644-byte patient block both recorder families share; SuiteCommon's
// CTransPatientInfo reads and writes its fields. A first or second byte of
// 0xFF marks an empty block.
struct PatientInfo {
    static constexpr int kSize = 644;
    unsigned char bytes[kSize] = {};
};

} // namespace QEL::RQ1000::Device

namespace QEL::RQ600::Device {

// The RQ600 flag block, kept exactly as received.
struct _SysFlag {
    static constexpr int kSize = 136;
    unsigned char bytes[kSize] = {};
};

// One 32-byte entry of the record index (sectors 576 to 591, 256 entries).
struct _UserRecordIndex {
    static constexpr int kSize = 32;
    static constexpr unsigned char kMarkInUse = 0x3F;
    static constexpr unsigned char kMarkInUseAlt = 0x1F;
    static constexpr std::uint16_t kDefaultHeadMark = 0xFFFF;
    static constexpr int kDefaultHeadLength = 32;

    unsigned char bytes[kSize] = {};

    unsigned char Mark() const { return bytes[0]; }
    bool InUse() const { return bytes[0] == kMarkInUse || bytes[0] == kMarkInUseAlt; }
    std::uint16_t Seconds() const { return U16(6); }
    std::uint32_t Address() const {
        return static_cast<std::uint32_t>(bytes[8]) | (static_cast<std::uint32_t>(bytes[9]) << 8) |
               (static_cast<std::uint32_t>(bytes[10]) << 16) | (static_cast<std::uint32_t>(bytes[11]) << 24);
    }
    std::uint16_t Serial() const { return U16(12); }
    std::uint16_t ChannelFlags() const { return U16(14); }
    // The head in front of the samples; 0xFFFF stands for 32 bytes.
    int HeadLength() const {
        const std::uint16_t head = U16(18);
        return head == kDefaultHeadMark ? kDefaultHeadLength : head;
    }

private:
    std::uint16_t U16(int at) const { return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)); }
};

static_assert(sizeof(_UserRecordIndex) == _UserRecordIndex::kSize);

} // namespace QEL::RQ600::Device

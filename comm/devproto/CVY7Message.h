#pragma once
// One VY7 frame in a byte buffer:
//   A5 5A | command high | content length N (u16 LE) | command low | content | CRC-16/XMODEM (u16 LE)
// N is 0 to 512, so a frame is 8 to 520 bytes. The accessors use absolute
// positions; the caller makes sure the buffer holds the header.

#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CByteBuf.h"

#include <cstdint>

namespace QEL::Comm::VY7 {

class DEVPROTO_EXPORT CVY7Message : public QEL::Util::CByteBuf {
public:
    static constexpr std::uint16_t kStartFlag = 0x5AA5;
    static constexpr int kHeaderLength = 6;
    static constexpr int kOverhead = 8;
    static constexpr int kMaxContentLength = 512;
    static constexpr int kMaxFrameLength = kMaxContentLength + kOverhead;

    CVY7Message();
    explicit CVY7Message(int capacity);
    // A fixed-size view of the caller's storage; reader and writer start at 0.
    CVY7Message(unsigned char* data, int length);
    CVY7Message(unsigned char* data, int length, int owns);
    ~CVY7Message() override;

    std::uint16_t GetStartFlag() const { return GetUnsignedShort(0); }
    void SetStartFlag(std::uint16_t flag) { SetUnsignedShort(0, flag); }
    std::uint16_t GetCommand() const { return static_cast<std::uint16_t>((GetByte(2) << 8) | GetByte(5)); }
    void SetCommand(std::uint16_t command);
    std::uint16_t GetContentLength() const { return GetUnsignedShort(3); }
    void SetContentLength(std::uint16_t length) { SetUnsignedShort(3, length); }
};

} // namespace QEL::Comm::VY7

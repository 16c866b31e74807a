#pragma once
// One RQ600 frame in a byte buffer, N the content length:
//   A5 | command high | N (u16 LE) | command low | content | sum | 55
// The check byte is the 8-bit sum of every byte before it, start byte
// included. A received frame is accepted only with N below 1024. The
// accessors use absolute positions; the caller makes sure the buffer holds
// the header (and the whole frame for the end byte).

#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CByteBuf.h"

#include <cstdint>

namespace QEL::Comm::RQ600 {

class DEVPROTO_EXPORT CRQ600Message : public QEL::Util::CByteBuf {
public:
    static constexpr unsigned char kStartFlag = 0xA5;
    static constexpr unsigned char kEndFlag = 0x55;
    static constexpr int kHeaderLength = 5;
    static constexpr int kOverhead = 7;
    static constexpr int kMaxContentLength = 1023;
    static constexpr int kMaxFrameLength = kMaxContentLength + kOverhead;

    CRQ600Message();
    explicit CRQ600Message(int capacity);
    CRQ600Message(unsigned char* data, int length);
    CRQ600Message(unsigned char* data, int length, int owns);
    ~CRQ600Message() override;

    unsigned char GetStartFlag() const { return GetByte(0); }
    void SetStartFlag(unsigned char flag) { SetByte(0, flag); }
    std::uint16_t GetCommand() const { return static_cast<std::uint16_t>((GetByte(1) << 8) | GetByte(4)); }
    void SetCommand(std::uint16_t command);
    std::uint16_t GetContentLength() const { return GetUnsignedShort(2); }
    void SetContentLength(std::uint16_t length) { SetUnsignedShort(2, length); }
    unsigned char GetEndFlag() const { return GetByte(GetContentLength() + 6); }
    void SetEndFlag(unsigned char flag) { SetByte(GetContentLength() + 6, flag); }

    // The check byte of a frame of `contentLength` starting at `frame`.
    static unsigned char CheckByte(const unsigned char* frame, int contentLength);
};

} // namespace QEL::Comm::RQ600

#pragma once
// One RQ1000 frame in a byte buffer, N the content length:
//   A5 | L = N + 3 | command | content | check
// The check byte makes the bytes from L to the check byte add up to 0 mod 256.
// A received frame's N is (L - 3) mod 256, so a frame is 4 to 259 bytes.

#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CByteBuf.h"

#include <cstdint>

namespace QEL::Comm::RQ1000 {

class DEVPROTO_EXPORT CRQ1000Message : public QEL::Util::CByteBuf {
public:
    static constexpr unsigned char kStartFlag = 0xA5;
    static constexpr int kHeaderLength = 3;
    static constexpr int kOverhead = 4;
    static constexpr int kMaxContentLength = 255;
    static constexpr int kMaxFrameLength = kMaxContentLength + kOverhead;

    CRQ1000Message();
    explicit CRQ1000Message(int capacity);
    CRQ1000Message(unsigned char* data, int length);
    CRQ1000Message(unsigned char* data, int length, int owns);
    ~CRQ1000Message() override;

    unsigned char GetStartFlag() const { return GetByte(0); }
    void SetStartFlag(unsigned char flag) { SetByte(0, flag); }
    unsigned char GetCommand() const { return GetByte(2); }
    void SetCommand(unsigned char command) { SetByte(2, command); }
    int GetContentLength() const { return ContentLength(GetByte(1)); }
    void SetContentLength(int length) { SetByte(1, static_cast<unsigned char>(length + 3)); }

    static int ContentLength(unsigned char lengthByte) { return (lengthByte - 3) & 0xFF; }
    // The check byte of a frame of `contentLength` starting at `frame`.
    static unsigned char CheckByte(const unsigned char* frame, int contentLength);
};

} // namespace QEL::Comm::RQ1000

/*
 * Implements the RQ1000 frame's constructors, which pass their arguments on to CByteBuf, and its
 * checksum.
 */
#include "comm/devproto/rq/CRQ1000Message.h"

namespace QEL::Comm::RQ1000 {

CRQ1000Message::CRQ1000Message() = default;
CRQ1000Message::CRQ1000Message(int capacity) : CByteBuf(capacity) {}
CRQ1000Message::CRQ1000Message(unsigned char* data, int length) : CByteBuf(data, length) {}
CRQ1000Message::CRQ1000Message(unsigned char* data, int length, int owns) : CByteBuf(data, length, owns) {}
CRQ1000Message::~CRQ1000Message() = default;

unsigned char CRQ1000Message::CheckByte(const unsigned char* frame, int contentLength) {
    unsigned sum = 0;
    // The sum skips the start byte. For A5 04 0B 01 it is 0x10, so the check byte is F0.
    for (int i = 1; i < contentLength + kHeaderLength; ++i)
        sum += frame[i];
    return static_cast<unsigned char>((0x100 - (sum & 0xFF)) & 0xFF);
}

} // namespace QEL::Comm::RQ1000

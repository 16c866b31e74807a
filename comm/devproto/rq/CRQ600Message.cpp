/*
 * Encodes the two irregular parts of a frame: the command, split around the length field, and the
 * sum.
 */
#include "comm/devproto/rq/CRQ600Message.h"

namespace QEL::Comm::RQ600 {

CRQ600Message::CRQ600Message() = default;
CRQ600Message::CRQ600Message(int capacity) : CByteBuf(capacity) {}
CRQ600Message::CRQ600Message(unsigned char* data, int length) : CByteBuf(data, length) {}
CRQ600Message::CRQ600Message(unsigned char* data, int length, int owns) : CByteBuf(data, length, owns) {}
CRQ600Message::~CRQ600Message() = default;

void CRQ600Message::SetCommand(std::uint16_t command) {
    // 0x0402 puts 04 at position 1 and 02 at position 4.
    SetByte(1, static_cast<unsigned char>(command >> 8));
    SetByte(4, static_cast<unsigned char>(command & 0xFF));
}

unsigned char CRQ600Message::CheckByte(const unsigned char* frame, int contentLength) {
    unsigned sum = 0;
    // With N = 2 this adds bytes 0 to 6; the check byte itself follows at 7.
    for (int i = 0; i < contentLength + kHeaderLength; ++i)
        sum += frame[i];
    return static_cast<unsigned char>(sum & 0xFF);
}

} // namespace QEL::Comm::RQ600

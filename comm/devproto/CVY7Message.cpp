/*
 * A byte buffer with setters for the frame's header fields.
 */
#include "comm/devproto/CVY7Message.h"

namespace QEL::Comm::VY7 {

CVY7Message::CVY7Message() = default;

CVY7Message::CVY7Message(int capacity) : CByteBuf(capacity) {}

CVY7Message::CVY7Message(unsigned char* data, int length) : CByteBuf(data, length) {}

CVY7Message::CVY7Message(unsigned char* data, int length, int owns) : CByteBuf(data, length, owns) {}

CVY7Message::~CVY7Message() = default;

// The command is split around the length in bytes 3 and 4: 0xBF42 puts BF at 2 and 42 at 5.
void CVY7Message::SetCommand(std::uint16_t command) {
    SetByte(2, static_cast<unsigned char>(command >> 8));
    SetByte(5, static_cast<unsigned char>(command & 0xFF));
}

} // namespace QEL::Comm::VY7

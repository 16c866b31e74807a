/*
 * Builds ventilator messages at fixed byte offsets and derives replies, copies and content views
 * from them. Build allocates the room and Init fills head and header, leaving the writer index
 * where content is to be appended. Sizes come from two sources that can differ: GetContentLength
 * goes by the buffer indexes, GetMsgContent by the length field, which Init leaves at zero and
 * GetReply does not update.
 */
#include "comm/devproto/vtlt/CVtltMessage.h"

#include <cstring>
#include <new>

namespace QEL::Comm::Vtlt {

CVtltMessage::CVtltMessage() : CByteBuf(kBufferSize) {}

CVtltMessage::CVtltMessage(int capacity) : CByteBuf(capacity) {}

CVtltMessage::CVtltMessage(unsigned char* data, int length) : CByteBuf(data, length) {}

CVtltMessage::CVtltMessage(unsigned char* data, int length, int owns) : CByteBuf(data, length, owns) {}

CVtltMessage::CVtltMessage(const CVtltMessage& other) = default;

CVtltMessage::~CVtltMessage() = default;

void CVtltMessage::SetU16(int at, std::uint16_t value) {
    // High byte first: 0x1234 is stored as 0x12, then 0x34.
    SetByte(at, static_cast<unsigned char>(value >> 8));
    SetByte(at + 1, static_cast<unsigned char>(value));
}

void CVtltMessage::SetU32(int at, std::uint32_t value) {
    SetU16(at, static_cast<std::uint16_t>(value >> 16));
    SetU16(at + 2, static_cast<std::uint16_t>(value));
}

void CVtltMessage::Init(int codec, std::uint16_t command, std::uint32_t param, std::uint32_t id) {
    SetIndex(0, 0);
    std::memset(GetBuffer(), 0, kContentOffset);
    SetStartFlag(kStartFlag);
    SetCodecType(codec);
    SetMainVersion(1);
    SetSubVersion(0);
    SetCommand(command);
    SetParam(param);
    SetBlockCount(1);
    SetBlockIndex(1);
    SetMessageID(id);
    // Sixteen bytes are now readable, the header alone, so the content length starts at 0.
    SetIndex(kHeadLength, kContentOffset);
}

CVtltMessage* CVtltMessage::Build(int codec, std::uint16_t command, std::uint32_t param, std::uint32_t id,
                                  int contentLength) {
    if (contentLength < 0)
        return nullptr;
    auto* message = new (std::nothrow) CVtltMessage(kContentOffset + contentLength + kCrcLength);
    if (message != nullptr)
        message->Init(codec, command, param, id);
    return message;
}

int CVtltMessage::GetContentLength() const {
    const int length = ReadableBytes() - kHeaderLength;
    return length > 0 ? length : 0;
}

QEL::Util::CByteBuf* CVtltMessage::GetMsgContent() const {
    // The length field counts header, content and CRC, so 28 means 10 content bytes; below 18 not
    // even an empty message fits.
    const int length = static_cast<int>(GetMsgLength()) - kMinPlainLength;
    if (length < 0)
        return nullptr;
    return Slice(kContentOffset, length);
}

CVtltMessage* CVtltMessage::Clone() const {
    const int capacity = GetCapacity();
    auto* bytes = new (std::nothrow) unsigned char[capacity > 0 ? capacity : 1];
    if (bytes == nullptr)
        return nullptr;
    if (capacity > 0)
        std::memcpy(bytes, GetBuffer(), static_cast<size_t>(capacity));
    auto* copy = new (std::nothrow) CVtltMessage(bytes, capacity, 1);
    if (copy == nullptr) {
        // The copy was never constructed, so the array still belongs to this function.
        delete[] bytes;
        return nullptr;
    }
    copy->SetIndex(0, capacity);
    return copy;
}

CVtltMessage* CVtltMessage::GetReply(int contentLength) {
    if (contentLength < 0)
        contentLength = 0;
    // The second test makes sure the head and header to be reused exist. Reusing the buffer
    // rewinds the writer to 20, so reply content overwrites the request's, which must be read
    // before that.
    if (GetMaxCapacity() >= kContentOffset + contentLength + kCrcLength && GetCapacity() >= kContentOffset) {
        SetCommand(static_cast<std::uint16_t>(GetCommand() + 1));
        SetIndex(kHeadLength, kContentOffset);
        if (!EnsureWritable(contentLength + kCrcLength))
            return nullptr;
        return this;
    }
    auto* reply = new (std::nothrow) CVtltMessage(kContentOffset + contentLength + kCrcLength);
    if (reply == nullptr)
        return nullptr;
    // Only the 20 bytes of head and header are copied; the request keeps its own command and
    // content.
    reply->SetBytes(0, GetBuffer(), kContentOffset);
    reply->SetCommand(static_cast<std::uint16_t>(GetCommand() + 1));
    reply->SetIndex(kHeadLength, kContentOffset);
    return reply;
}

} // namespace QEL::Comm::Vtlt

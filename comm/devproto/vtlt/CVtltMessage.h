#pragma once
// One ventilator (and file-service) message in a byte buffer. Bytes 0-3 are
// the frame head (0x02, codec, 16-bit big-endian length), bytes 4-19 the
// plain header (versions, command, parameter, block count and index, message
// id; all big-endian), then the content. A message being built has reader
// index 4 and its writer index after the content; a received one has reader
// index 4 and writer index P + 2 (P the plain length), so its readable bytes
// are header and content without the CRC.

#include "comm/devproto/devproto_export.h"
#include "foundation/utility/CByteBuf.h"

#include <cstdint>

namespace QEL::Comm::Vtlt {

class DEVPROTO_EXPORT CVtltMessage : public QEL::Util::CByteBuf {
public:
    static constexpr unsigned char kStartFlag = 0x02;
    static constexpr int kHeadLength = 4;     // start, codec, length
    static constexpr int kHeaderLength = 16;  // plain header
    static constexpr int kContentOffset = 20; // kHeadLength + kHeaderLength
    static constexpr int kCrcLength = 2;
    static constexpr int kMinPlainLength = kHeaderLength + kCrcLength; // 18
    static constexpr int kMaxCipherLength = 4092;
    static constexpr int kBufferSize = 4096;

    CVtltMessage();
    explicit CVtltMessage(int capacity);
    // A view of the caller's array (not owned); it starts empty.
    CVtltMessage(unsigned char* data, int length);
    CVtltMessage(unsigned char* data, int length, int owns);
    CVtltMessage(const CVtltMessage& other);
    CVtltMessage& operator=(const CVtltMessage&) = delete;
    ~CVtltMessage() override;

    // A message to send: head, header (versions 1 and 0, block 1 of 1) and
    // room for `contentLength` content bytes and the CRC; reader 4, writer 20.
    static CVtltMessage* Build(int codec, std::uint16_t command, std::uint32_t param, std::uint32_t id,
                               int contentLength);
    // The same into a caller's array of at least 22 + contentLength bytes.
    void Init(int codec, std::uint16_t command, std::uint32_t param, std::uint32_t id);

    void SetStartFlag(unsigned char value) { SetByte(0, value); }
    int GetCodecType() const { return GetByte(1); }
    void SetCodecType(int codec) { SetByte(1, static_cast<unsigned char>(codec)); }
    std::uint16_t GetMsgLength() const { return U16(2); }
    void SetMsgLength(std::uint16_t value) { SetU16(2, value); }
    int GetMainVersion() const { return GetByte(4); }
    void SetMainVersion(int value) { SetByte(4, static_cast<unsigned char>(value)); }
    int GetSubVersion() const { return GetByte(5); }
    void SetSubVersion(int value) { SetByte(5, static_cast<unsigned char>(value)); }
    std::uint16_t GetCommand() const { return U16(6); }
    void SetCommand(std::uint16_t value) { SetU16(6, value); }
    std::uint32_t GetParam() const { return U32(8); }
    void SetParam(std::uint32_t value) { SetU32(8, value); }
    std::uint16_t GetParam1() const { return U16(8); }
    void SetParam1(std::uint16_t value) { SetU16(8, value); }
    std::uint16_t GetParam2() const { return U16(10); }
    void SetParam2(std::uint16_t value) { SetU16(10, value); }
    std::uint16_t GetBlockCount() const { return U16(12); }
    void SetBlockCount(std::uint16_t value) { SetU16(12, value); }
    std::uint16_t GetBlockIndex() const { return U16(14); }
    void SetBlockIndex(std::uint16_t value) { SetU16(14, value); }
    std::uint32_t GetMessageID() const { return U32(16); }
    void SetMessageID(std::uint32_t value) { SetU32(16, value); }

    // Content bytes: readable bytes less the header (0 when fewer).
    int GetContentLength() const;
    const unsigned char* GetContent() const { return GetBuffer() + kContentOffset; }
    // A new view of the content (GetMsgLength() - 18 bytes from 20); the caller
    // deletes it. Null when the length field claims more than the buffer holds.
    QEL::Util::CByteBuf* GetMsgContent() const;

    // A new message owning a copy of the whole capacity; reader 0, writer the capacity.
    CVtltMessage* Clone() const;
    // The reply to this message: in place when the buffer may grow to hold it,
    // else a new message (the caller deletes it unless it is this one). It has
    // command + 1, the same codec, parameter, block fields and id, no content,
    // reader 4, writer 20 and room for `contentLength` bytes and the CRC.
    CVtltMessage* GetReply(int contentLength);

private:
    std::uint16_t U16(int at) const {
        return static_cast<std::uint16_t>((GetByte(at) << 8) | GetByte(at + 1));
    }
    std::uint32_t U32(int at) const { return (static_cast<std::uint32_t>(U16(at)) << 16) | U16(at + 2); }
    void SetU16(int at, std::uint16_t value);
    void SetU32(int at, std::uint32_t value);
};

} // namespace QEL::Comm::Vtlt

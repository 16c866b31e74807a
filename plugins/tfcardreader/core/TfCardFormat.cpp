/*
 * Decodes the index header, the index records and the samples of a frame from raw bytes, low byte
 * first. The device code found in the header picks the channel table, and each row of it tells
 * DecodeChannel where a channel lies in the frame, how many samples it has and how to unpack them.
 * A header or record that is too short gives a default result, while DecodeChannel needs a whole
 * frame and room for c.rate values.
 */
#include "plugins/tfcardreader/core/TfCardFormat.h"

#include <cstring>

namespace QEL::VY7::Plugins::Tf {

namespace {

std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(const unsigned char* p) {
    // Each byte is widened before its shift, because p[3] << 24 as an int would overflow from 0x80
    // on.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

TfHeader ParseTfHeader(Bytes bytes) {
    TfHeader h;
    if (bytes.size() < static_cast<std::size_t>(kHeaderSize))
        return h;
    h.signatureOk = std::memcmp(bytes.data(), "RQ-600", 6) == 0;
    h.variant = static_cast<char>(bytes[6]);
    h.deviceCode = h.variant == 'A' ? 0x30001 : h.variant == 'B' ? 0x30002 : 0x30000;
    std::memcpy(h.deviceText.data(), bytes.data() + 52, h.deviceText.size());
    return h;
}

TfRecord ParseTfRecord(Bytes bytes) {
    TfRecord r;
    if (bytes.size() < static_cast<std::size_t>(kRecordSize))
        return r;
    const unsigned char* p = bytes.data();
    r.marker = U16(p) == 0xAAAA;
    r.number = U16(p + 2);
    r.year = 2000 + p[4];
    r.month = p[5];
    r.day = p[6];
    r.dayOfWeek = p[7];
    r.hour = p[8];
    r.minute = p[9];
    r.second = p[10];
    r.startPos = U32(p + 12);
    r.endPos = U32(p + 16);
    r.nothingToConvert = U32(p + 20) == 0xFFFFFFFFu;
    r.seconds = U32(p + 60);
    return r;
}

std::vector<TfChannel> ChannelTable(int deviceCode) {
    const bool variantB = deviceCode == 0x30002;
    std::vector<TfChannel> table = {
        {21, 1, 6, Decode::Byte},         {31, 1, 7, Decode::Byte},      {16, 1, 8, Decode::Byte},
        {19, 1, 9, Decode::BodyPosition}, {33, 1, 9, Decode::WristWake}, {6, 25, 10, Decode::Byte},
        {18, 25, 35, Decode::Byte},
    };
    if (variantB)
        table.push_back({17, 25, 60, Decode::Byte});
    // The extra channel of variant B fills bytes 60 to 84, which moves this word from 64 to 89.
    table.push_back({30, 1, variantB ? 89 : 64, Decode::Word});
    return table;
}

void DecodeChannel(const unsigned char* frame, const TfChannel& c, std::uint16_t* out) {
    const unsigned char* p = frame + c.offset;
    for (int i = 0; i < c.rate; ++i) {
        switch (c.decode) {
            case Decode::Byte:
                out[i] = p[i];
                break;
            case Decode::BodyPosition:
                // One byte serves two channels: 0x1A gives 2 here from the low three bits and 3
                // for WristWake from the next two.
                out[i] = p[0] & 7;
                break;
            case Decode::WristWake:
                out[i] = (p[0] >> 3) & 3;
                break;
            case Decode::Word:
                out[i] = U16(p + 2 * i);
                break;
        }
    }
}

} // namespace QEL::VY7::Plugins::Tf

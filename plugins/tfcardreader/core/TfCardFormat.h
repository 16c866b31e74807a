#pragma once
// The WM5 recorder's TF-card files decoded field by field from little-endian
// bytes: index header and records, 256-byte frames and the channel table of
// each variant. Pure functions over byte spans, for tests and fuzzers.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace QEL::VY7::Plugins::Tf {

constexpr int kHeaderSize = 2048;
constexpr int kRecordSize = 512;
constexpr int kFrameSize = 256;
constexpr std::int64_t kMinIndexLength = kHeaderSize + kRecordSize;
constexpr int kFileCount = 30;
constexpr std::uint32_t kFileSize = 0x1000000;
// The newest 129 records are listed.
constexpr int kMaxListed = 129;
// A record's frames begin this far behind its start position.
constexpr int kFramesBehindStart = 512;

using Bytes = std::span<const unsigned char>;

struct TfHeader {
    bool signatureOk = false;
    char variant = 0;
    int deviceCode = 0x30000; // 'A' 0x30001, 'B' 0x30002, else 0x30000
    std::array<char, 32> deviceText = {};
};

TfHeader ParseTfHeader(Bytes bytes);

struct TfRecord {
    bool marker = false;
    std::uint16_t number = 0;
    int year = 0; // full year
    int month = 0;
    int day = 0;
    int dayOfWeek = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::uint32_t startPos = 0; // file << 24 | offset
    std::uint32_t endPos = 0;
    bool nothingToConvert = false;
    std::uint32_t seconds = 0;
};

TfRecord ParseTfRecord(Bytes bytes);

enum class Decode { Byte, BodyPosition, WristWake, Word };

struct TfChannel {
    std::uint16_t code = 0;
    std::uint16_t rate = 0;
    int offset = 0;
    Decode decode = Decode::Byte;
};

// The channels of a variant's device code: eight, nine with Res on 0x30002.
std::vector<TfChannel> ChannelTable(int deviceCode);
// One second of a channel from a 256-byte frame into `out` (`rate` values).
void DecodeChannel(const unsigned char* frame, const TfChannel& channel, std::uint16_t* out);

} // namespace QEL::VY7::Plugins::Tf

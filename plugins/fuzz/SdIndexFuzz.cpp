// libFuzzer target: a whole SD card from the input, read as a host reads it.
// Layout: the 2,048-byte index header, whose last byte % 7 is one less than
// the number of 1,024-byte index records that follow; then the ring's data
// files, one file size each in order; what is left is the event file. Bits 0..3 of
// header byte 2,046 leave data file n out, bit 4 the card log. The card is
// listed, every listed record's events, patient block and channels read, and
// the newest record copied raw and converted with all its channels.

#include "plugins/fuzz/FuzzCardFolder.h"
#include "plugins/sdcardreader/core/CSdCard.h"
#include "plugins/sdcardreader/core/SdCardFormat.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace QEL::VY7::Plugins::Sd;
using QEL::VY7::Plugins::Fuzz::CFuzzCardFolder;
using QEL::VY7::Plugins::Fuzz::PaddedInput;

namespace {

constexpr int kFlags = kHeaderSize - 2;
constexpr int kCount = kHeaderSize - 1;
// The ring stays small whatever the header claims: at most 4 files of 64 KiB.
constexpr int kMaxFiles = 4;
constexpr std::uint32_t kMaxFileSize = 65536;
constexpr int kRingVersion = 201;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t dataSize) {
    static const CFuzzCardFolder folder;
    if (!folder.Reset())
        return 0;
    const std::vector<std::uint8_t> padded = PaddedInput(data, dataSize, kHeaderSize + kRecordSize);
    const std::uint8_t* input = padded.data();
    const std::size_t inputSize = padded.size();
    std::vector<std::uint8_t> header(input, input + kHeaderSize);
    // The header as it came, for the parser's own bounds.
    (void)ParseIndexHeader(Bytes(header.data(), header.size()));
    if (ReadU16(header.data() + 38) == kRingVersion) {
        const int count = std::clamp<int>(ReadU16(header.data() + 46), 1, kMaxFiles);
        header[46] = static_cast<std::uint8_t>(count);
        header[47] = 0;
        WriteU32(header.data() + 48,
                 std::clamp<std::uint32_t>(ReadU32(header.data() + 48),
                                           static_cast<std::uint32_t>(kFrameSize), kMaxFileSize));
    }
    const IndexHeader parsed = ParseIndexHeader(Bytes(header.data(), header.size()));
    const std::uint8_t flags = header[kFlags];
    const std::size_t records =
        std::min<std::size_t>(1 + header[kCount] % 7, (inputSize - kHeaderSize) / kRecordSize);
    const std::size_t indexSize = kHeaderSize + records * kRecordSize;
    std::vector<std::uint8_t> index(header);
    index.insert(index.end(), input + kHeaderSize, input + indexSize);
    folder.Write("CARD.idx", index.data(), index.size());

    const std::uint8_t* rest = input + indexSize;
    std::size_t restSize = inputSize - indexSize;
    const int files = parsed.ring.fileCount <= kMaxFiles ? parsed.ring.fileCount : 1;
    for (int n = 0; n < files && restSize > 0; ++n) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(parsed.ring.fileSize, restSize));
        if (((flags >> n) & 1) == 0)
            folder.Write("CARD" + DataFileSuffix(n), rest, size);
        rest += size;
        restSize -= size;
    }
    if (restSize > 0)
        folder.Write("CARD.evt", rest, restSize);
    if ((flags & 0x10) == 0)
        folder.Write("CARD.log", input, 16);

    CSdCard card;
    card.SetLogSink([](const std::string&) {});
    card.SetProgramFolder(folder.Path("program"));
    std::vector<SD_IdxInfo> listing;
    if (!card.ReadIndex(folder.Path("CARD.idx").string(), nullptr, nullptr, listing))
        return 0;
    (void)card.DeviceCode();
    std::vector<SD_EventInfo> events;
    std::vector<int> codes;
    std::array<unsigned char, kPatientSize> patient{};
    const SD_IdxInfo* newest = nullptr;
    for (const SD_IdxInfo& info : listing) {
        if (info.number == kDamagedEntryNumber)
            continue;
        card.Events(info.number, events);
        card.PatientBlock(info.number, patient.data(), static_cast<int>(patient.size()));
        if (newest == nullptr)
            newest = &info;
    }
    if (newest == nullptr || !card.ChannelCodes(newest->number, codes))
        return 0;
    card.RawCopy(folder.Path("raw-").string(), newest->number);
    card.Select(newest->number);
    card.Convert(folder.Path("converted"), codes.data(), static_cast<int>(codes.size()));
    return 0;
}

// libFuzzer target: a whole TF card from the input, read as a host reads it.
// Layout: the 2,048-byte index header, whose last byte % 7 is one less than
// the number of 512-byte index records that follow; the rest is the start of data
// file 0. Bit 0 of header byte 2,046 leaves data file 0 out, bit 1 gives
// data file 1 the same bytes. The card is listed and every listed record
// converted; the frame reader also reads the first record from memory.

#include "plugins/fuzz/FuzzCardFolder.h"
#include "plugins/sdcardreader/core/CDataFiles.h"
#include "plugins/tfcardreader/core/CTfCard.h"
#include "plugins/tfcardreader/core/TfCardFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace QEL::VY7::Plugins;
using QEL::VY7::Plugins::Fuzz::CFuzzCardFolder;
using QEL::VY7::Plugins::Fuzz::PaddedInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t dataSize) {
    static const CFuzzCardFolder folder;
    if (!folder.Reset())
        return 0;
    const std::vector<std::uint8_t> padded = PaddedInput(data, dataSize, Tf::kHeaderSize + Tf::kRecordSize);
    const std::uint8_t* input = padded.data();
    const std::size_t inputSize = padded.size();
    const std::uint8_t flags = input[Tf::kHeaderSize - 2];
    const std::size_t records = std::min<std::size_t>(1 + input[Tf::kHeaderSize - 1] % 7,
                                                      (inputSize - Tf::kHeaderSize) / Tf::kRecordSize);
    const std::size_t indexSize = Tf::kHeaderSize + records * Tf::kRecordSize;
    folder.Write("CARD.idx", input, indexSize);
    const std::uint8_t* rest = input + indexSize;
    const std::size_t restSize = inputSize - indexSize;
    if ((flags & 1) == 0)
        folder.Write("CARD.000", rest, restSize);
    if (flags & 2)
        folder.Write("CARD.001", rest, restSize);

    // The frame reader on its own, over the same bytes held in memory.
    const Tf::TfHeader header = Tf::ParseTfHeader(Tf::Bytes(input, Tf::kHeaderSize));
    const Tf::TfRecord first = Tf::ParseTfRecord(Tf::Bytes(input + Tf::kHeaderSize, Tf::kRecordSize));
    const std::vector<Tf::TfChannel> table = Tf::ChannelTable(header.deviceCode);
    Sd::CMemoryDataFiles memory;
    memory.File(0).assign(rest, rest + restSize);
    std::vector<std::uint16_t> samples(25);
    Tf::CTfFrameReader reader(memory, nullptr);
    reader.Read(first, [&](const unsigned char* frame, int) {
        for (const Tf::TfChannel& c : table)
            Tf::DecodeChannel(frame, c, samples.data());
        return true;
    });

    Tf::CTfCard card;
    card.SetLogSink([](const std::string&) {});
    std::vector<TF_IdxInfo> listing;
    if (!card.ReadIndex(folder.Path("CARD.idx").string(), nullptr, nullptr, listing))
        return 0;
    (void)card.DeviceCode();
    int k = 0;
    for (const TF_IdxInfo& info : listing)
        card.Convert(folder.Path("converted-" + std::to_string(k++)), info.number);
    // A number the card does not hold.
    card.Convert(folder.Path("missing"), -1);
    return 0;
}

// libFuzzer target: a TF-card index header and record from the input, and
// the frame reader over data files cut from the rest of it.

#include "plugins/sdcardreader/core/CDataFiles.h"
#include "plugins/tfcardreader/core/CTfCard.h"
#include "plugins/tfcardreader/core/TfCardFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace QEL::VY7::Plugins;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize) {
    // Short inputs are padded with zeros, so every input reaches the reader.
    std::vector<std::uint8_t> padded(input, input + inputSize);
    padded.resize(std::max<std::size_t>(inputSize, Tf::kHeaderSize + Tf::kRecordSize + 8 * Tf::kFrameSize));
    const std::uint8_t* data = padded.data();
    const std::size_t size = padded.size();
    const Tf::TfHeader header = Tf::ParseTfHeader(Tf::Bytes(data, size));
    Tf::TfRecord record = Tf::ParseTfRecord(Tf::Bytes(data + Tf::kHeaderSize, Tf::kRecordSize));
    record.seconds %= 4096;
    const std::vector<Tf::TfChannel> table = Tf::ChannelTable(header.deviceCode);
    // Data files 0 and 1 from the rest; positions are kept near their start.
    const std::uint8_t* rest = data + Tf::kHeaderSize + Tf::kRecordSize;
    const std::size_t restSize = size - Tf::kHeaderSize - Tf::kRecordSize;
    Sd::CMemoryDataFiles files;
    files.File(0).assign(rest, rest + restSize);
    files.File(1).assign(rest, rest + restSize / 2);
    record.startPos = (record.startPos & 0x01000000) | (record.startPos & 0xFFFF);
    std::vector<std::uint16_t> samples(25);
    Tf::CTfFrameReader reader(files, nullptr);
    reader.Read(record, [&](const unsigned char* frame, int) {
        for (const Tf::TfChannel& c : table)
            Tf::DecodeChannel(frame, c, samples.data());
        return true;
    });
    return 0;
}

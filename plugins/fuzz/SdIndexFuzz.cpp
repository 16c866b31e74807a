// libFuzzer target: an SD-card index (header and records) followed by the
// bytes of data file 0; every record is parsed, its channel table built and
// an open record's end searched in a small ring over that file.

#include "plugins/sdcardreader/core/CSdRingReader.h"
#include "plugins/sdcardreader/core/SdCardFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace QEL::VY7::Plugins::Sd;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize) {
    // Short inputs are padded with zeros, so every input reaches the parsers.
    std::vector<std::uint8_t> padded(input, input + inputSize);
    padded.resize(std::max<std::size_t>(inputSize, kHeaderSize + 2 * kRecordSize + 2 * kFrameSize));
    const std::uint8_t* data = padded.data();
    const std::size_t size = padded.size();
    const std::size_t records = std::min<std::size_t>(data[0] % 8, (size - kHeaderSize) / kRecordSize);
    const IndexHeader header = ParseIndexHeader(Bytes(data, size));
    // Keep the ring small whatever the header claims: at most 4 files of 64 KiB.
    RingGeometry ring{std::clamp(header.ring.fileCount, 1, 4),
                      std::clamp<std::uint64_t>(header.ring.fileSize, kFrameSize, 65536)};
    CMemoryDataFiles files;
    const std::size_t dataStart = kHeaderSize + records * kRecordSize;
    files.File(0).assign(data + dataStart, data + size);
    if (data[1] & 1)
        files.File(1).assign(data + dataStart, data + size);
    CSdRingReader reader(files, ring, nullptr);
    std::vector<int> samples(7000);
    for (std::size_t r = 0; r < records; ++r) {
        const Bytes raw(data + kHeaderSize + r * kRecordSize, kRecordSize);
        const IndexRecord record = ParseIndexRecord(raw);
        const ChannelTable table = BuildChannelTable(raw);
        for (const ChannelEntry& e : table.entries) {
            (void)ScaleFactor(raw, e.code);
            if (files.File(0).size() >= static_cast<std::size_t>(kFrameSize))
                DecodeSamples(files.File(0).data(), e, samples.data());
        }
        if (record.endPos == kOpenEnd && record.startPos < ring.RingSize())
            (void)reader.FindEnd(record.startPos, record.number);
    }
    return 0;
}

// libFuzzer target: the ring reader over up to three data files cut from the
// input, with a record whose start, end, length and seconds the first bytes
// give; every delivered frame is decoded by a channel table from the input.

#include "plugins/sdcardreader/core/CSdRingReader.h"
#include "plugins/sdcardreader/core/SdCardFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace QEL::VY7::Plugins::Sd;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize) {
    constexpr std::size_t kParams = 20;
    // Short inputs are padded with zeros, so every input reaches the reader.
    std::vector<std::uint8_t> padded(input, input + inputSize);
    padded.resize(std::max<std::size_t>(inputSize, kParams + kRecordSize + 3 * kFrameSize));
    const std::uint8_t* data = padded.data();
    const std::size_t size = padded.size();
    const RingGeometry ring{1 + data[0] % 3,
                            static_cast<std::uint64_t>(kFrameSize) + ReadU16(data + 1) % 40000};
    RingRecord record;
    record.number = ReadU16(data + 3);
    record.start = static_cast<std::uint32_t>(ReadU32(data + 5) % ring.RingSize());
    record.end = ReadU32(data + 9);
    record.dataLength = ReadU32(data + 13);
    record.seconds = data[17] % 64;
    const Bytes raw(data + kParams, kRecordSize);
    const ChannelTable table = BuildChannelTable(raw);
    const std::uint8_t* rest = data + kParams + kRecordSize;
    const std::size_t restSize = size - kParams - kRecordSize;
    CMemoryDataFiles files;
    for (int n = 0; n < ring.fileCount; ++n) {
        if ((data[18] >> n) & 1)
            continue; // a missing file
        const std::size_t from = std::min(restSize, n * restSize / ring.fileCount);
        const std::size_t to = std::min(restSize, (n + 1) * restSize / ring.fileCount);
        files.File(n).assign(rest + from, rest + to);
    }
    CSdRingReader reader(files, ring, nullptr);
    std::vector<int> samples(7000);
    reader.Read(record, [&](const unsigned char* frame, int) {
        for (const ChannelEntry& e : table.entries)
            DecodeSamples(frame, e, samples.data());
        std::int64_t clock = 0;
        (void)FrameClock(frame, clock);
        return true;
    });
    return 0;
}

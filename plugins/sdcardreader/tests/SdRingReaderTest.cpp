// The ring reader over data files held in memory: frames across files and
// the wrap, damaged frames, missing files and the end search.

#include "plugins/sdcardreader/core/CSdRingReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QEL::VY7::Plugins::Sd {
namespace {

// A ring whose frames carry (number, second) in bytes 2..5.
struct Ring {
    CMemoryDataFiles files;
    RingGeometry geometry;

    // Each file starts as zeros of its full size, so a stretch that no frame was put into holds no
    // marker.
    Ring(int count, std::uint64_t size) : geometry{count, size} {
        for (int n = 0; n < count; ++n)
            files.File(n).assign(size, 0);
    }
    // The position is taken modulo the ring size and then split into file number and offset, one
    // byte at a time. With 30 files of 30,000 bytes, position 900,010 wraps to 10 and lands in
    // file 0 at offset 10, so a frame may straddle two files or the wrap. Bytes that fall into a
    // file of negative length are skipped.
    void Put(std::uint64_t pos, const unsigned char* data, std::size_t length) {
        for (std::size_t k = 0; k < length; ++k) {
            const std::uint64_t p = (pos + k) % geometry.RingSize();
            const int n = static_cast<int>(p / geometry.fileSize);
            if (files.Length(n) >= 0)
                files.File(n)[p % geometry.fileSize] = data[k];
        }
    }
    void Frames(std::uint64_t start, int number, int count) {
        // The 0x11 filler cannot be taken for a marker, so the search can only hit a frame at its
        // head, as long as number and second hold no 0xAA bytes.
        std::vector<unsigned char> f(kFrameSize, 0x11);
        for (int s = 0; s < count; ++s) {
            f[0] = f[1] = 0xAA;
            f[2] = static_cast<unsigned char>(number);
            f[3] = static_cast<unsigned char>(number >> 8);
            f[4] = static_cast<unsigned char>(s);
            f[5] = static_cast<unsigned char>(s >> 8);
            Put(start + static_cast<std::uint64_t>(s) * kFrameSize, f.data(), f.size());
        }
    }
};

struct ReadRun {
    CSdRingReader::Result result;
    std::vector<int> seconds; // the second stored in each delivered frame
    std::vector<std::string> log;
};

// Runs one reading and keeps what the handler saw. The handler returns false on the frame that
// brings the count to stopAfter, and that frame is already recorded; the default of -1 never
// equals a count, so nothing stops the reading.
ReadRun Read(Ring& ring, const RingRecord& record, int stopAfter = -1) {
    ReadRun run;
    CSdRingReader reader(ring.files, ring.geometry, [&run](const std::string& m) { run.log.push_back(m); });
    run.result = reader.Read(record, [&](const unsigned char* frame, int) {
        run.seconds.push_back(frame[4] | (frame[5] << 8));
        return static_cast<int>(run.seconds.size()) != stopAfter;
    });
    return run;
}

// Upto(30, 12) gives 0 to 11 and 13 to 29; the default skip of -1 matches no value.
std::vector<int> Upto(int n, int skip = -1) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        if (i != skip)
            v.push_back(i);
    return v;
}

TEST(SdRingReader, FramesAcrossFilesAndTheWrap) {
    // 30 files of 30,000 bytes (frames straddle), the record across 29 -> 0 -> 1.
    Ring ring(30, 30000);
    const std::uint64_t start = 29 * 30000ull + 5000;
    ring.Frames(start, 7, 6);
    // The ring has 900,000 bytes and the start is 875,000, so the wrap comes after 25,000 bytes
    // and the end lies below the start. The byte length passed beside it is not wrapped.
    const auto end = static_cast<std::uint32_t>((start + 6 * kFrameSize) % ring.geometry.RingSize());
    const ReadRun run = Read(
        ring, {7, static_cast<std::uint32_t>(start), end, static_cast<std::uint32_t>(6 * kFrameSize), 6});
    EXPECT_EQ(run.result.outcome, CSdRingReader::Outcome::Complete);
    EXPECT_EQ(run.seconds, Upto(6));
    EXPECT_TRUE(run.log.empty());
}

TEST(SdRingReader, DamagedFrameIsDroppedAndTheNextFoundByItsMarker) {
    Ring ring(3, 20 * kFrameSize);
    ring.Frames(0, 4, 30);
    const unsigned char broken[] = {0x00, 0x55, 0x00, 0x00};
    // Only the first four bytes are replaced: the marker is gone, but the stored second 12 stays,
    // so a frame delivered by mistake would show up in the list.
    ring.Put(12ull * kFrameSize, broken, sizeof broken);
    const ReadRun run = Read(ring, {4, 0, 30 * kFrameSize, 30 * kFrameSize, 30});
    EXPECT_EQ(run.seconds, Upto(30, 12)); // second 11 is not lost with it
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_EQ(run.log[0], "The 12 second data is incomplete");
    EXPECT_EQ(run.result.dropped, 1);
}

TEST(SdRingReader, MissingFileContinuesInTheNextOneAndOtherRecordsEndTheReading) {
    Ring ring(4, 10 * kFrameSize);
    ring.Frames(0, 2, 35);
    ring.files.Remove(1);
    const ReadRun run = Read(ring, {2, 0, 35 * kFrameSize, 35 * kFrameSize, 35});
    // File 1 held seconds 10 to 19. The 15 frames from second 20 on lie in files 2 and 3 and must
    // still arrive.
    std::vector<int> expected = Upto(10);
    for (int s = 20; s < 35; ++s)
        expected.push_back(s);
    EXPECT_EQ(run.seconds, expected);

    Ring other(2, 20 * kFrameSize);
    other.Frames(0, 2, 5);
    other.Frames(5 * kFrameSize, 3, 5);
    // The record claims eight frames, but the sixth carries number 3, so the reading ends with
    // five delivered.
    const ReadRun ended = Read(other, {2, 0, 8 * kFrameSize, 8 * kFrameSize, 8});
    EXPECT_EQ(ended.result.outcome, CSdRingReader::Outcome::OtherRecord);
    EXPECT_EQ(ended.seconds, Upto(5));
}

TEST(SdRingReader, NothingToConvertStopAndNoMarkerWithinTheSearch) {
    Ring ring(2, 20 * kFrameSize);
    ring.Frames(0, 1, 10);
    EXPECT_EQ(Read(ring, {1, 0, 0, kNoData, 10}).result.outcome, CSdRingReader::Outcome::NoData);
    const ReadRun stopped = Read(ring, {1, 0, 10 * kFrameSize, 10 * kFrameSize, 10}, 3);
    EXPECT_EQ(stopped.result.outcome, CSdRingReader::Outcome::Stopped);
    EXPECT_EQ(stopped.seconds.size(), 3u);

    // Beyond 25,600 two-byte steps without a head the reading ends.
    Ring big(1, 20 * kFrameSize);
    big.Frames(0, 1, 2);
    // These frames carry the seconds 0 to 2 again, so a search that reached them would lengthen
    // the list and fail the comparison below.
    big.Frames(7 * kFrameSize, 1, 3);
    const unsigned char broken[] = {0x00, 0x00};
    big.Put(2ull * kFrameSize, broken, 2);
    const ReadRun gap = Read(big, {1, 0, 10 * kFrameSize, 10 * kFrameSize, 10});
    EXPECT_EQ(gap.result.outcome, CSdRingReader::Outcome::DataMissing);
    EXPECT_EQ(gap.seconds, Upto(2));
}

TEST(SdRingReader, EndSearchOfAnOpenRecord) {
    struct Case {
        int files;
        std::uint64_t fileSize;
        std::uint64_t start;
        int frames;
    };
    const Case cases[] = {
        {4, 10 * kFrameSize, 0, 0},               // nothing written yet
        {4, 10 * kFrameSize, 0, 7},               // change in the first file
        {4, 10 * kFrameSize, 3 * kFrameSize, 7},  // ends exactly at a file end
        {4, 10 * kFrameSize, 5 * kFrameSize, 23}, // across three files
        {5, 33333, 33333 * 4 + 100, 9},           // straddling frames and the wrap
    };
    for (const Case& c : cases) {
        Ring ring(c.files, c.fileSize);
        ring.Frames(c.start, 9, c.frames);
        // The frame behind has another number, so the search meets a change exactly at the end,
        // even in the case without frames, where the expected length is 0.
        ring.Frames(c.start + static_cast<std::uint64_t>(c.frames) * kFrameSize, 8, 1); // older data behind
        CSdRingReader reader(ring.files, ring.geometry, nullptr);
        // FindEnd gives a length in bytes from the start, not a ring position: 23 frames from
        // frame 5 on give 23 frame sizes, although they end at frame 28.
        EXPECT_EQ(reader.FindEnd(static_cast<std::uint32_t>(c.start), 9),
                  static_cast<std::uint64_t>(c.frames) * kFrameSize)
            << c.start << " " << c.frames;
    }
}

} // namespace
} // namespace QEL::VY7::Plugins::Sd

/*
 * Checks a file reader and writer that holds bytes in a read cache, a write buffer and an optional
 * tail of the newest bytes; its constructor takes the two sizes and the tail switch in that order.
 * Most tests use bytes that count up from 0, so a value tells the position it came from. Sizes on
 * disk show what is still pending, while GetCachePos and GetCachedBytes show whether a read came
 * from memory or refilled the cache. The direction of the last eight misses steers where a refill
 * starts, so tests of placement first build up that history.
 */
#include "buffer/CKXBufferFile.h"

#include "buffer/CFileErrorReporter.h"
#include "buffer/tests/RecordingFixture.h"

#include <gtest/gtest.h>

#include <vector>

using QEL::VY7::Buffer::CFileErrorReporter;
using QEL::VY7::Buffer::CKXBufferFile;
using namespace BufferTest;

namespace {

// Mode words for Open. The tests open with kAppend before any file exists and expect 1, so that
// mode also has to create the file; kRead is used on files written beforehand.
constexpr unsigned kAppend = 0x3022;
constexpr unsigned kRead = 0x40;

// Exposes the protected miss ring and cache fill for the placement checks.
class ProbeFile : public CKXBufferFile {
public:
    using CKXBufferFile::AddCacheMiss;
    using CKXBufferFile::Cache;
    using CKXBufferFile::CKXBufferFile;
    using CKXBufferFile::GetCacheMiss;
};

// Byte i holds the low eight bits of from + i, so in a file filled from 0 the byte at position p
// is p & 0xFF. The values repeat after 256 bytes: positions 15 and 271 look the same.
std::vector<unsigned char> Ramp(int n, int from = 0) {
    std::vector<unsigned char> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<unsigned char>((from + i) & 0xFF);
    return v;
}

// The stream closes when the function returns, so the full n bytes are on disk before a test opens
// the file. An existing file is replaced.
void WriteRamp(const fs::path& path, int n) {
    auto data = Ramp(n);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), n);
}

class CKXBufferFileTest : public TempFolderTest {
protected:
    fs::path file() const { return m_root / "f.dat"; }
};

TEST_F(CKXBufferFileTest, ReadsAreLimitedToTheCacheSizeAndRefusedWhenClosedOrOutside) {
    WriteText(file(), std::string(100, 'a'));
    CKXBufferFile f(16, 8, 0);
    int len = 4;
    // Before Open a read gives null and sets len to 0, so a caller that looks only at len sees no
    // bytes either.
    EXPECT_EQ(f.Read(0, len), nullptr);
    EXPECT_EQ(len, 0);
    ASSERT_EQ(f.Open(file(), kRead), 1);
    EXPECT_EQ(f.GetLength(), 100);
    len = 16;
    EXPECT_NE(f.Read(10, len), nullptr);
    EXPECT_EQ(len, 16);
    // One byte more than the cache of 16 holds. Such a request is refused as a whole, not
    // shortened, unlike one that runs past the end of the file below.
    len = 17;
    EXPECT_EQ(f.Read(10, len), nullptr);
    EXPECT_EQ(len, 0);
    // 100 is the first position behind the last byte of a 100-byte file, so it counts as outside
    // just as -1 does.
    for (int pos : {-1, 100, 1000}) {
        len = 4;
        EXPECT_EQ(f.Read(pos, len), nullptr) << pos;
        EXPECT_EQ(len, 0);
    }
    // Positions 96 to 105 are asked for but the file ends at 99, so len comes back as 4. Callers
    // have to use the returned length, not the one they passed in.
    len = 10;
    const unsigned char* p = f.Read(96, len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(p[0], 'a');
}

TEST_F(CKXBufferFileTest, KeptTailServesTheNewestBytesBeforeAnyFlush) {
    for (int keepTail : {1, 0}) {
        // Append would go on behind the 20 bytes of the first pass, and the size check of 0 below
        // would fail in the second.
        fs::remove(file());
        CKXBufferFile f(64, 32, keepTail);
        ASSERT_EQ(f.Open(file(), kAppend), 1);
        auto data = Ramp(20);
        // 20 bytes fit in the write buffer of 32, so they stay pending and the file remains empty.
        ASSERT_EQ(f.Write(data.data(), 20), 1);
        EXPECT_EQ(fs::file_size(file()), 0u);
        int len = 5;
        const unsigned char* p = f.Read(15, len);
        ASSERT_NE(p, nullptr) << keepTail;
        EXPECT_EQ(len, 5);
        EXPECT_EQ(p[0], 15);
        EXPECT_EQ(f.GetCachedBytes() > 0, keepTail == 0) << "served from the cache only without a tail";
    }
}

TEST_F(CKXBufferFileTest, TailKeepsHalfItsCapacityOfTheNewestBytesAfterOverflow) {
    CKXBufferFile f(256, 8, 1); // tail of 16 bytes
    ASSERT_EQ(f.Open(file(), kAppend), 1);
    auto data = Ramp(60);
    // Ten blocks of 6 bytes overflow the 16-byte tail several times. The bounds 8 and 16 below
    // leave open where in that cycle the last block lands, but the tail must not fall under half
    // its capacity.
    for (int i = 0; i < 60; i += 6)
        ASSERT_EQ(f.Write(data.data() + i, 6), 1);
    EXPECT_LE(f.GetTailBytes(), 16);
    EXPECT_GE(f.GetTailBytes(), 8);
    ASSERT_EQ(f.Write(data.data(), 12), 1); // larger than half: only its last 8 bytes stay
    EXPECT_EQ(f.GetTailBytes(), 8);
    int len = 8;
    // The 12-byte block held the values 0 to 11, and the tail kept its last 8. The read therefore
    // has to start at 4 and end at 11.
    const unsigned char* p = f.Read(f.GetLength() - 8, len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 4);
    EXPECT_EQ(p[7], 11);
}

TEST_F(CKXBufferFileTest, LargeWriteGoesStraightToTheFileAfterPendingBytes) {
    {
        CKXBufferFile f(256, 8, 0);
        ASSERT_EQ(f.Open(file(), kAppend), 1);
        auto data = Ramp(40);
        ASSERT_EQ(f.Write(data.data(), 5), 1);
        // 20 bytes exceed the write buffer of 8, so they bypass it. The 5 pending bytes must go
        // out first or the file order breaks, hence 25 bytes on disk right after the call.
        ASSERT_EQ(f.Write(data.data() + 5, 20), 1);
        EXPECT_EQ(fs::file_size(file()), 25u);
        ASSERT_EQ(f.Write(data.data() + 25, 15), 1);
        EXPECT_EQ(f.GetLength(), 40);
    }
    // The inner scope has ended, so the destructor has already written whatever was pending and
    // the file can be compared as a whole.
    std::string bytes = ReadText(file());
    ASSERT_EQ(bytes.size(), 40u);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]), i);
}

TEST_F(CKXBufferFileTest, FullWriteBufferReachesTheFileInPageAlignedPiecesAndInOrder) {
    // 51712 bytes in all, which is 12 pages of 4096 plus 2560. The total is not page-aligned, so a
    // rest stays in the write buffer until the explicit Flush.
    auto data = Ramp(512 + 100 * 512);
    {
        CKXBufferFile f(4096, 32768, 1);
        ASSERT_EQ(f.Open(file(), kAppend), 1);
        ASSERT_EQ(f.Write(data.data(), 512), 1); // a head, then seconds of 512 bytes
        for (int s = 0; s < 100; ++s) {
            ASSERT_EQ(f.Write(data.data() + 512 + s * 512, 512), 1);
            // The odd 512-byte head shifts the one-second blocks against the pages, yet what
            // reaches the disk must still end on a page boundary after each write. Bytes that do
            // not fill a page wait in memory, while GetLength counts them at once.
            EXPECT_EQ(fs::file_size(file()) % 4096, 0u) << "second " << s;
            EXPECT_EQ(f.GetLength(), 512 + (s + 1) * 512);
        }
        EXPECT_GT(fs::file_size(file()), 0u);
        int len = 512;
        const unsigned char* p = f.Read(512 + 99 * 512, len); // from the tail
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[0], (512 + 99 * 512) & 0xFF);
        ASSERT_EQ(f.Flush(0), 1);
        EXPECT_EQ(fs::file_size(file()), data.size());
    }
    const std::string bytes = ReadText(file());
    ASSERT_EQ(bytes.size(), data.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data.begin(),
                           [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }));
}

TEST_F(CKXBufferFileTest, WriteBufferOfOneByteWritesEveryBlockStraightThrough) {
    CKXBufferFile f(256, 1, 0);
    ASSERT_EQ(f.Open(file(), kAppend), 1);
    auto data = Ramp(4);
    // Four bytes are larger than a write buffer of one, so the block takes the straight path and
    // nothing is left pending.
    ASSERT_EQ(f.Write(data.data(), 4), 1);
    EXPECT_EQ(fs::file_size(file()), 4u);
}

TEST_F(CKXBufferFileTest, SetLengthShortensBufferOrCutsTheFile) {
    CKXBufferFile f(256, 32, 1);
    ASSERT_EQ(f.Open(file(), kAppend), 1);
    auto data = Ramp(40);
    ASSERT_EQ(f.Write(data.data(), 20), 1);
    ASSERT_EQ(f.Flush(0), 1);
    ASSERT_EQ(f.Write(data.data() + 20, 10), 1);
    // The length is 30, with 20 bytes on disk and 10 pending. Cutting to 25 drops the last 5
    // pending bytes and leaves the file alone.
    ASSERT_EQ(f.SetLength(25), 1); // inside the write buffer
    EXPECT_EQ(fs::file_size(file()), 20u);
    EXPECT_EQ(f.GetLength(), 25);
    int len = 1;
    const unsigned char* p = f.Read(24, len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 24);
    // 12 lies below the 20 bytes on disk, so the pending bytes go and the file itself is cut. The
    // tail must be emptied too, or a later read could return bytes that no longer exist.
    ASSERT_EQ(f.SetLength(12), 1); // inside the file
    EXPECT_EQ(fs::file_size(file()), 12u);
    EXPECT_EQ(f.GetLength(), 12);
    EXPECT_EQ(f.GetTailBytes(), 0);
    ASSERT_EQ(f.Write(data.data() + 12, 4), 1);
    f.Close();
    EXPECT_EQ(ReadText(file()).size(), 16u);
}

// The ring starts out as zeros. One backward miss already counts 22 of 100, where equal weights
// over eight entries would give about 12, and eight of them fill the ring and give the full -100.
TEST(CacheMissTest, WeightsTheNewestMissMost) {
    ProbeFile f(16, 8, 0);
    EXPECT_EQ(f.GetCacheMiss(), 0);
    f.AddCacheMiss(-1);
    EXPECT_EQ(f.GetCacheMiss(), -22);
    for (int i = 0; i < 7; ++i)
        f.AddCacheMiss(-1);
    EXPECT_EQ(f.GetCacheMiss(), -100);
}

TEST_F(CKXBufferFileTest, ForwardReadingRefillsFromTheRequestAndBackwardReadingEndsWithIt) {
    const int total = 10000;
    auto data = Ramp(total);
    {
        std::ofstream out(file(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), total);
    }
    CKXBufferFile f(1000, 8, 0);
    ASSERT_EQ(f.Open(file(), kRead), 1);
    int len = 100;
    // Steps as large as the whole cache make each read a jump forward, and the refill then starts
    // exactly at the requested position.
    for (int pos = 0; pos + 100 <= total; pos += 1000) {
        len = 100;
        ASSERT_NE(f.Read(pos, len), nullptr);
        EXPECT_EQ(f.GetCachePos(), pos);
    }
    // Backwards: each miss moves the refill further behind the request; after
    // eight backward misses the refill ends with the requested bytes.
    int misses = 0;
    int hits = 0;
    int previousBehind = -1;
    for (int pos = total - 100; pos >= 0; pos -= 100) {
        const int cachePos = f.GetCachePos();
        len = 100;
        const unsigned char* p = f.Read(pos, len);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(*p, static_cast<unsigned char>(pos & 0xFF));
        // An unchanged cache position is taken as a hit, because a backward miss has to move the
        // cache to a lower position.
        if (f.GetCachePos() == cachePos) {
            ++hits;
            continue;
        }
        ++misses;
        const int behind = pos - f.GetCachePos();
        // Refills that begin at position 0 are left out of both checks: the start of the file
        // stops them from reaching further back, so their placement says nothing about the
        // history.
        if (f.GetCachePos() > 0 && misses <= 8) {
            EXPECT_GT(behind, previousBehind) << pos;
        }
        if (misses >= 8 && f.GetCachePos() > 0) {
            EXPECT_EQ(f.GetCachePos() + f.GetCachedBytes(), pos + 100) << pos;
        }
        previousBehind = behind;
    }
    // The loop makes 100 reads, from 9900 down to 0, so fewer than 40 of them may touch the file.
    EXPECT_GT(hits, 60); // most backward steps come from memory
}

TEST_F(CKXBufferFileTest, FailedFlushKeepsPendingBytesAndNewBytesNeverOvertakeThem) {
    // Declared before the buffer file and so destroyed after it: a report made while f is being
    // destroyed still finds its receiver.
    ReporterCapture reporter;
    CKXBufferFile f(256, 8, 0);
    ASSERT_EQ(f.Open(file(), kAppend), 1);
    auto data = Ramp(64);
    ASSERT_EQ(f.Write(data.data(), 6), 1);
    {
        // The limit of 4 is below the 6 pending bytes, so the flush cannot complete. The file must
        // still be empty afterwards, because a part left behind would be written a second time by
        // the next flush.
        FileSizeLimit limit(4);
        EXPECT_EQ(f.Flush(0), 0);
        EXPECT_EQ(f.GetLength(), 6);
        EXPECT_EQ(f.Write(data.data() + 6, 2), 1);  // fits behind the pending bytes
        EXPECT_EQ(f.Write(data.data() + 8, 20), 0); // would have to overtake them
        EXPECT_EQ(f.GetLength(), 8);
        EXPECT_EQ(fs::file_size(file()), 0u);
    }
    EXPECT_FALSE(reporter.ops.empty());
    // With room again the 8 pending bytes go first and then these 20, so the 28 bytes count up
    // without a break or a repeat.
    ASSERT_EQ(f.Write(data.data() + 8, 20), 1);
    f.Close();
    std::string bytes = ReadText(file());
    ASSERT_EQ(bytes.size(), 28u);
    for (int i = 0; i < 28; ++i)
        ASSERT_EQ(static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]), i);
}

TEST_F(CKXBufferFileTest, FailedStraightWriteLeavesNoPartialBlock) {
    ReporterCapture reporter;
    CKXBufferFile f(256, 4, 0);
    ASSERT_EQ(f.Open(file(), kAppend), 1);
    auto data = Ramp(64);
    {
        FileSizeLimit limit(10);
        // 32 bytes exceed the write buffer of 4 and go straight to the file, where only 10 fit.
        // The bytes already written are taken back, so length and file size both return to 0, and
        // a single report is made.
        EXPECT_EQ(f.Write(data.data(), 32), 0);
    }
    EXPECT_EQ(f.GetLength(), 0);
    EXPECT_EQ(fs::file_size(file()), 0u);
    EXPECT_EQ(reporter.ops, std::vector<std::string>{"write"});
}

TEST_F(CKXBufferFileTest, FailedCacheFillReturnsNullNotAPointerOutsideTheCache) {
    ReporterCapture reporter;
    WriteText(file(), std::string(100, 'a'));
    CKXBufferFile f(16, 8, 0);
    ASSERT_EQ(f.Open(file(), kRead), 1);
    fs::resize_file(file(), 10); // the file shrinks behind our back
    int len = 8;
    // Position 50 lies inside the length of 100 found at Open, so the range check lets it through
    // and the failure shows up only when the cache is filled.
    EXPECT_EQ(f.Read(50, len), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(reporter.ops, std::vector<std::string>{"read"});
}

// Direction of the misses that fill the ring before a read. kMixed alternates the seeded entries
// and lets odd positions miss backward, even ones forward.
enum class History { kForward, kBackward, kMixed };

// One file and cache size to sweep. cacheSize is also the longest request tried, since a longer
// one would be refused.
struct ReadCase {
    const char* name;
    int fileLength;
    int cacheSize;
    History history; // of the eight misses before each read, the read's own included
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Failures then show the case name instead of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTableTest : public TempFolderTest, public ::testing::WithParamInterface<ReadCase> {};

// Every read of every position and length returns exactly the bytes the file
// holds in the range asked, whatever the misses before it.
TEST_P(ReadTableTest, EveryReadReturnsExactlyTheBytesTheFileHoldsInTheRange) {
    const ReadCase& c = GetParam();
    const fs::path path = m_root / "channel.dat";
    WriteRamp(path, c.fileLength);
    ProbeFile f(c.cacheSize, 8, 0);
    for (int pos = 0; pos < c.fileLength; ++pos) {
        for (int len = 1; len <= c.cacheSize; ++len) {
            // A fresh cache after the request makes a backward miss, one before it a forward one.
            ASSERT_EQ(f.Open(path, kRead), 1);
            const bool backward =
                c.history == History::kBackward || (c.history == History::kMixed && pos % 2 == 1);
            if (backward)
                f.Cache(pos + 1, 1);
            // Seven entries are seeded and the read's own miss is the eighth, so nothing from the
            // previous round remains in the ring. For kMixed the seeds are 0, -1, 0, -1, 0, -1, 0.
            for (int i = 0; i < 7; ++i)
                f.AddCacheMiss(c.history == History::kForward    ? 0
                               : c.history == History::kBackward ? -1
                                                                 : -(i % 2));
            int got = len;
            const unsigned char* p = f.Read(pos, got);
            // A read across the end is shortened: in the 71-byte file, position 34 with length 43
            // gives 37. A null here would be wrong, as each position tried holds at least one
            // byte.
            const int expected = std::min(len, c.fileLength - pos);
            ASSERT_NE(p, nullptr) << "pos " << pos << " len " << len;
            ASSERT_EQ(got, expected) << "pos " << pos << " len " << len;
            ASSERT_EQ(p[0], pos & 0xFF);
            ASSERT_EQ(p[got - 1], (pos + got - 1) & 0xFF);
            // Whole 16-bit samples stay aligned for the recording's readers.
            if (c.cacheSize % 2 == 0 && pos % 2 == 0 && len % 2 == 0 && pos + len <= (c.fileLength & ~1)) {
                // The address matters because callers read the block as 16-bit values. An odd file
                // length is first rounded down, 71 to 70, so a trailing half sample is not tested.
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 2, 0u) << "pos " << pos << " len " << len;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SmallFiles, ReadTableTest,
                         ::testing::Values(ReadCase{"Odd71Forward", 71, 64, History::kForward},
                                           ReadCase{"Odd71Backward", 71, 64, History::kBackward},
                                           ReadCase{"Even72Forward", 72, 64, History::kForward},
                                           ReadCase{"Even72Backward", 72, 64, History::kBackward},
                                           ReadCase{"Odd71Mixed", 71, 64, History::kMixed},
                                           ReadCase{"Odd9CacheLargerThanFile", 9, 16, History::kBackward},
                                           ReadCase{"Odd301Backward", 301, 64, History::kBackward},
                                           ReadCase{"Even300Mixed", 300, 64, History::kMixed},
                                           ReadCase{"Odd101OddCache", 101, 33, History::kBackward}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CKXBufferFileTest, ReadsNamedInTheFaultReportReturnEveryByte) {
    WriteRamp(file(), 71);
    ProbeFile small(64, 8, 0);
    ASSERT_EQ(small.Open(file(), kRead), 1);
    int len = 43;
    ASSERT_NE(small.Read(34, len), nullptr);
    EXPECT_EQ(len, 37);

    WriteRamp(file(), 1001);
    ProbeFile f(64, 8, 0);
    ASSERT_EQ(f.Open(file(), kRead), 1);
    f.Cache(900, 64);
    // A refill of 64 bytes that ends with a 9-byte request starts 55 bytes below it, so steps of
    // 60 keep missing. The loop reads ten positions, 890 down to 350, enough to fill the ring of
    // eight.
    for (int pos = 890; pos > 340; pos -= 60) { // eight backward misses
        len = 9;
        ASSERT_NE(f.Read(pos, len), nullptr);
    }
    EXPECT_EQ(f.GetCacheMiss(), -100);
    len = 9;
    ASSERT_NE(f.Read(340, len), nullptr);
    EXPECT_EQ(len, 9);
}

TEST_F(CKXBufferFileTest, AJumpReadsAFewRequestsNotTheWholeCache) {
    const int total = 4 << 20;
    WriteRamp(file(), total);
    CKXBufferFile f(1 << 20, 8, 0);
    ASSERT_EQ(f.Open(file(), kRead), 1);
    // The pairs follow one rule: four times the request, held between 32768 and 65536, but never
    // less than the request. So 100 gives 400 and is raised to 32768, and 40000 gives 160000 and
    // is cut to 65536.
    const std::vector<std::pair<int, int>> requestAndRefill{
        {15360, 61440},  // a 30-s page of a 256 Hz channel: four pages
        {100, 32768},    // small requests: at least 32 KiB
        {40000, 65536},  // at most 64 KiB after a jump
        {300000, 300000} // a larger request is read whole
    };
    int pos = 0;
    for (const auto& [request, refill] : requestAndRefill) {
        // The largest refill is 300000 bytes, so 500000 always lands beyond the cached range. The
        // last read starts at 2000000, far enough from the end of the 4 MiB file that no refill is
        // cut short.
        pos += 500000; // far from the cache: a jump
        int len = request;
        const unsigned char* p = f.Read(pos, len);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(len, request);
        EXPECT_EQ(p[0], pos & 0xFF);
        EXPECT_EQ(f.GetCachedBytes(), refill) << request;
    }
}

TEST_F(CKXBufferFileTest, ReadingOnGrowsTheRefillInEitherDirection) {
    const int total = 4 << 20;
    const int step = 512; // one second of a 256 Hz channel
    WriteRamp(file(), total);
    for (bool forward : {true, false}) {
        CKXBufferFile f(1 << 20, 8, 0);
        ASSERT_EQ(f.Open(file(), kRead), 1);
        int misses = 0;
        int steps = 0;
        for (int pos = forward ? 0 : total - step; pos >= 0 && pos + step <= total;
             pos += forward ? step : -step) {
            const int cachePos = f.GetCachePos();
            const int cached = f.GetCachedBytes();
            int len = step;
            const unsigned char* p = f.Read(pos, len);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(len, step);
            ASSERT_EQ(p[0], pos & 0xFF);
            // Position and byte count are both compared, because a refill can begin at the
            // position the cache already had.
            misses += f.GetCachePos() != cachePos || f.GetCachedBytes() != cached;
            ++steps;
        }
        EXPECT_EQ(f.GetFillSize(), 64 * 1024) << (forward ? "forward" : "backward");
        // 4 MiB in refills of 64 KiB takes 64 misses. The four extra ones leave room for the
        // smaller refills at the start, before the fill size has grown.
        EXPECT_LE(misses, total / (64 * 1024) + 4)
            << "of " << steps << " steps " << (forward ? "forward" : "backward");
    }
}

TEST_F(CKXBufferFileTest, CacheNeverTakesMoreMemoryThanTheFileHolds) {
    WriteRamp(file(), 1000);
    CKXBufferFile f(1 << 30, 8, 0);
    ASSERT_EQ(f.Open(file(), kRead), 1);
    int len = 10;
    ASSERT_NE(f.Read(500, len), nullptr);
    // The getter reports the size asked for, 1 GiB, while the bytes really cached stay within the
    // 1000 the file holds.
    EXPECT_EQ(f.GetReadCacheSize(), 1 << 30);
    EXPECT_LE(f.GetCachedBytes(), 1000);
}

TEST_F(CKXBufferFileTest, RepeatedFlushFailuresAreReportedOnceThenCounted) {
    ReporterCapture reporter;
    CKXBufferFile f(256, 8, 0);
    ASSERT_EQ(f.Open(file(), kAppend), 1);
    auto data = Ramp(8);
    ASSERT_EQ(f.Write(data.data(), 8), 1);
    {
        FileSizeLimit limit(4);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(f.Flush(0), 0);
    }
    // The first failure is reported at once with count 0 and the other 49 are held back. The next
    // successful flush delivers them as one more report with count 49, so a full disk does not
    // flood the receiver.
    EXPECT_EQ(reporter.ops, std::vector<std::string>{"flush"});
    EXPECT_EQ(f.Flush(0), 1); // room again: the count of the repeats follows
    EXPECT_EQ(reporter.ops, (std::vector<std::string>{"flush", "flush"}));
    EXPECT_EQ(reporter.counts, (std::vector<int>{0, 49}));
    {
        FileSizeLimit limit(4);
        // Eight bytes fill the write buffer exactly and stay pending, so this write succeeds under
        // the limit and the flush after it is the call that fails.
        ASSERT_EQ(f.Write(data.data(), 8), 1);
        EXPECT_EQ(f.Flush(0), 0); // a new run of failures is reported afresh
    }
    EXPECT_EQ(reporter.ops.size(), 3u);
    f.Close();
}

} // namespace

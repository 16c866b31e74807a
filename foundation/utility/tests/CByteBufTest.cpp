/*
 * Pins down the behaviour of CByteBuf: its growth, its reader and writer indexes, its byte order
 * and who frees the array. Most tests drive a small buffer to an edge and check the return code,
 * the indexes and the bytes, since a refused call has to leave all of them as they were. Relative
 * reads and writes move an index, while the Get and Set calls with a position do not. Several
 * ownership tests show their full worth in a sanitizer build, where a leak or a double free is
 * reported.
 */
#include "foundation/utility/CByteBuf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using QEL::Util::CByteBuf;

namespace {

// Reaches the protected growth step and checks.
class ProbeBuf : public CByteBuf {
public:
    using CByteBuf::CalculateNewCapacity;
    using CByteBuf::CByteBuf;
    using CByteBuf::CheckIndex;
    using CByteBuf::CheckReadableBytes;
};

// Copies the bytes between the reader and the writer index, so a test can compare them without
// moving either.
std::vector<unsigned char> Readable(const CByteBuf& buf) {
    const unsigned char* p = buf.GetBuffer() + buf.GetReaderIndex();
    return {p, p + buf.ReadableBytes()};
}

} // namespace

TEST(CByteBuf, DefaultBufferIsEmptyWithDefaultSizes) {
    CByteBuf buf;
    EXPECT_EQ(buf.GetCapacity(), 256);
    EXPECT_EQ(buf.GetMaxCapacity(), 67108864);
    EXPECT_EQ(buf.ReadableBytes(), 0);
    EXPECT_EQ(buf.IsReadable(), 0);
    EXPECT_EQ(buf.WritableBytes(), 256);
    EXPECT_EQ(buf.IsOwned(), 1);

    CByteBuf sized(40, 100);
    EXPECT_EQ(sized.GetCapacity(), 40);
    EXPECT_EQ(sized.GetMaxCapacity(), 100);
    // Counts up to the ceiling of 100 and not to the present capacity of 40, as the buffer may
    // still grow.
    EXPECT_EQ(sized.MaxWritableBytes(), 100);
}

struct GrowthCase {
    int minNewCapacity;
    int expected;
};

void PrintTo(const GrowthCase& c, std::ostream* os) {
    *os << c.minNewCapacity << " -> " << c.expected;
}

class CByteBufGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(CByteBufGrowth, FollowsTheGrowthRule) {
    // The buffer starts at a single byte, so the expected values follow from the size asked for
    // and the default ceiling.
    ProbeBuf buf(1);
    EXPECT_EQ(buf.CalculateNewCapacity(GetParam().minNewCapacity), GetParam().expected);
}

// Up to 4194304 (4 MiB) the capacity doubles from 64 until it suffices, and an exact fit stays.
// Above that it goes to the next multiple of 4 MiB, and an exact multiple moves one step on:
// 8388608 gives 12582912. The last two rows end at the 64 MiB ceiling.
INSTANTIATE_TEST_SUITE_P(WorkedValues, CByteBufGrowth,
                         ::testing::Values(GrowthCase{1, 64}, GrowthCase{64, 64}, GrowthCase{65, 128},
                                           GrowthCase{257, 512}, GrowthCase{4194304, 4194304},
                                           GrowthCase{4194305, 8388608}, GrowthCase{8388608, 12582912},
                                           GrowthCase{66060289, 67108864}, GrowthCase{67108864, 67108864}));

TEST(CByteBuf, GrowthIsCappedByASmallCeiling) {
    ProbeBuf buf(10, 100);
    // Doubling would give 128 for 65, which the ceiling cuts to 100; 20 still gets the minimum of
    // 64, which lies below it.
    EXPECT_EQ(buf.CalculateNewCapacity(65), 100);
    EXPECT_EQ(buf.CalculateNewCapacity(20), 64);
}

TEST(CByteBuf, WritingIntoAFullBufferDoublesAndClearsTheNewBytes) {
    CByteBuf buf;
    std::vector<unsigned char> fill(256, 0xAB);
    // Exactly filling the buffer must not grow it; the one byte after that does.
    ASSERT_EQ(buf.WriteBytes(fill.data(), 256), 1);
    EXPECT_EQ(buf.GetCapacity(), 256);
    ASSERT_EQ(buf.WriteByte(0x11), 1);
    EXPECT_EQ(buf.GetCapacity(), 512);
    EXPECT_EQ(buf.GetWriterIndex(), 257);
    EXPECT_EQ(buf.GetByte(255), 0xAB);
    EXPECT_EQ(buf.GetByte(256), 0x11);
    // These positions lie past the writer index, where GetByte still reads, so the loop sees
    // whether growth cleared the new half.
    for (int i = 257; i < 512; ++i)
        ASSERT_EQ(buf.GetByte(i), 0) << i;
}

TEST(CByteBuf, MediumWriteGrowsWhenOnlyTwoBytesAreLeft) {
    CByteBuf buf(8);
    // Moves the writer without writing, leaving two bytes of room for a three-byte value. The nine
    // bytes then needed round up to 64.
    buf.SetWriterIndex(6);
    ASSERT_EQ(buf.WriteUnsignedMedium(0x123456), 1);
    EXPECT_EQ(buf.GetCapacity(), 64);
    EXPECT_EQ(buf.GetWriterIndex(), 9);
    EXPECT_EQ(buf.GetUnsignedMedium(6), 0x123456);
}

TEST(CByteBuf, EnsureWritableRefusesNegativeAndPastTheCeiling) {
    CByteBuf buf(16, 32);
    EXPECT_EQ(buf.EnsureWritable(-1), 0);
    EXPECT_EQ(buf.EnsureWritable(0), 1);
    EXPECT_EQ(buf.EnsureWritable(16), 1);
    EXPECT_EQ(buf.GetCapacity(), 16);
    // Asking for 33 bytes under a ceiling of 32 is refused before anything is allocated, so the
    // capacity stays at 16. Asking for 32 succeeds and stops at the ceiling instead of the usual
    // minimum of 64.
    EXPECT_EQ(buf.EnsureWritable(33), 0);
    EXPECT_EQ(buf.GetCapacity(), 16);
    EXPECT_EQ(buf.EnsureWritable(32), 1);
    EXPECT_EQ(buf.GetCapacity(), 32);
}

TEST(CByteBuf, WrappedArrayStartsEmptyAndNeverGrows) {
    unsigned char raw[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    CByteBuf buf(raw, 10);
    EXPECT_EQ(buf.ReadableBytes(), 0);
    EXPECT_EQ(buf.GetMaxCapacity(), 10);
    EXPECT_EQ(buf.IsOwned(), 0);
    // A wrapped array counts as unwritten, so its contents become readable only once the writer
    // index is set past them.
    buf.SetIndex(0, 10);
    EXPECT_EQ(buf.ReadableBytes(), 10);
    EXPECT_EQ(buf.EnsureWritable(1), 0);
    EXPECT_EQ(buf.GetBuffer(), raw);
    EXPECT_EQ(buf.GetCapacity(), 10);
}

TEST(CByteBuf, OwningWrapperFreesTheCallersArray) {
    // The leak checker of the sanitizer build catches a missing free.
    auto* buf = new CByteBuf(new unsigned char[12], 12, 1);
    EXPECT_EQ(buf->IsOwned(), 1);
    delete buf;
}

TEST(CByteBuf, WriteAtTheCeilingIsRefusedAndLeavesTheBufferAlone) {
    unsigned char raw[8] = {};
    // Six of the eight bytes are wrapped; the last two stand guard and would show a write past the
    // end.
    CByteBuf buf(raw, 6);
    ASSERT_EQ(buf.WriteInt(0x01020304), 1);
    // Four bytes do not fit into the two left. The value -1 is all 0xFF, so even a partial write
    // would show in the zeros checked below.
    EXPECT_EQ(buf.WriteInt(-1), 0);
    EXPECT_EQ(buf.GetWriterIndex(), 4);
    EXPECT_EQ(buf.WriteInt64(-1), 0);
    EXPECT_EQ(buf.WriteUnsignedMedium(0xFFFFFF), 0);
    unsigned char block[3] = {9, 9, 9};
    EXPECT_EQ(buf.WriteBytes(block, 3), 0);
    EXPECT_EQ(buf.WriteBytes(block, -1), 0);
    EXPECT_EQ(buf.GetWriterIndex(), 4);
    EXPECT_EQ(raw[4], 0);
    EXPECT_EQ(raw[6], 0);
    // A short fills the last two bytes exactly, which shows that the refusals before it used up no
    // room.
    EXPECT_EQ(buf.WriteShort(7), 1);
    EXPECT_EQ(buf.GetWriterIndex(), 6);
    EXPECT_EQ(buf.WriteByte(1), 0);
    EXPECT_EQ(raw[6], 0);
}

struct IndexCase {
    const char* name;
    int reader, writer; // operation arguments
    int op;             // 0 SetReaderIndex(reader), 1 SetWriterIndex(writer), 2 SetIndex
    int expectReader, expectWriter;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.name;
}

class CByteBufIndexes : public ::testing::TestWithParam<IndexCase> {};

// Holds the setters to 0 <= reader <= writer <= capacity. A value that breaks this is ignored, not
// clamped: from reader 4 and writer 10, asking for reader 11 leaves 4.
TEST_P(CByteBufIndexes, SettersKeepTheInvariant) {
    const IndexCase& c = GetParam();
    CByteBuf buf(32);
    // Both indexes start off zero, so that an ignored call can be told from one that resets them.
    buf.SetIndex(4, 10);
    if (c.op == 0)
        buf.SetReaderIndex(c.reader);
    else if (c.op == 1)
        buf.SetWriterIndex(c.writer);
    else
        buf.SetIndex(c.reader, c.writer);
    EXPECT_EQ(buf.GetReaderIndex(), c.expectReader);
    EXPECT_EQ(buf.GetWriterIndex(), c.expectWriter);
}

// Arguments that the chosen operation does not use are 0. The bounds themselves are allowed: the
// reader may reach the writer at 10, and the writer the capacity at 32.
INSTANTIATE_TEST_SUITE_P(Table, CByteBufIndexes,
                         ::testing::Values(IndexCase{"ReaderToWriter", 10, 0, 0, 10, 10},
                                           IndexCase{"ReaderPastWriter", 11, 0, 0, 4, 10},
                                           IndexCase{"ReaderNegative", -1, 0, 0, 4, 10},
                                           IndexCase{"WriterToCapacity", 0, 32, 1, 4, 32},
                                           IndexCase{"WriterPastCapacity", 0, 33, 1, 4, 10},
                                           IndexCase{"WriterBelowReader", 0, 3, 1, 4, 10},
                                           IndexCase{"BothReversed", 5, 3, 2, 4, 10},
                                           IndexCase{"BothEmpty", 0, 0, 2, 0, 0},
                                           IndexCase{"BothNegative", -1, 3, 2, 4, 10},
                                           IndexCase{"BothPastCapacity", 0, 33, 2, 4, 10},
                                           IndexCase{"BothValid", 7, 32, 2, 7, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CByteBuf, WritesAreLittleEndianAndReadBack) {
    // Four bytes are too few for the 24 written, so the order of the bytes is checked across a
    // growth as well.
    CByteBuf buf(4);
    buf.WriteByte(0x81);
    buf.WriteShort(-2);
    buf.WriteUnsignedShort(0xBEEF);
    // Only the low three bytes are kept: 0x12345678 is stored as 78 56 34 and read back as
    // 0x345678.
    buf.WriteUnsignedMedium(0x12345678);
    buf.WriteInt(-5);
    buf.WriteUnsignedInt(0xDEADBEEFu);
    buf.WriteInt64(INT64_C(0x0102030405060708));
    const std::vector<unsigned char> expected = {0x81, 0xFE, 0xFF, 0xEF, 0xBE, 0x78, 0x56, 0x34,
                                                 0xFB, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE,
                                                 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(Readable(buf), expected);

    // The bytes carry no mark of their type, so the reads must repeat the order and widths of the
    // writes.
    EXPECT_EQ(buf.ReadByte(), 0x81);
    EXPECT_EQ(buf.ReadShort(), -2);
    EXPECT_EQ(buf.ReadUnsignedShort(), 0xBEEF);
    EXPECT_EQ(buf.ReadUnsignedMedium(), 0x345678);
    EXPECT_EQ(buf.ReadInt(), -5);
    EXPECT_EQ(buf.ReadUnsignedInt(), 0xDEADBEEFu);
    EXPECT_EQ(buf.ReadInt64(), INT64_C(0x0102030405060708));
    EXPECT_EQ(buf.IsReadable(), 0);
}

TEST(CByteBuf, SignedAndUnsignedNamesShareTheBits) {
    CByteBuf buf(32);
    buf.SetShort(0, -2);
    EXPECT_EQ(buf.GetUnsignedShort(0), 65534);
    EXPECT_EQ(buf.GetShort(0), -2);
    buf.SetUnsignedInt(4, 0xFFFFFFFFu);
    EXPECT_EQ(buf.GetInt(4), -1);
    buf.SetInt64(8, -1);
    EXPECT_EQ(buf.GetUnsignedInt(8), 0xFFFFFFFFu);
    EXPECT_EQ(buf.GetInt64(8), -1);
    buf.SetByte(20, 1);
    buf.SetByte(21, 2);
    buf.SetByte(22, 3);
    EXPECT_EQ(buf.GetUnsignedMedium(20), 0x030201);
    // All three bytes become 0xFF, and reading them gives 0xFFFFFF and not -1, as the unsigned
    // read does not extend the sign.
    buf.SetUnsignedMedium(24, -1);
    EXPECT_EQ(buf.GetUnsignedMedium(24), 0xFFFFFF);
    EXPECT_EQ(buf.GetReaderIndex(), 0);
    EXPECT_EQ(buf.GetWriterIndex(), 0);
}

TEST(CByteBuf, ByteRunsMoveTheRightIndexes) {
    CByteBuf buf(8);
    const char text[] = "abcdefghij";
    ASSERT_EQ(buf.WriteBytes(text, 10), 1);
    EXPECT_EQ(buf.GetCapacity(), 64);
    char out[4] = {};
    // Skipping two and reading three leaves the reader at 5 and yields "cde".
    buf.SkipBytes(2);
    buf.ReadBytes(out, 3);
    EXPECT_EQ(std::string(out, 3), "cde");
    EXPECT_EQ(buf.GetReaderIndex(), 5);
    buf.SetBytes(0, "XY", 2);
    // Reads from position 0 although the reader stands at 5, and so sees the two bytes just
    // replaced.
    buf.GetBytes(0, out, 4);
    EXPECT_EQ(std::string(out, 4), "XYcd");
    // A null source is accepted with a length of zero and moves nothing.
    EXPECT_EQ(buf.WriteBytes(nullptr, 0), 1);
    EXPECT_EQ(buf.GetWriterIndex(), 10);
}

TEST(CByteBuf, CheckedReadsRefuseShortInputAndKeepTheReaderIndex) {
    unsigned char raw[5] = {1, 2, 3, 4, 5};
    CByteBuf buf(raw, 5);
    buf.SetIndex(0, 5);
    int medium = 0;
    unsigned short u16 = 0;
    ASSERT_EQ(buf.TryReadUnsignedShort(u16), 1);
    EXPECT_EQ(u16, 0x0201);
    ASSERT_EQ(buf.TryReadUnsignedMedium(medium), 1);
    EXPECT_EQ(medium, 0x050403);
    // The two reads above took all five bytes. The failed read must also leave its output alone,
    // which the odd starting value makes visible.
    unsigned char b = 0xEE;
    EXPECT_EQ(buf.TryReadByte(b), 0);
    EXPECT_EQ(b, 0xEE);

    // Leaves three bytes, one too few for the four-byte reads and the runs of four.
    buf.SetReaderIndex(2);
    int i32 = 7;
    unsigned int u32 = 7;
    short s16 = 7;
    std::int64_t i64 = 7;
    unsigned char run[4] = {};
    EXPECT_EQ(buf.TryReadInt(i32), 0);
    EXPECT_EQ(buf.TryReadUnsignedInt(u32), 0);
    EXPECT_EQ(buf.TryReadInt64(i64), 0);
    EXPECT_EQ(buf.TryReadBytes(run, 4), 0);
    EXPECT_EQ(buf.TryReadBytes(run, -1), 0);
    EXPECT_EQ(buf.TrySkipBytes(4), 0);
    EXPECT_EQ(buf.GetReaderIndex(), 2);
    // Four outputs still at 7 add up to 28, so none of the refused reads stored anything.
    EXPECT_EQ(i32 + static_cast<int>(u32) + s16 + i64, 28);
    EXPECT_EQ(buf.TryReadShort(s16), 1);
    EXPECT_EQ(buf.TrySkipBytes(1), 1);
    EXPECT_EQ(buf.IsReadable(), 0);
}

TEST(CByteBuf, ProtectedChecksFollowTheirRanges) {
    ProbeBuf buf(10);
    buf.SetIndex(2, 6);
    // Index checks run against the capacity of 10 and not the writer index: 9 passes with the
    // writer at 6. With a length, 4 + 6 may just reach the end.
    EXPECT_EQ(buf.CheckIndex(0), 1);
    EXPECT_EQ(buf.CheckIndex(9), 1);
    EXPECT_EQ(buf.CheckIndex(10), 0);
    EXPECT_EQ(buf.CheckIndex(-1), 0);
    EXPECT_EQ(buf.CheckIndex(4, 6), 1);
    EXPECT_EQ(buf.CheckIndex(4, 7), 0);
    EXPECT_EQ(buf.CheckIndex(0, -1), 0);
    // Readable bytes lie between the two indexes, here 6 - 2 = 4.
    EXPECT_EQ(buf.CheckReadableBytes(4), 1);
    EXPECT_EQ(buf.CheckReadableBytes(5), 0);
    EXPECT_EQ(buf.CheckReadableBytes(-1), 0);
}

TEST(CByteBuf, SliceSharesBytesAndCopyOwnsThem) {
    CByteBuf message(30);
    for (int i = 0; i < 30; ++i)
        message.WriteByte(static_cast<unsigned char>(i));

    // The caller owns the returned object but not the bytes in it, so the slice must not be used
    // after `message` is gone. Its ceiling equals its length, which keeps it from growing out of
    // the shared array.
    std::unique_ptr<CByteBuf> slice(message.Slice(20, 5));
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(slice->ReadableBytes(), 5);
    EXPECT_EQ(slice->GetCapacity(), 5);
    EXPECT_EQ(slice->GetMaxCapacity(), 5);
    EXPECT_EQ(slice->IsOwned(), 0);
    EXPECT_EQ(slice->GetByte(0), 20);
    slice->SetByte(0, 0xAA);
    EXPECT_EQ(message.GetByte(20), 0xAA);

    // Taken after the write through the slice, so it holds the 0xAA at position 20; later changes
    // no longer pass between the two.
    std::unique_ptr<CByteBuf> copy(message.Copy(18, 4));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->IsOwned(), 1);
    EXPECT_EQ(copy->GetWriterIndex(), 4);
    EXPECT_EQ(copy->GetMaxCapacity(), 4);
    EXPECT_EQ(Readable(*copy), (std::vector<unsigned char>{18, 19, 0xAA, 21}));
    copy->SetByte(0, 0);
    EXPECT_EQ(message.GetByte(18), 18);

    // A copy of no bytes is a valid, empty buffer that owns its array; null is kept for ranges
    // outside the source.
    std::unique_ptr<CByteBuf> empty(message.Copy(0, 0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetCapacity(), 0);
    EXPECT_EQ(empty->ReadableBytes(), 0);
    EXPECT_EQ(empty->IsOwned(), 1);
}

TEST(CByteBuf, SliceAndCopyOutsideTheArrayGiveNull) {
    CByteBuf message(30);
    // 26 + 5 is 31, one past the 30 bytes. The range is measured against the capacity, as nothing
    // has been written yet.
    EXPECT_EQ(message.Slice(26, 5), nullptr);
    EXPECT_EQ(message.Slice(-1, 2), nullptr);
    EXPECT_EQ(message.Copy(0, 31), nullptr);
    EXPECT_EQ(message.Copy(3, -1), nullptr);
}

TEST(CByteBuf, CopyOfAnOwningBufferSharesWithoutOwning) {
    // Created on the heap so that it can be deleted while the copy is still in use.
    auto* source = new CByteBuf(16);
    source->WriteInt(42);
    CByteBuf copy(*source);
    EXPECT_EQ(copy.IsOwned(), 0);
    EXPECT_EQ(copy.GetBuffer(), source->GetBuffer());
    EXPECT_EQ(copy.GetWriterIndex(), 4);
    // The array is shared but the indexes are not: reading from the copy leaves the source's
    // reader at 0.
    EXPECT_EQ(copy.ReadInt(), 42);
    EXPECT_EQ(source->GetReaderIndex(), 0);
    copy.SetByte(0, 7);
    EXPECT_EQ(source->GetByte(0), 7);

    // Growing the copy gives it an array of its own and leaves the source's alone.
    std::vector<unsigned char> more(40, 1);
    // 4 bytes written and 40 more exceed the shared 16, which forces the copy to move to its own
    // array.
    ASSERT_EQ(copy.WriteBytes(more.data(), 40), 1);
    EXPECT_EQ(copy.IsOwned(), 1);
    EXPECT_NE(copy.GetBuffer(), source->GetBuffer());
    EXPECT_EQ(source->GetCapacity(), 16);
    EXPECT_EQ(source->GetByte(0), 7);
    delete source; // a second free of the shared array would stop the sanitizer build here
    // The 7 written before the growth was carried over and outlives the source.
    EXPECT_EQ(copy.GetByte(0), 7);
}

TEST(CByteBuf, AssignmentReleasesOwnArrayAndShares) {
    CByteBuf source(8);
    source.WriteShort(0x1234);
    CByteBuf target(64);
    // The 64-byte array that `target` held has to be freed here, because nothing points to it
    // afterwards.
    target = source;
    EXPECT_EQ(target.IsOwned(), 0);
    EXPECT_EQ(target.GetBuffer(), source.GetBuffer());
    EXPECT_EQ(target.ReadUnsignedShort(), 0x1234);
    CByteBuf& same = target;
    // Assigning a buffer to itself must not release or lose the array it shares.
    target = same;
    EXPECT_EQ(target.GetBuffer(), source.GetBuffer());
}

TEST(CByteBuf, DerivedClassesAreDeletedThroughTheBase) {
    struct Message : CByteBuf {
        explicit Message(int* destroyed) : CByteBuf(32), destroyed(destroyed) {}
        // The override compiles only if the base destructor is virtual; the counter shows that
        // deleting through the base pointer runs this one exactly once.
        ~Message() override { ++*destroyed; }
        int* destroyed;
    };
    int destroyed = 0;
    CByteBuf* base = new Message(&destroyed);
    delete base;
    EXPECT_EQ(destroyed, 1);
}

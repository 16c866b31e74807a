/*
 * Checks CCRC::GetCRC1021H, a CRC over polynomial 0x1021 that takes its start value as an
 * argument. A table of known results pins the algorithm, and separate tests cover unusable input,
 * chained calls and a frame carrying its own CRC. The last test compares it with a bit-at a-time
 * loop written here.
 */
#include "foundation/utility/CCRC.h"

#include <gtest/gtest.h>

#include <string>

using QEL::Util::CCRC;

namespace {

struct CrcCase {
    const char* name;
    std::string text;
    unsigned short initial;
    unsigned short expected;
};

// googletest finds this by argument-dependent lookup, so it must stay in CrcCase's namespace; a
// failure then shows the case's name.
void PrintTo(const CrcCase& c, std::ostream* os) {
    *os << c.name;
}

class CCRCVectors : public ::testing::TestWithParam<CrcCase> {};

} // namespace

TEST_P(CCRCVectors, MatchesPublishedValues) {
    const CrcCase& c = GetParam();
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.text.data());
    EXPECT_EQ(CCRC::GetCRC1021H(bytes, static_cast<int>(c.text.size()), c.initial), c.expected);
}

// The one-byte texts are built by count because a literal "\0" converts to an empty string. For
// ByteOne, 0x0100 shifts seven times to 0x8000, and the eighth shift drops the top bit and leaves
// 0x1021.
INSTANTIATE_TEST_SUITE_P(Table, CCRCVectors,
                         ::testing::Values(CrcCase{"Xmodem", "123456789", 0x0000, 0x31C3},
                                           CrcCase{"InitFFFF", "123456789", 0xFFFF, 0x29B1},
                                           CrcCase{"SingleA", "A", 0x0000, 0x58E5},
                                           CrcCase{"EmptyKeepsInitial", "", 0x1D0F, 0x1D0F},
                                           CrcCase{"ZeroByte", std::string(1, '\0'), 0x0000, 0x0000},
                                           CrcCase{"ByteOne", std::string(1, '\1'), 0x0000, 0x1021}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CCRC, NegativeLengthOrNoDataGivesTheInitialValue) {
    const unsigned char bytes[] = {1, 2, 3};
    EXPECT_EQ(CCRC::GetCRC1021H(bytes, -5, 0xABCD), 0xABCD);
    EXPECT_EQ(CCRC::GetCRC1021H(nullptr, 3, 0x1234), 0x1234);
}

TEST(CCRC, RunsInPiecesChainThroughTheInitialValue) {
    const std::string text = "123456789";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    unsigned short head = CCRC::GetCRC1021H(bytes, 4, 0);
    EXPECT_EQ(CCRC::GetCRC1021H(bytes + 4, 5, head), 0x31C3);
}

TEST(CCRC, AppendedCrcBigEndianChecksToZero) {
    // The XMODEM property receivers rely on: data followed by its CRC gives 0.
    unsigned char frame[] = {0xA5, 0x5A, 0x01, 0x04, 0x00, 0x02, 0x10, 0x20, 0x30, 0x40, 0, 0};
    unsigned short crc = CCRC::GetCRC1021H(frame, 10, 0);
    // High byte first: it cancels the register's top byte, then the low byte cancels the rest. A
    // CRC of 0x31C3 becomes 0xC300 after 0x31, then 0 after 0xC3.
    frame[10] = static_cast<unsigned char>(crc >> 8);
    frame[11] = static_cast<unsigned char>(crc & 0xFF);
    EXPECT_EQ(CCRC::GetCRC1021H(frame, 12, 0), 0);
}

TEST(CCRC, EveryLengthAndStartValueMatchesTheBitwiseDefinition) {
    // The eight-byte steps and the byte tail must give what one bit at a time gives.
    auto bitwise = [](const unsigned char* data, int length, unsigned short r) {
        for (int i = 0; i < length; ++i) {
            r = static_cast<unsigned short>(r ^ (data[i] << 8));
            for (int bit = 0; bit < 8; ++bit)
                r = static_cast<unsigned short>((r & 0x8000) != 0 ? (r << 1) ^ 0x1021 : r << 1);
        }
        return r;
    };
    unsigned char data[600];
    // The i >> 3 term keeps the data from repeating every 256 bytes: byte 0 is 0, byte 256 is 32.
    for (int i = 0; i < 600; ++i)
        data[i] = static_cast<unsigned char>(i * 131 + (i >> 3));
    for (unsigned short initial : {0x0000, 0xFFFF, 0x1D0F}) {
        for (int length = 0; length <= 600; ++length)
            ASSERT_EQ(CCRC::GetCRC1021H(data, length, initial), bitwise(data, length, initial))
                << "length " << length << " initial " << initial;
    }
}

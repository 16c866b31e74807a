/*
 * Checks the conversion of raw samples to unsigned 16-bit values, through the public calls and on
 * the companding curve itself. The result depends on two process-wide settings, the ProductWork
 * switch and the zoom of the channel's group. Tests that convert therefore set up a program folder
 * of their own first, and the one test that changes zooms puts them back.
 */
#include "signalprep/SignalPrep.h"
#include "signalprep/internal/CCompander.h"
#include "signalprep/tests/CProgramFolderFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace QEL::SignalPrep::Test {
namespace {

constexpr int kEegC3 = 770;
constexpr int kEog1 = 2306;
constexpr int kEog2 = 2562;
constexpr int kEcg = 4370;
constexpr int kEmg = 3083;
// Listed in no zoom group, so it stands for the channels of group Other.
constexpr int kSensor = 12;

unsigned short ConvertOne(int code, int sample) {
    unsigned short out = 0;
    EXPECT_TRUE(DataPrep_IntConvertUnShort(code, &sample, &out, 1));
    return out;
}

struct ConvertCase {
    std::string name;
    ProductWork productWork;
    int code;
    int sample;
    unsigned short stored;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConvertCase; failures then show the name instead of raw bytes.
void PrintTo(const ConvertCase& c, std::ostream* os) {
    *os << c.name;
}

class ConversionByGroup : public testing::TestWithParam<ConvertCase> {
protected:
    // Made anew for each case; its destructor resets the program folder, so no case inherits the
    // switch of the one before.
    CProgramFolderFixture m_folder;
};

TEST_P(ConversionByGroup, StoresTheExpectedValue) {
    const ConvertCase& c = GetParam();
    m_folder.Use(c.productWork);
    EXPECT_EQ(ConvertOne(c.code, c.sample), c.stored);
}

// Stored values lie around 32768. The companded ones match the curve applied twice, with a hold to
// 16 bits in between: 6000 becomes 5000, then 4500, and 32768 + 4500 = 37268; 8388607 is held at
// 32767, becomes 7519 and ends at 40287. With the switch on, 6000 is just added, giving 38768. For
// ECG the zoom of 8 comes first: -800 / 8 = -100 gives 32668, -7 / 8 truncates to 0, and 320000 /
// 8 = 40000 passes the top and saturates.
INSTANTIATE_TEST_SUITE_P(
    Groups, ConversionByGroup,
    testing::Values(ConvertCase{"EegCompanded6000", ProductWork::NoFile, kEegC3, 6000, 37268},
                    ConvertCase{"EegCompanded12000", ProductWork::Off, kEegC3, 12000, 38168},
                    ConvertCase{"EegCompandedStepAt12001", ProductWork::Off, kEegC3, 12001, 38268},
                    ConvertCase{"EegCompandedTopOf16Bit", ProductWork::Off, kEegC3, 32767, 38527},
                    ConvertCase{"EegCompandedTopOf24Bit", ProductWork::Off, kEegC3, 8388607, 40287},
                    ConvertCase{"EegCompandedNegative", ProductWork::Off, kEegC3, -32768, 27009},
                    ConvertCase{"EegCompandedMostNegativeInt", ProductWork::Off, kEegC3, INT32_MIN, 25249},
                    ConvertCase{"EogCompanded", ProductWork::Off, kEog2, 6000, 37268},
                    ConvertCase{"EegPlainWithProductWork", ProductWork::On, kEegC3, 6000, 38768},
                    ConvertCase{"EogPlainWithProductWork", ProductWork::On, kEog1, -6000, 26768},
                    ConvertCase{"EmgNeverCompanded", ProductWork::Off, kEmg, 6000, 38768},
                    ConvertCase{"EcgDividedBy8Saturates", ProductWork::Off, kEcg, 320000, 65535},
                    ConvertCase{"EcgSmallNegativeTruncatesToZero", ProductWork::Off, kEcg, -7, 32768},
                    ConvertCase{"EcgDividedBy8", ProductWork::Off, kEcg, -800, 32668},
                    ConvertCase{"OtherSaturatesHigh", ProductWork::Off, kSensor, 100000, 65535},
                    ConvertCase{"OtherSaturatesLow", ProductWork::Off, kSensor, -100000, 0},
                    ConvertCase{"OtherPlain", ProductWork::On, kSensor, 1234, 34002}),
    [](const testing::TestParamInfo<ConvertCase>& info) { return info.param.name; });

TEST(CompandingCurve, FollowsItsSegmentsAndKeepsTheSign) {
    // The points sit on the knees and just past them. 4001 still gives 4000 because its half step
    // is truncated; 32767 gives 7500 + 4767 * 0.004 = 7519.
    const struct {
        int x;
        int y;
    } points[] = {{0, 0},        {4000, 4000},  {4001, 4000},   {6000, 5000},
                  {8000, 6000},  {12000, 6800}, {12001, 7000},  {18000, 7300},
                  {28000, 7500}, {32767, 7519}, {-6000, -5000}, {-28000, -7500}};
    for (const auto& p : points) {
        EXPECT_EQ(CCompander::Apply(p.x), p.y) << "x = " << p.x;
    }
    // Monotone apart from the one step up at 12001.
    for (int x = 1; x <= 40000; ++x) {
        // An assertion rather than an expectation, so a broken segment is reported once and not
        // for thousands of samples.
        ASSERT_GE(CCompander::Apply(x), CCompander::Apply(x - 1)) << "x = " << x;
    }
}

TEST(Conversion, WritesNothingForEmptyOrNegativeCounts) {
    CProgramFolderFixture folder;
    folder.Use(ProductWork::Off);
    const int in[2] = {5, 6};
    // The preset 7 shows whether anything was written, as the calls return true either way.
    unsigned short out[2] = {7, 7};
    EXPECT_TRUE(DataPrep_IntConvertUnShort(kEegC3, in, out, 0));
    EXPECT_TRUE(DataPrep_IntConvertUnShort(kEegC3, in, out, -3));
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 7);
}

TEST(Conversion, ConvertsWholeBlocksAndKeepsCompandedChannelsInTheirRange) {
    CProgramFolderFixture folder;
    folder.Use(ProductWork::Off);
    std::vector<int> in;
    // The ends lie beyond the 24-bit range, so the hold is exercised on both sides.
    for (int x = -9000000; x <= 9000000; x += 997) {
        in.push_back(x);
    }
    std::vector<unsigned short> out(in.size());
    ASSERT_TRUE(DataPrep_IntConvertUnShort(kEog1, in.data(), out.data(), static_cast<int>(in.size())));
    for (unsigned short v : out) {
        // 32768 - 7519 and 32768 + 7519, the same extremes that the single cases expect.
        ASSERT_GE(v, 25249);
        ASSERT_LE(v, 40287);
    }
}

TEST(ProductWorkSwitch, IsReadOnceUntilTheProgramFolderIsSetAgain) {
    CProgramFolderFixture folder;
    folder.Use(ProductWork::On);
    EXPECT_EQ(ConvertOne(kEegC3, 6000), 38768);
    folder.Write(ProductWork::Off); // a running program does not see this
    EXPECT_EQ(ConvertOne(kEegC3, 6000), 38768);
    // Writes the same file content as before, but also sets the folder, and that is what makes the
    // switch be read again.
    folder.Use(ProductWork::Off);
    EXPECT_EQ(ConvertOne(kEegC3, 6000), 37268);
}

// SetZoomVal returns the group number and GetZoomVal the divisor. The codes expected in group 0
// include direct neighbours of listed ones, 771 and 2305, so a match by range instead of by exact
// code would fail.
TEST(ZoomTable, GroupsEveryListedCodeAndNothingElse) {
    const struct {
        int code;
        int group;
    } codes[] = {{770, 1},  {1025, 1}, {1282, 1}, {1537, 1}, {1794, 1}, {2049, 1}, {6402, 1}, {6913, 1},
                 {4370, 2}, {4882, 2}, {5650, 2}, {2306, 3}, {2562, 3}, {3083, 4}, {5912, 4}, {3342, 5},
                 {3856, 5}, {0, 0},    {12, 0},   {771, 0},  {2305, 0}, {-1, 0}};
    for (const auto& c : codes) {
        // Setting the current zoom again reveals the group without changing anything.
        EXPECT_EQ(DataPrep_Convert_SetZoomVal(c.code, DataPrep_Convert_GetZoomVal(c.code)), c.group)
            << "code " << c.code;
    }
    EXPECT_EQ(DataPrep_Convert_GetZoomVal(kEcg), 8);
    EXPECT_EQ(DataPrep_Convert_GetZoomVal(kEegC3), 1);
}

TEST(ZoomTable, NeverStoresAZoomBelowOneAndConvertsWithTheStoredZoom) {
    CProgramFolderFixture folder;
    folder.Use(ProductWork::Off);
    EXPECT_EQ(DataPrep_Convert_SetZoomVal(kEcg, 0), 2);
    // 4882 is another ECG code: the zoom set through kEcg holds for the whole group, and the 0 was
    // stored as 1.
    EXPECT_EQ(DataPrep_Convert_GetZoomVal(4882), 1);
    EXPECT_EQ(ConvertOne(kEcg, 800), 33568);
    EXPECT_EQ(DataPrep_Convert_SetZoomVal(kSensor, 4), 0);
    // 400 / 4 = 100, and 32768 + 100 = 32868.
    EXPECT_EQ(ConvertOne(kSensor, 400), 32868);
    // Zooms are process-wide and the folder fixture does not reset them; without these two calls
    // later ECG cases in the same process would divide by 1 instead of 8.
    DataPrep_Convert_SetZoomVal(kSensor, 1);
    DataPrep_Convert_SetZoomVal(kEcg, 8);
}

} // namespace
} // namespace QEL::SignalPrep::Test

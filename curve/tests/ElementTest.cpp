/*
 * Checks the small data types of the curve code: points, events, labels, stages and the attribute
 * table. Two parameterised suites run boundary values through point packing and type-code lookup,
 * and single tests cover copying, constructor defaults and ordering. Each test builds its own
 * objects, so none depends on another or on a window.
 */
#include "curve/CKXElementAttrs.h"
#include "curve/CKXEvent.h"
#include "curve/CKXLabel.h"
#include "curve/CKXPoint.h"
#include "curve/CKXStage.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Curve::Element;

// The two values differ only where 24 bits cannot hold the input: 8388608 is 0x800000, whose top
// bit is the sign, so it reads back as -8388608. A flag of 0xFF likewise reads back as -1.
struct PointCase {
    const char* name;
    int value;
    int flag;
    int expectedValue;
    int expectedContinuous;
};

class PointPacking : public testing::TestWithParam<PointCase> {};

TEST_P(PointPacking, ReadsBackTheLow24BitsSignExtendedAndTheFlag) {
    const auto& c = GetParam();
    const CKXPoint p(123, c.value, c.flag);
    EXPECT_EQ(p.GetHAxisValue(), 123);
    EXPECT_EQ(p.GetVAxisValue(), c.expectedValue);
    EXPECT_EQ(p.IsContinuous(), c.expectedContinuous);
}

INSTANTIATE_TEST_SUITE_P(Values, PointPacking,
                         testing::Values(PointCase{"MinusOne", -1, 1, -1, 1}, PointCase{"Zero", 0, 0, 0, 0},
                                         PointCase{"Max", 8388607, 1, 8388607, 1},
                                         PointCase{"Min", -8388608, 0, -8388608, 0},
                                         PointCase{"WrapsAboveMax", 8388608, 1, -8388608, 1},
                                         PointCase{"FlagIsSignedByte", 5, 0xFF, 5, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Point, SetVAxisValueKeepsTheFlag) {
    // A negative value has its upper bits set too, so storing -20 without masking would overwrite
    // the flag.
    CKXPoint p(0, 10, 1);
    p.SetVAxisValue(-20);
    EXPECT_EQ(p.GetVAxisValue(), -20);
    EXPECT_EQ(p.IsContinuous(), 1);
}

struct AttrCase {
    unsigned type;
    bool resolvesToDefault;
};

class AttrLookup : public testing::TestWithParam<AttrCase> {};

TEST_P(AttrLookup, ResolvesCategoryAndItemOrTheDefaultRecord) {
    CKXElementAttrs attrs;
    // Find must not hand out the default record: its name would become "set" and the check for
    // "default" would fail.
    if (auto* record = attrs.Find(GetParam().type))
        record->name = "set";
    const auto& record = attrs.Get(GetParam().type);
    EXPECT_EQ(record.name, GetParam().resolvesToDefault ? "default" : "set");
}

// The second byte is the category and the low byte the item: 0x1100 is category 17, past the last
// one, 0x0100 has item 0 and 0x0005 category 0, so they fall back. 0x10101 finds a record despite
// a bit above the low 16.
INSTANTIATE_TEST_SUITE_P(Codes, AttrLookup,
                         testing::Values(AttrCase{0x0000, true}, AttrCase{0x1100, true},
                                         AttrCase{0x0100, true}, AttrCase{0x0005, true},
                                         AttrCase{0x1005, false}, AttrCase{0x0301, false},
                                         AttrCase{0x10101, false}));

TEST(ElementAttrs, LastCategoryIsItsOwnRecordAndCopiesAreDeep) {
    CKXElementAttrs attrs;
    attrs.Find(0x1005)->name = "sixteen-five";
    attrs.Find(0x1005)->color = 0x123456;
    CKXElementAttrs copy;
    copy = attrs;
    attrs.Find(0x1005)->name = "changed";
    EXPECT_EQ(copy.Get(0x1005).name, "sixteen-five");
    EXPECT_EQ(copy.Get(0x1005).color, 0x123456u);
    // Category 15 still has an empty name, so writing to category 16 did not spill into its
    // neighbour.
    EXPECT_EQ(copy.Get(0x0F05).name, "");
}

TEST(Event, ConstructorsSetVisibilityAsTheCurvesExpect) {
    const CKXEvent added(2, 0x0301, 7, 100, 350);
    EXPECT_TRUE(added.IsVisible());
    EXPECT_FALSE(added.IsSelected());
    EXPECT_EQ(added.GetGroup(), 2u);
    EXPECT_EQ(added.GetSpan(), 250);
    const CKXEvent bare(10, 20);
    EXPECT_FALSE(bare.IsVisible());
    EXPECT_EQ(bare.GetGroup(), 0u);
    EXPECT_EQ(bare.GetType(), 0u);
}

TEST(Label, ComparesByTimeAndStartsVisible) {
    const CKXLabel a(10, 0x901, 1);
    const CKXLabel b(20, 0x901, 2);
    EXPECT_TRUE(CKXLabel::CompareByTime(a, b));
    EXPECT_FALSE(CKXLabel::CompareByTime(b, a));
    EXPECT_TRUE(a.IsVisible());
    EXPECT_EQ(CKXStage(5, -1).GetStage(), -1);
}

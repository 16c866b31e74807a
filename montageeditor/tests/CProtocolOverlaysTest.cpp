/*
 * Checks the overlay rules as plain calculation, without an editor: where a rule places its
 * picture in a frame of a given size, and which flags make it visible. Rules are fetched from the
 * shared table by control id and passed to Place or IsShown together with the frame or the flags.
 */
#include "montageeditor/CProtocolOverlays.h"

#include <gtest/gtest.h>

namespace QEL::VY7::Montage::Test {

namespace {

// Throwing on an unknown id makes the test fail at once, since there is no rule to return a
// reference to.
const OverlayRule& Rule(int controlId) {
    for (const OverlayRule& rule : CProtocolOverlays::GetRules()) {
        if (rule.controlId == controlId)
            return rule;
    }
    throw std::out_of_range("no overlay");
}

// The order matters with integers: 785 * 297 / 1270 gives 183, while 297 / 1270 alone would
// already be 0. The frame corner is added after truncation.
TEST(ProtocolOverlays, PlacesByMultiplyingFirstAndTruncatingFromTheFrameCorner) {
    // 785 * 297 / 1270 = 183.58, 483 * 177 / 840 = 101.77, 785 * 158 / 1270 = 97.66, 483 * 163 / 840 = 93.72
    const OverlayRect unit = CProtocolOverlays::Place(Rule(17010), 175, 73, 785, 483);
    EXPECT_EQ(unit.x, 175 + 183);
    EXPECT_EQ(unit.y, 73 + 101);
    EXPECT_EQ(unit.width, 97);
    EXPECT_EQ(unit.height, 93);
    const OverlayRect body = CProtocolOverlays::Place(Rule(17009), 0, 0, 1270, 840);
    EXPECT_EQ(body.width, 1270);
    EXPECT_EQ(body.height, 840);
}

TEST(ProtocolOverlays, ShowsByItsFlagsOrAlways) {
    CProtocolOverlays::Flags flags{};
    EXPECT_TRUE(CProtocolOverlays::IsShown(Rule(17009), flags));
    EXPECT_TRUE(CProtocolOverlays::IsShown(Rule(17010), flags));
    EXPECT_FALSE(CProtocolOverlays::IsShown(Rule(17020), flags));
    flags[4] = 1;
    EXPECT_TRUE(CProtocolOverlays::IsShown(Rule(17020), flags));
    EXPECT_TRUE(CProtocolOverlays::IsShown(Rule(17015), flags));
    EXPECT_FALSE(CProtocolOverlays::IsShown(Rule(17014), flags));
    // The flags are cleared before each new one is set, so every result belongs to a single flag.
    flags = {};
    flags[6] = 1;
    EXPECT_TRUE(CProtocolOverlays::IsShown(Rule(17023), flags));
    EXPECT_TRUE(CProtocolOverlays::IsShown(Rule(17017), flags));
    flags = {};
    flags[14] = 1;
    EXPECT_TRUE(CProtocolOverlays::IsShown(Rule(17031), flags));
    int shown = 0;
    for (const OverlayRule& rule : CProtocolOverlays::GetRules())
        shown += CProtocolOverlays::IsShown(rule, flags) ? 1 : 0;
    // The three are 17009 and 17010, which were visible with no flag set, and 17031 for flag 14.
    EXPECT_EQ(shown, 3);
}

} // namespace

} // namespace QEL::VY7::Montage::Test

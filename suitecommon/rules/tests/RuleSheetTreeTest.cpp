/*
 * Pins down which rule pages each recorder model gets and how the category tree around them is
 * built. One test compares the flat page list of four models in order; the other looks at the tree
 * of a single model for titles and icons, then goes through the four lists again for pages that
 * must not turn up.
 */
#include "suitecommon/rules/CRuleSheetTree.h"

#include "foundation/devicemodels/DeviceModels.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Common::Rules;

TEST(RuleSheetTree, EachModelGetsThePagesOfItsTree) {
    using P = RulePage;
    const struct {
        unsigned model;
        std::vector<RulePage> pages;
    } cases[] = {
        {kDeviceJ8, {P::SleepStage, P::Respiration, P::SpO2, P::Snore, P::BadData, P::TechnicianNotes}},
        {kDeviceJ8Plus,
         {P::SleepStage, P::Respiration, P::SpO2, P::Snore, P::Ecg, P::BadData, P::TechnicianNotes}},
        {kDeviceJ8Elite,
         {P::SleepStage, P::Arousal, P::EyeMovement, P::Respiration, P::SpO2, P::Snore, P::LegMovement,
          P::Ecg, P::BadData, P::TechnicianNotes}},
        {kDeviceJ8Pro,
         {P::SleepStage, P::Arousal, P::EyeMovement, P::Respiration, P::SpO2, P::Snore, P::LegMovement,
          P::Ecg, P::BadData, P::TechnicianNotes}},
    };
    // Whole vectors are compared, so a page in the wrong place fails just like a missing one. The
    // model is printed in hex on failure.
    for (const auto& c : cases)
        EXPECT_EQ(CRuleSheetTree::Pages(c.model), c.pages) << std::hex << c.model;
}

TEST(RuleSheetTree, CategoriesCarryTheirTitlesAndIconsAndTheHiddenPagesStayOut) {
    const auto tree = CRuleSheetTree::Build(kDeviceJ8Pro);
    ASSERT_EQ(tree.size(), 6u);
    EXPECT_EQ(tree[0].titleKey, "ANALYSIS_Ribbon_Category2_SleepAnalysis");
    EXPECT_EQ(tree[2].titleKey, "ANALYSIS_Ribbon_Category2_PLM");
    EXPECT_EQ(tree[4].titleKey, "ANALYSIS_Ribbon_Category2_BadData");
    EXPECT_EQ(tree[4].icon, 7);
    EXPECT_EQ(tree[4].pages.front().icon, 3);
    for (const unsigned model : {kDeviceJ8, kDeviceJ8Plus, kDeviceJ8Elite, kDeviceJ8Pro})
        for (const auto page : CRuleSheetTree::Pages(model))
            EXPECT_TRUE(page != RulePage::Character && page != RulePage::EcgST);
    // Twelve fits the ten pages of the longest list above plus the two that the loop before this
    // line keeps out.
    EXPECT_EQ(CRuleSheetTree::AllPages().size(), 12u);
    EXPECT_STREQ(CRuleSheetTree::TitleKey(RulePage::TechnicianNotes),
                 "ANALYSIS_Dlg_IDD_TECHNICIAN_MARKER_USER_MARKER");
}

/*
 * These tests check the ribbon that StudyRibbon describes for a device model, as plain data and
 * with no window built. A test builds the specification for one model name and looks up panels by
 * number and items by command id, where a null result means that the model lacks them. Check box
 * lists are compared whole, so order and extra entries count as much as missing ones. Caption keys
 * come from the items themselves or from NavigatorCaptionKey, which takes the model name directly.
 */
#include "analysis/app/RibbonLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace QEL::VY7::Analysis::App;

namespace {

// FindItem takes a command id, so a hit in any category or panel counts; tests that care about the
// place use FindPanel.
bool Has(const std::vector<RibbonCategorySpec>& ribbon, UINT id) {
    return FindItem(ribbon, id) != nullptr;
}

// Panel 7 is dereferenced without a null test, so call this for models whose ribbon has that
// panel. Items of other kinds in it are skipped, and the ids keep panel order.
std::vector<UINT> AnalysisBoxes(const std::vector<RibbonCategorySpec>& ribbon) {
    std::vector<UINT> ids;
    for (const RibbonItemSpec& item : FindPanel(ribbon, 7)->items)
        if (item.kind == RibbonItemKind::CheckBox)
            ids.push_back(item.id);
    return ids;
}

} // namespace

TEST(RibbonLayout, EveryModelHasTheFiveCategoriesInOrder) {
    for (const char* model :
         {"J8 Pro", "J8 Elite", "J8 Plus", "J8", "RQ-600A", "RQ-600B", "RQ-1000C", "X9"}) {
        const auto ribbon = StudyRibbon(model);
        // Stops this test before the loop below indexes five entries of a shorter vector. X9, a
        // name outside the known models, must still get the five categories.
        ASSERT_EQ(ribbon.size(), 5u) << model;
        // The tags start at 2, so index 0 holds tag 2 and index 4 holds tag 6.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ribbon[i].tag, i + 2) << model;
    }
}

TEST(RibbonLayout, J8PlusHasSleepWakePanelNoStraightedgeAndTheEcgFamily) {
    const auto ribbon = StudyRibbon("J8 Plus");
    EXPECT_NE(FindPanel(ribbon, 2), nullptr);
    EXPECT_EQ(FindPanel(ribbon, 3), nullptr);
    ASSERT_NE(FindPanel(ribbon, 8), nullptr);
    EXPECT_FALSE(Has(ribbon, ID_TOOL_STRAIGHTEDGE));
    EXPECT_TRUE(Has(ribbon, ID_TOOL_CALLIPERS));
    EXPECT_TRUE(Has(ribbon, ID_TOOL_MAGNIFIER));
    // ID_SELECT_ALL is itself a check box item, so it closes the list in each of these
    // comparisons.
    const std::vector<UINT> expected = {ID_CHECK_BADDATA, ID_CHECK_RESPIRATORY, ID_CHECK_SNORE,
                                        ID_CHECK_SPO2,    ID_CHECK_ECG,         ID_CHECK_HRV,
                                        ID_CHECK_PTT,     ID_CHECK_ST,          ID_SELECT_ALL};
    EXPECT_EQ(AnalysisBoxes(ribbon), expected);
    EXPECT_EQ(FindItem(ribbon, ID_RULES_SLEEP)->captionKey, "ANALYSIS_Ribbon_Category2_SleepWeek");
    EXPECT_EQ(FindItem(ribbon, ID_NAVIGATOR)->captionKey, "ANALYSIS_Ribbon_Category3_SleepWeekBar");
    EXPECT_TRUE(Has(ribbon, ID_PANE_VIDEO));
    EXPECT_TRUE(Has(ribbon, ID_PANE_HRV));
    EXPECT_TRUE(Has(ribbon, ID_SYSTEM_SETTING));
}

TEST(RibbonLayout, Rq600AHasOnlyFourBoxesNoToolsVideoHrvOrParameterPanel) {
    const auto ribbon = StudyRibbon("RQ-600A");
    const std::vector<UINT> expected = {ID_CHECK_BADDATA, ID_CHECK_RESPIRATORY, ID_CHECK_SNORE, ID_CHECK_SPO2,
                                        ID_SELECT_ALL};
    EXPECT_EQ(AnalysisBoxes(ribbon), expected);
    EXPECT_EQ(FindPanel(ribbon, 8), nullptr);
    EXPECT_EQ(FindPanel(ribbon, 19), nullptr);
    EXPECT_FALSE(Has(ribbon, ID_PANE_VIDEO));
    EXPECT_FALSE(Has(ribbon, ID_PANE_HRV));
    EXPECT_FALSE(Has(ribbon, ID_RULES_ECG));
    EXPECT_FALSE(Has(ribbon, ID_RULES_PLM));
}

TEST(RibbonLayout, J8ProHasEveryBoxInPanelOrderAndTheFullRules) {
    const auto ribbon = StudyRibbon("J8 Pro");
    const std::vector<UINT> expected = {
        ID_CHECK_BADDATA, ID_CHECK_SLEEPSTAGE,  ID_CHECK_AROUSAL,     ID_CHECK_PLM,   ID_CHECK_JUDGEK,
        ID_CHECK_SPINDLE, ID_CHECK_EYEMOVEMENT, ID_CHECK_RESPIRATORY, ID_CHECK_SNORE, ID_CHECK_SPO2,
        ID_CHECK_ECG,     ID_CHECK_HRV,         ID_CHECK_PTT,         ID_CHECK_ST,    ID_SELECT_ALL};
    EXPECT_EQ(AnalysisBoxes(ribbon), expected);
    EXPECT_NE(FindPanel(ribbon, 3), nullptr);
    EXPECT_EQ(FindPanel(ribbon, 2), nullptr);
    for (UINT id : {ID_TOOL_STRAIGHTEDGE, ID_TOOL_CALLIPERS, ID_TOOL_MAGNIFIER, ID_RULES_AROUSAL,
                    ID_RULES_PLM, ID_RULES_ECG, ID_PANE_VIDEO, ID_PANE_HRV, ID_SYSTEM_SETTING})
        EXPECT_TRUE(Has(ribbon, id)) << id;
    EXPECT_EQ(FindItem(ribbon, ID_NAVIGATOR)->captionKey, "ANALYSIS_Ribbon_Category3_SleepStageBar");
    EXPECT_EQ(NavigatorCaptionKey("J8 Pro"), "Analysis_Dlg_DOCKPANEL_SleepStageNavigatorBar");
}

TEST(RibbonLayout, J8HasFourBoxesVideoButNoToolsOrHrv) {
    const auto ribbon = StudyRibbon("J8");
    // Four boxes plus the select-all box make five.
    EXPECT_EQ(AnalysisBoxes(ribbon).size(), 5u);
    EXPECT_EQ(FindPanel(ribbon, 8), nullptr);
    EXPECT_TRUE(Has(ribbon, ID_PANE_VIDEO));
    EXPECT_FALSE(Has(ribbon, ID_PANE_HRV));
    EXPECT_FALSE(Has(ribbon, ID_SYSTEM_SETTING));
    EXPECT_EQ(NavigatorCaptionKey("J8"), "Analysis_Dlg_DOCKPANEL_SleepWeekNavigatorBar");
}

TEST(RibbonLayout, EditsSpinAsTheRibbonAsks) {
    const auto ribbon = StudyRibbon("J8 Pro");
    const RibbonItemSpec* epoch = FindItem(ribbon, ID_EPOCH_EDIT);
    EXPECT_EQ(epoch->text, "1");
    EXPECT_EQ(epoch->spinMax, 2880);
    // The spin limits reach one step past the valid values, -1 below hour 0 and 60 above minute
    // 59.
    EXPECT_EQ(FindItem(ribbon, ID_CURRENT_HOUR)->spinMin, -1);
    EXPECT_EQ(FindItem(ribbon, ID_CURRENT_MINUTE)->spinMax, 60);
    EXPECT_EQ(FindItem(ribbon, ID_CURRENT_SECOND)->text, "");
}

// NavigatorCaptionKey gives the stage key for both spellings of the name, while StudyRibbon leaves
// out the stage box and the video pane for the lower-case one. Making the two compare names alike
// would change this result.
TEST(RibbonLayout, LowerCaseJ8ProIsOutsideBothGroupsForTheBuildersOnly) {
    const auto ribbon = StudyRibbon("j8 pro");
    EXPECT_NE(FindPanel(ribbon, 3), nullptr);
    EXPECT_FALSE(Has(ribbon, ID_CHECK_SLEEPSTAGE));
    EXPECT_FALSE(Has(ribbon, ID_PANE_VIDEO));
    EXPECT_EQ(NavigatorCaptionKey("j8 pro"), "Analysis_Dlg_DOCKPANEL_SleepStageNavigatorBar");
    EXPECT_EQ(NavigatorCaptionKey("X9"), "");
}

/*
 * Tests the sleep stage page on a real study database: its names per model, its checks of labels
 * and shortcuts, and what Apply writes and reports. The tests edit rows through the page logic,
 * call Apply and then compare the table, the rules in memory, the surface and the handler's calls.
 * Apply is expected to check first, then write, and to touch the rules and the handler only when
 * the write has succeeded.
 */
#include "suitecommon/rules/CSleepStageRuleLogic.h"
#include "suitecommon/rules/tests/RuleTestSupport.h"

#include "foundation/devicemodels/DeviceModels.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Common::Rules;
using RuleTest::HandlerCall;
using RuleTest::RuleStudy;

namespace {

// Pass the model whenever the study was made for another one than the default, so that page and
// database agree. The page is loaded as soon as it exists.
struct Page {
    explicit Page(RuleStudy& study, unsigned model = kDeviceJ8Pro)
        : logic(model, study.Db(), &study.rules, &study.handler, &study.surface) {
        logic.Load();
    }
    CSleepStageRuleLogic logic;
};

} // namespace

TEST(SleepStageRulePage, StageNamesAndCaptionFollowTheModel) {
    const struct {
        unsigned model;
        bool standard;
        const char* caption;
    } cases[] = {{kDeviceJ8, false, "MODEL_PROPERTY_SHEET_SleepWeek"},
                 {kDeviceJ8Pro, true, "MODEL_PROPERTY_SHEET_SleepStage"}};
    for (const auto& c : cases) {
        RuleStudy study(c.model);
        ASSERT_TRUE(study.IsReady());
        Page page(study, c.model);
        EXPECT_STREQ(page.logic.CaptionKey(), c.caption);
        ASSERT_FALSE(page.logic.Rows().empty());
        std::size_t shown = 0;
        // Baseline stages are part of the rules but get no row on the page, so they are left out
        // of the expected number.
        for (const auto& info : study.rules.m_stageInfos)
            shown += info.IsBaseline == 1 ? 0 : 1;
        EXPECT_EQ(page.logic.Rows().size(), shown);
        for (const auto& row : page.logic.Rows())
            EXPECT_EQ(row.kind.ends_with("_STANDARD"), c.standard) << row.kind;
    }
}

TEST(SleepStageRulePage, ShortcutKeysAndLabelsAreChecked) {
    // Column 1 is the label and 3 the shortcut. A blank label is refused, a blank shortcut is not.
    // The last case is one accented letter in two bytes of UTF-8, so the limit has to count
    // characters: by bytes it would be as long as "WW".
    const struct {
        const char* label;
        const char* shortcut;
        const char* fault;
        int column;
    } cases[] = {
        {"Wake", "WW", "ANALYSIS_SHORTCUT_KEY_TOO_LONG", 3},
        {" ", "1", "ANALYSIS_Dlg_IDC_STATIC_LABEL_EMPTY", 1},
        {"Wake", " ", nullptr, 0},
        {"Wake", "\xC3\xA9", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortcut);
        // A fresh study for each case, so that exactly one balloon can be expected.
        RuleStudy study(kDeviceJ8Pro);
        Page page(study);
        page.logic.SetLabel(1, c.label);
        page.logic.SetShortcut(1, c.shortcut);
        EXPECT_EQ(page.logic.Apply(), c.fault == nullptr);
        if (c.fault != nullptr) {
            ASSERT_EQ(study.surface.balloons.size(), 1u);
            EXPECT_EQ(study.surface.balloons[0].key, c.fault);
            EXPECT_EQ(study.surface.balloons[0].row, 1);
            EXPECT_EQ(study.surface.balloons[0].column, c.column);
            EXPECT_TRUE(study.handler.calls.empty());
        } else {
            // The row holds the trimmed text after Apply, so a single space has become an empty
            // shortcut.
            EXPECT_EQ(page.logic.Rows()[1].shortcut, TrimText(c.shortcut));
        }
    }
}

TEST(SleepStageRulePage, AColourChangeWritesEveryStageRowAndSends0x200) {
    RuleStudy study(kDeviceJ8Pro);
    study.CountWritesTo("SleepStageTypeTable");
    Page page(study);
    page.logic.SetShortcut(0, " ");
    page.logic.SetColour(2, 0x0000FF);
    ASSERT_TRUE(page.logic.Apply());
    // Two rows were edited, yet the expected count is that of all stages, including baseline ones
    // without a row on the page.
    EXPECT_EQ(study.WritesTo("SleepStageTypeTable"), static_cast<int>(study.rules.m_stageInfos.size()));
    EXPECT_EQ(study.handler.calls, (std::vector<HandlerCall>{{'D', 0x200}}));
    const int stage = page.logic.Rows()[2].stage;
    const int first = page.logic.Rows()[0].stage;
    EXPECT_EQ(
        study.Query("SELECT SleepType_SubtypeColor FROM SleepStageTypeTable WHERE SleepType_SubtypeNumber=" +
                    std::to_string(stage)),
        std::vector<std::string>{std::to_string(0x0000FF)});
    EXPECT_EQ(
        study.Query(
            "SELECT SleepType_SubtypeShortCutKey FROM SleepStageTypeTable WHERE SleepType_SubtypeNumber=" +
            std::to_string(first)),
        std::vector<std::string>{""});
    // Nothing has changed since the last Apply, so it succeeds without a write or a second event.
    // The write counter was already reset by the check above.
    EXPECT_TRUE(page.logic.Apply());
    EXPECT_EQ(study.WritesTo("SleepStageTypeTable"), 0);
    EXPECT_EQ(study.handler.calls.size(), 1u);
}

TEST(SleepStageRulePage, AFailedWriteLeavesTheRulesAsTheyWere) {
    RuleStudy study(kDeviceJ8Pro);
    Page page(study);
    const auto before = study.rules.m_stageInfos;
    page.logic.SetLabel(0, "Awake");
    // Set only after the page has loaded and been edited, so that the write inside Apply is what
    // fails.
    study.MakeReadOnly();
    EXPECT_FALSE(page.logic.Apply());
    EXPECT_EQ(study.surface.errors.size(), 1u);
    // The edit stays pending, so the user can try Apply again.
    EXPECT_TRUE(page.logic.HasChanged());
    EXPECT_TRUE(study.handler.calls.empty());
    ASSERT_EQ(study.rules.m_stageInfos.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(study.rules.m_stageInfos[i].SleepType_SubtypeLabel, before[i].SleepType_SubtypeLabel);
}

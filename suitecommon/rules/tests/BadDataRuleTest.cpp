/*
 * Exercises the bad-data rule logic against a study database, with a recording handler and surface
 * in place of the real window. Each test builds its own RuleStudy and then a Page on it, edits
 * through the logic, and compares the returned result with the database rows, the shared rules,
 * the balloons and the handler calls. Add and Delete are expected to write at once, whereas edits
 * of limits and colours wait for Apply.
 */
#include "suitecommon/rules/CBadDataRuleLogic.h"
#include "suitecommon/rules/tests/RuleTestSupport.h"

#include "foundation/devicemodels/DeviceModels.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace QEL::VY7::Common::Rules;
using RuleTest::HandlerCall;
using RuleTest::RuleStudy;

namespace {

// The logic keeps pointers to the study's rules, handler and surface, so the study must be
// declared before the page and outlive it.
struct Page {
    explicit Page(RuleStudy& study)
        : logic(kDeviceJ8Pro, study.Db(), &study.rules, &study.handler, &study.surface) {
        logic.Load();
    }
    CBadDataRuleLogic logic;
};

// Every column of the channel table but the bad-data flag, per channel.
std::vector<std::string> ChannelRowsWithoutFlag(const RuleStudy& study) {
    // The fixed order by wave number lets two snapshots be compared row by row; a difference means
    // that something besides the flag was written.
    return study.Query(
        "SELECT WaveNumber, WaveName, WaveLabel, Color, Zoom, Sensitivity, LowPassFrequencyCurrent, "
        "HighPassFrequencyCurrent, ShowFlag FROM ChannelInfoTable ORDER BY WaveNumber");
}

std::vector<std::string> Flags(const RuleStudy& study) {
    return study.Query("SELECT WaveName, BadDataSettedFlag FROM ChannelInfoTable ORDER BY WaveNumber");
}

// Looks by name, because positions in the offered list shift as channels are added and deleted.
bool Offered(const CBadDataRuleLogic& logic, const std::string& name) {
    const auto& items = logic.Channels();
    return std::any_of(items.begin(), items.end(),
                       [&](const ChannelItem& item) { return item.name == name; });
}

} // namespace

// Equal limits (50/50) are refused and 49/50 is accepted, so the lower limit must be strictly
// smaller. An empty lower limit passes with an upper of 100, but two empty limits do not.
TEST(BadDataRulePage, AddNeedsAChannelAndALowerLimitBelowTheUpper) {
    const struct {
        const char* lower;
        const char* upper;
        CBadDataRuleLogic::AddResult result;
    } cases[] = {{"50", "50", CBadDataRuleLogic::AddResult::BadLimits},
                 {"", "", CBadDataRuleLogic::AddResult::BadLimits},
                 {"49", "50", CBadDataRuleLogic::AddResult::Added},
                 {"", "100", CBadDataRuleLogic::AddResult::Added}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lower) + "/" + c.upper);
        // A fresh study for each case keeps the balloon count at exactly one per refusal.
        RuleStudy study(kDeviceJ8Pro);
        ASSERT_TRUE(study.IsReady());
        Page page(study);
        ASSERT_FALSE(page.logic.Channels().empty());
        // Counted beforehand, since the study may already contain rules.
        const auto rules = study.rules.m_badDataRules.size();
        EXPECT_EQ(page.logic.Add(0, c.lower, c.upper), c.result);
        const bool added = c.result == CBadDataRuleLogic::AddResult::Added;
        EXPECT_EQ(study.rules.m_badDataRules.size(), rules + (added ? 1 : 0));
        if (!added) {
            ASSERT_EQ(study.surface.balloons.size(), 1u);
            EXPECT_EQ(study.surface.balloons[0].target, CBadDataRuleLogic::kUpperEdit);
            EXPECT_EQ(study.surface.balloons[0].key, "ANALYSIS_UPPER_LIMIT_MUST_MORE_THAN_LOWER_LIMIT");
        }
    }
    RuleStudy study(kDeviceJ8Pro);
    Page page(study);
    // Index -1 stands for no selection. The limits 1 and 2 are valid here, so only the missing
    // channel can cause the refusal.
    EXPECT_EQ(page.logic.Add(-1, "1", "2"), CBadDataRuleLogic::AddResult::NoChannel);
    EXPECT_EQ(study.surface.balloons.at(0).target, CBadDataRuleLogic::kChannelCombo);
}

TEST(BadDataRulePage, AddAndDeleteMoveTheChannelAndChangeOnlyItsFlag) {
    RuleStudy study(kDeviceJ8Pro);
    Page page(study);
    const auto rowsBefore = ChannelRowsWithoutFlag(study);
    const auto flagsBefore = Flags(study);
    // A copy, because Add takes the channel out of the list it was read from.
    const ChannelItem channel = page.logic.Channels().front();
    ASSERT_EQ(page.logic.Add(0, "49", "50"), CBadDataRuleLogic::AddResult::Added);
    EXPECT_FALSE(Offered(page.logic, channel.name));
    EXPECT_EQ(study.Query("SELECT LowerLimit, UpperLimit FROM RuleBadDataTable WHERE ChannelName='" +
                          channel.name + "'"),
              std::vector<std::string>{"49|50"});
    // The flag is the one column of the channel table that Add may change; the snapshot comparison
    // below covers the others.
    EXPECT_EQ(study.Query("SELECT BadDataSettedFlag FROM ChannelInfoTable WHERE WaveNumber=" +
                          std::to_string(channel.wave)),
              std::vector<std::string>{"1"});
    EXPECT_EQ(ChannelRowsWithoutFlag(study), rowsBefore);

    const auto& limits = page.logic.Limits();
    // Searched by name rather than assumed to be the last row, as other limits may exist already.
    const auto row = std::find_if(limits.begin(), limits.end(),
                                  [&](const LimitRow& r) { return r.channel == channel.name; });
    ASSERT_NE(row, limits.end());
    ASSERT_TRUE(page.logic.Delete(static_cast<int>(row - limits.begin())));
    // A deleted channel returns at the end of the offered list, not at its former place, which is
    // why the repeated Add uses the last index.
    EXPECT_EQ(page.logic.Channels().back().name, channel.name);
    EXPECT_EQ(page.logic.Channels().back().wave, channel.wave);
    EXPECT_EQ(Flags(study), flagsBefore);
    EXPECT_EQ(ChannelRowsWithoutFlag(study), rowsBefore);
    EXPECT_TRUE(
        study.Query("SELECT * FROM RuleBadDataTable WHERE ChannelName='" + channel.name + "'").empty());
    // It can be added again.
    EXPECT_EQ(page.logic.Add(static_cast<int>(page.logic.Channels().size()) - 1, "1", "2"),
              CBadDataRuleLogic::AddResult::Added);
    // Adding and deleting are saved without any notice to the handler.
    EXPECT_TRUE(study.handler.calls.empty());
}

TEST(BadDataRulePage, AfterDeletingAMiddleRowAnEditOfTheNextRowChangesOnlyThatChannel) {
    RuleStudy study(kDeviceJ8Pro);
    Page page(study);
    // Three rows are needed so that there is a middle one. Index 0 works every time because each
    // added channel leaves the offered list.
    while (page.logic.Limits().size() < 3)
        ASSERT_EQ(page.logic.Add(0, "10", "20"), CBadDataRuleLogic::AddResult::Added);
    // A copy taken before the deletion, so names[2] still identifies the row that moves up to
    // index 1.
    const auto names = page.logic.Limits();
    ASSERT_TRUE(page.logic.Delete(1));
    ASSERT_EQ(page.logic.Limits()[1].channel, names[2].channel);
    // Taken after the deletion, so the later comparison shows the effect of the edit alone.
    const auto before =
        study.Query("SELECT ChannelName, LowerLimit, UpperLimit FROM RuleBadDataTable ORDER BY ChannelName");
    page.logic.SetLimit(1, "7", "77");
    ASSERT_TRUE(page.logic.Apply());
    const auto after =
        study.Query("SELECT ChannelName, LowerLimit, UpperLimit FROM RuleBadDataTable ORDER BY ChannelName");
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The separator is part of the prefix, so a channel whose name merely begins with this
        // name does not match.
        if (after[i].starts_with(names[2].channel + "|"))
            EXPECT_EQ(after[i], names[2].channel + "|7|77");
        else
            EXPECT_EQ(after[i], before[i]);
    }
    // The shared rules have to follow the database, not just the page's own rows.
    for (const auto& rule : study.rules.m_badDataRules) {
        if (rule.ChannelName == names[2].channel) {
            EXPECT_EQ(rule.LowerLimit, 7);
        }
    }
    // Limits alone notify nobody.
    EXPECT_TRUE(study.handler.calls.empty());
}

TEST(BadDataRulePage, LimitCellsMustBeIntegersWithTheLowerBelowTheUpper) {
    // Column 1 is the lower limit and column 2 the upper. For 10/10 the fault is placed on the
    // lower cell, while Add reports equal limits at its upper edit.
    const struct {
        const char* lower;
        const char* upper;
        const char* fault;
        int column;
    } cases[] = {{"abc", "10", "ANALYSIS_LIMIT_MUST_BE_INTEGER", 1},
                 {"1", "1.5", "ANALYSIS_LIMIT_MUST_BE_INTEGER", 2},
                 {"10", "10", "ANALYSIS_LOWER_LIMIT_MUST_LESS_THAN_UPPER_LIMIT", 1},
                 {"9", "10", nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lower) + "/" + c.upper);
        RuleStudy study(kDeviceJ8Pro);
        Page page(study);
        // A study without limits gets one, so that row 0 exists to be edited.
        if (page.logic.Limits().empty()) {
            ASSERT_EQ(page.logic.Add(0, "10", "20"), CBadDataRuleLogic::AddResult::Added);
        }
        page.logic.SetLimit(0, c.lower, c.upper);
        EXPECT_EQ(page.logic.Apply(), c.fault == nullptr);
        if (c.fault != nullptr) {
            ASSERT_EQ(study.surface.balloons.size(), 1u);
            EXPECT_EQ(study.surface.balloons[0].target, CBadDataRuleLogic::kLimitGrid);
            EXPECT_EQ(study.surface.balloons[0].row, 0);
            EXPECT_EQ(study.surface.balloons[0].column, c.column);
            EXPECT_EQ(study.surface.balloons[0].key, c.fault);
        }
    }
}

// Saves one colour successfully, then repeats the edit on a read-only database; the first colour
// and the single handler call serve as the state that must survive.
TEST(BadDataRulePage, LabelChangesSend0x100AndAFailedWriteAppliesNothing) {
    RuleStudy study(kDeviceJ8Pro);
    Page page(study);
    ASSERT_GT(page.logic.Grid().RowCount(), 0);
    page.logic.Grid().SetColour(0, 0x0A0B0C);
    ASSERT_TRUE(page.logic.Apply());
    EXPECT_EQ(study.handler.calls, (std::vector<HandlerCall>{{'D', 0x100}}));
    EXPECT_EQ(study.rules.m_badDataSubTypes[0].EventType_SubtypeColor, 0x0A0B0C);

    page.logic.Grid().SetColour(0, 0x111111);
    // Where a limit row exists, the failing save carries two kinds of change, and neither may
    // reach the shared rules.
    if (!page.logic.Limits().empty())
        page.logic.SetLimit(0, "1", "99999");
    const auto limits = study.rules.m_badDataRules;
    study.MakeReadOnly();
    EXPECT_FALSE(page.logic.Apply());
    EXPECT_EQ(study.surface.errors.size(), 1u);
    // The edits stay pending after the failure, so they are not lost and can be applied again.
    EXPECT_TRUE(page.logic.HasChanged());
    // Still the one call from the successful save; the failed one sends nothing.
    EXPECT_EQ(study.handler.calls.size(), 1u);
    EXPECT_EQ(study.rules.m_badDataSubTypes[0].EventType_SubtypeColor, 0x0A0B0C);
    ASSERT_EQ(study.rules.m_badDataRules.size(), limits.size());
    for (std::size_t i = 0; i < limits.size(); ++i)
        EXPECT_EQ(study.rules.m_badDataRules[i].UpperLimit, limits[i].UpperLimit);
    // Add on a read-only database changes neither the lists nor the combo.
    const auto offered = page.logic.Channels().size();
    // Add writes directly, without Apply, so it has to report the failure itself and keep the
    // channel on offer.
    EXPECT_EQ(page.logic.Add(0, "1", "2"), CBadDataRuleLogic::AddResult::WriteFailed);
    EXPECT_EQ(page.logic.Channels().size(), offered);
    EXPECT_EQ(study.rules.m_badDataRules.size(), limits.size());
}

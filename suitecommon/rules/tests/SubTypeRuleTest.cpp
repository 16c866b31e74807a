/*
 * Tests the one logic class behind the arousal, eye movement, snore, characteristic wave and
 * technician pages. A page has a grid of subtypes and, depending on its kind, channel lists and a
 * sensitivity; the tests change these, call Apply and compare the tables, the rules in memory, the
 * surface and the handler's calls. Grid changes are reported as 'D' and channel changes as 'W',
 * while a sensitivity change is not reported. Apply is expected to take effect as a whole or not
 * at all.
 */
#include "suitecommon/rules/CSubTypeRuleLogic.h"
#include "suitecommon/rules/tests/RuleTestSupport.h"

#include "foundation/devicemodels/DeviceModels.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Common::Rules;
using RuleTest::HandlerCall;
using RuleTest::RuleStudy;

namespace {

// The kind decides which subtypes, channel lists and event codes the shared logic works with. The
// study must outlive the page, which gets pointers to its rules, handler and surface.
struct Page {
    Page(RuleStudy& study, RulePage kind, unsigned model = kDeviceJ8Pro)
        : logic(kind, model, study.Db(), &study.rules, &study.handler, &study.surface) {
        logic.Load();
    }
    CSubTypeRuleLogic logic;
};

// Another channel than the current one of a list; -1 when there is none.
int OtherChannel(CChannelChoice& list) {
    // The comparison is with the saved entry, not the one selected now, so selecting the result
    // counts as a change.
    for (int i = 0; i < static_cast<int>(list.Items().size()); ++i)
        if (i != list.Saved())
            return i;
    return -1;
}

} // namespace

TEST(SubTypeRulePage, ApplyTwiceAfterOneColourChangeWritesAndNotifiesOnce) {
    // Four of these pages write to the same table and differ in the code they send; technician
    // notes have a table of their own.
    const struct {
        RulePage page;
        const char* table;
        unsigned code;
    } cases[] = {
        {RulePage::Arousal, "EventTypeToEventSubtype", 0x300},
        {RulePage::EyeMovement, "EventTypeToEventSubtype", 0xB00},
        {RulePage::Snore, "EventTypeToEventSubtype", 0x600},
        {RulePage::Character, "EventTypeToEventSubtype", 0xA00},
        {RulePage::TechnicianNotes, "TechnicianMarkerTable", 0x900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CRuleSheetTree::PageKey(c.page));
        RuleStudy study(kDeviceJ8Pro);
        ASSERT_TRUE(study.IsReady());
        study.CountWritesTo(c.table);
        Page page(study, c.page);
        ASSERT_GT(page.logic.Grid().RowCount(), 0);
        page.logic.Grid().SetColour(0, 0x123456);
        EXPECT_TRUE(page.logic.Apply());
        EXPECT_GT(study.WritesTo(c.table), 0);
        EXPECT_EQ(study.handler.calls, (std::vector<HandlerCall>{{'D', c.code}}));
        EXPECT_FALSE(page.logic.HasChanged());
        EXPECT_TRUE(page.logic.Apply());
        // The counter was reset when it was read after the first Apply, so zero here speaks for
        // the second one alone.
        EXPECT_EQ(study.WritesTo(c.table), 0);
        EXPECT_EQ(study.handler.calls.size(), 1u);

        // What was applied is what a fresh load reads.
        QEL::VY7::Common::CAnalysisRules reread;
        reread.Load(study.Db());
        Page again(study, c.page);
        EXPECT_EQ(again.logic.Grid().Rows()[0].colour, 0x123456);
    }
}

TEST(SubTypeRulePage, AnEmptiedLabelIsRefusedAtItsCellAndNothingIsWritten) {
    RuleStudy study(kDeviceJ8Pro);
    Page page(study, RulePage::Arousal);
    ASSERT_GT(page.logic.Grid().RowCount(), 1);
    const auto before = study.rules.m_arousalSubTypes;
    // Blanks count as empty, since a label is judged by its trimmed text.
    page.logic.Grid().SetLabel(1, "   ");
    EXPECT_FALSE(page.logic.Apply());
    ASSERT_EQ(study.surface.balloons.size(), 1u);
    EXPECT_EQ(study.surface.balloons[0].target, 7095);
    EXPECT_EQ(study.surface.balloons[0].row, 1);
    EXPECT_EQ(study.surface.balloons[0].column, 1);
    EXPECT_EQ(study.surface.balloons[0].key, "ANALYSIS_Dlg_IDC_STATIC_LABEL_EMPTY");
    EXPECT_TRUE(study.handler.calls.empty());
    // A refused page must leave the rules in memory alone as well, not only hold back the event.
    EXPECT_EQ(study.rules.m_arousalSubTypes.size(), before.size());
    EXPECT_EQ(study.rules.m_arousalSubTypes[1].EventType_SubtypeLabel, before[1].EventType_SubtypeLabel);
}

TEST(SubTypeRulePage, ADefaultLabelStaysEmptySoItFollowsTheLanguageAndATrimmedLabelIsStored) {
    RuleStudy study(kDeviceJ8Pro);
    Page page(study, RulePage::Arousal);
    ASSERT_GT(page.logic.Grid().RowCount(), 1);
    ASSERT_TRUE(study.rules.m_arousalSubTypes[0].EventType_SubtypeLabel.empty());
    // Row 0 gets a new colour but no label. If Apply filled in a default text here, that text
    // would stay in the language of the moment.
    page.logic.Grid().SetColour(0, 0xFF);
    page.logic.Grid().SetLabel(1, "  Mine  ");
    ASSERT_TRUE(page.logic.Apply());
    EXPECT_TRUE(study.rules.m_arousalSubTypes[0].EventType_SubtypeLabel.empty());
    EXPECT_EQ(study.rules.m_arousalSubTypes[1].EventType_SubtypeLabel, "Mine");
    // Sorted by subtype number so that the first two results can be held against rows 0 and 1 of
    // the grid.
    const auto stored = study.Query("SELECT EventType_SubtypeLabel FROM EventTypeToEventSubtype WHERE "
                                    "EventType_Number=3 ORDER BY EventType_SubtypeNumber");
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored[0], "");
    EXPECT_EQ(stored[1], "Mine");
    // The full catalogue follows for main type 3 only.
    for (const auto& row : study.rules.m_allSubTypes) {
        // A subtype number alone does not identify a row. This picks rows of other main types that
        // share the number of the renamed one; they must not have taken over its label.
        if (row.EventType_Number != 3 &&
            row.EventType_SubtypeNumber == study.rules.m_arousalSubTypes[1].EventType_SubtypeNumber) {
            EXPECT_NE(row.EventType_SubtypeLabel, "Mine");
        }
    }
}

TEST(SubTypeRulePage, ChannelChoicesWriteOnlyWhenANewChannelIsChosen) {
    RuleStudy study(kDeviceJ8Pro);
    Page page(study, RulePage::Arousal);
    // With fewer than two channels there would be nothing else to choose, and the second half of
    // the test could not run.
    auto& list = page.logic.ChannelList(0);
    ASSERT_GE(list.Items().size(), 2u);
    // Selecting the current channel writes nothing.
    list.Select(list.Saved());
    EXPECT_FALSE(page.logic.HasChanged());
    EXPECT_TRUE(page.logic.Apply());
    EXPECT_TRUE(study.handler.calls.empty());

    const int other = OtherChannel(list);
    const int wave = list.Items()[static_cast<std::size_t>(other)].wave;
    list.Select(other);
    EXPECT_TRUE(page.logic.HasChanged());
    ASSERT_TRUE(page.logic.Apply());
    EXPECT_EQ(study.handler.calls, (std::vector<HandlerCall>{{'W', 0x300}}));
    // Only one channel of the main type may carry the flag, so the old one has to be cleared both
    // in the table and, as the loop below checks, in memory.
    const auto flagged = study.Query("SELECT WaveNameNumber FROM EventTypeNumberToWaveNumberTable WHERE "
                                     "EventTypeNumber=3 AND CurrentMainWaveFlag=1");
    EXPECT_EQ(flagged, std::vector<std::string>{std::to_string(wave)});
    for (const auto& row : study.rules.m_arousalWaveSelect)
        EXPECT_EQ(row.CurrentMainWaveFlag, row.WaveNameNumber == wave ? 1 : 0);
    EXPECT_FALSE(page.logic.HasChanged());
}

TEST(SubTypeRulePage, CharacteristicWavesNotifyKComplexBeforeSpindle) {
    RuleStudy study(kDeviceJ8Pro);
    {
        Page page(study, RulePage::Character);
        ASSERT_EQ(page.logic.ChannelListCount(), 2);
        ASSERT_GE(OtherChannel(page.logic.ChannelList(0)), 0);
        ASSERT_GE(OtherChannel(page.logic.ChannelList(1)), 0);
        // List 1 is changed before list 0 on purpose: the events must still come in list order,
        // 0xA01 before 0xA02.
        page.logic.ChannelList(1).Select(OtherChannel(page.logic.ChannelList(1)));
        page.logic.ChannelList(0).Select(OtherChannel(page.logic.ChannelList(0)));
        ASSERT_TRUE(page.logic.Apply());
        EXPECT_EQ(study.handler.calls, (std::vector<HandlerCall>{{'W', 0xA01}, {'W', 0xA02}}));
    }
    study.handler.calls.clear();
    // A new page starts from the channels the first one stored, so the other channel found here is
    // again a real change. This time list 0 is left alone and only 0xA02 may be sent.
    Page page(study, RulePage::Character);
    page.logic.ChannelList(1).Select(OtherChannel(page.logic.ChannelList(1)));
    ASSERT_TRUE(page.logic.Apply());
    EXPECT_EQ(study.handler.calls, (std::vector<HandlerCall>{{'W', 0xA02}}));
}

TEST(SubTypeRulePage, SnoreSensitivityMustLieBetweenOneAndAHundred) {
    // 0 and 101 lie just outside the range, 1 and 100 on its ends. Blanks around a number are
    // ignored, but blanks alone or a letter after the digits are refused.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"0", false},  {"101", false}, {"", false},   {"  ", false},
                 {"5a", false}, {"1", true},    {"100", true}, {" 60 ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RuleStudy study(kDeviceJ8Pro);
        Page page(study, RulePage::Snore);
        page.logic.SetSensitivityText(c.text);
        EXPECT_EQ(page.logic.Check(), c.accepted);
        if (!c.accepted) {
            ASSERT_EQ(study.surface.balloons.size(), 1u);
            EXPECT_EQ(study.surface.balloons[0].target, CSubTypeRuleLogic::kSensitivityEdit);
            EXPECT_EQ(study.surface.balloons[0].key, "ANALYSIS_EFFECTIVE_INTERVAL");
        }
    }
}

TEST(SubTypeRulePage, ASensitivityChangeAloneWritesTheSnoreRuleOnceAndCallsNoHandler) {
    RuleStudy study(kDeviceJ8Pro);
    study.CountWritesTo("RuleSnoreTable");
    study.CountWritesTo("EventTypeToEventSubtype");
    study.CountWritesTo("EventTypeNumberToWaveNumberTable");
    Page page(study, RulePage::Snore);
    // Chosen to differ from whatever the study starts with: 60 becomes 61, anything else becomes
    // 60. An equal value would be no change and nothing would be written.
    const int next = study.rules.m_ruleSnore.Sensibility == 60 ? 61 : 60;
    page.logic.SetSensitivityText(std::to_string(next));
    EXPECT_TRUE(page.logic.HasChanged());
    ASSERT_TRUE(page.logic.Apply());
    // One row changed in the snore rule and none in the subtype and channel tables, so each part
    // of the page is written only when it has changed itself.
    EXPECT_EQ(study.WritesTo("RuleSnoreTable"), 1);
    EXPECT_EQ(study.WritesTo("EventTypeToEventSubtype"), 0);
    EXPECT_EQ(study.WritesTo("EventTypeNumberToWaveNumberTable"), 0);
    EXPECT_TRUE(study.handler.calls.empty());
    EXPECT_EQ(study.rules.m_ruleSnore.Sensibility, next);
    EXPECT_FALSE(page.logic.HasChanged());
    EXPECT_TRUE(page.logic.Apply());
    EXPECT_EQ(study.WritesTo("RuleSnoreTable"), 0);
}

TEST(SubTypeRulePage, TheTechnicianPageListsOnlyTechnicianMarkers) {
    RuleStudy study(kDeviceJ8Pro);
    Page page(study, RulePage::TechnicianNotes);
    std::size_t property4 = 0;
    std::size_t others = 0;
    for (const auto& marker : study.rules.m_technMarkers)
        (marker.Property == 4 ? property4 : others)++;
    // Without at least one such marker the comparison with the grid would also hold for an empty
    // page, and there would be no row 0 to edit below.
    ASSERT_GT(property4, 0u);
    EXPECT_EQ(static_cast<std::size_t>(page.logic.Grid().RowCount()), property4);
    const auto before = study.rules.m_technMarkers;
    page.logic.Grid().SetLabel(0, "Checked");
    ASSERT_TRUE(page.logic.Apply());
    EXPECT_EQ(study.handler.calls, (std::vector<HandlerCall>{{'D', 0x900}}));
    // Markers of other properties are left as they were.
    ASSERT_EQ(study.rules.m_technMarkers.size(), before.size());
    // The lists are compared by position, so Apply must keep the order of the markers too. Those
    // with property 4 are skipped because one of them was renamed.
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i].Property != 4) {
            EXPECT_EQ(study.rules.m_technMarkers[i].EventType_SubtypeLabel, before[i].EventType_SubtypeLabel);
        }
    }
}

TEST(SubTypeRulePage, AFailedWriteKeepsTheChangeAndLeavesRulesAndCurvesAlone) {
    RuleStudy study(kDeviceJ8Pro);
    Page page(study, RulePage::Snore);
    const auto subTypes = study.rules.m_snoreSubTypes;
    const auto channels = study.rules.m_snoreWaveSelect;
    const int sensitivity = study.rules.m_ruleSnore.Sensibility;
    page.logic.Grid().SetColour(0, 0x00FF00);
    page.logic.SetSensitivityText(sensitivity == 70 ? "71" : "70");
    // The channel is changed only if there is a second one; the rest of the test holds without it.
    if (OtherChannel(page.logic.ChannelList(0)) >= 0)
        page.logic.ChannelList(0).Select(OtherChannel(page.logic.ChannelList(0)));
    study.MakeReadOnly();
    EXPECT_FALSE(page.logic.Apply());
    // Several parts of the page are waiting to be written, but the user gets a single error
    // message.
    EXPECT_EQ(study.surface.errors, std::vector<std::string>{kWriteFailedKey});
    EXPECT_TRUE(page.logic.HasChanged());
    EXPECT_TRUE(study.handler.calls.empty());
    EXPECT_EQ(study.rules.m_snoreSubTypes[0].EventType_SubtypeColor, subTypes[0].EventType_SubtypeColor);
    EXPECT_EQ(study.rules.m_ruleSnore.Sensibility, sensitivity);
    for (std::size_t i = 0; i < channels.size(); ++i)
        EXPECT_EQ(study.rules.m_snoreWaveSelect[i].CurrentMainWaveFlag, channels[i].CurrentMainWaveFlag);
}

TEST(SubTypeRulePage, ALaterFailingWriteUndoesTheEarlierOnes) {
    RuleStudy study(kDeviceJ8Pro);
    Page page(study, RulePage::Snore);
    // Colours of all snore subtypes, read from the table before the edit, to show later that none
    // of them has moved.
    const auto before =
        study.Query("SELECT EventType_SubtypeColor FROM EventTypeToEventSubtype WHERE EventType_Number=6");
    page.logic.Grid().SetColour(0, 0x00FF00);
    page.logic.SetSensitivityText(study.rules.m_ruleSnore.Sensibility == 70 ? "71" : "70");
    // Only the sensitivity's table refuses writes; the colour could still be stored. The trigger
    // undoes no more than its own statement, so a colour written before it returns to its old
    // value only if Apply rolls back the whole transaction.
    study.FailWritesTo("RuleSnoreTable");
    EXPECT_FALSE(page.logic.Apply());
    EXPECT_EQ(
        study.Query("SELECT EventType_SubtypeColor FROM EventTypeToEventSubtype WHERE EventType_Number=6"),
        before);
    EXPECT_TRUE(study.handler.calls.empty());
    EXPECT_TRUE(page.logic.HasChanged());
}

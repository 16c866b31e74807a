/*
 * Opens a scratch study, builds the channels, the signal window and the hypnogram, and hands them
 * to the review controller, then checks which events the curves show, take and store. The tests
 * start from the state Init leaves, change the rule lists through GetRules or switch a mode, and
 * call a controller method to apply it. Results are read back from the curves and windows, or from
 * the analysis database through a DAO opened on its path. Event codes hold the main type in the
 * high byte and the sub-type in the low byte, so 0x301 is type 3, sub-type 1.
 */
#include "suitecommon/review/CHisCurveController.h"

#include "curve/CKXCurveStage.h"
#include "studystore/CEventWaveSelectDao.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "suitecommon/review/tests/ReviewTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace ChannelTest;
using QEL::VY7::Common::CHisCurveController;
using ReviewTest::Study;

namespace {

// Wave numbers, compared with WaveNumber and WaveNameNumber. They are not event codes, although
// 1025 equals 0x401, which the checks below use as the SpO2 event type.
constexpr int kC4 = 1025;
constexpr int kC3 = 770;
constexpr int kFlow = 6;
constexpr int kFlowT = 26;
constexpr int kChest = 7;
constexpr int kAbdomen = 8;
constexpr int kSpO2 = 21;
constexpr int kLeg1 = 3342;
constexpr int kLeg2 = 3856;
constexpr int kEcg = 4882;
constexpr int kOther = 12;
constexpr int kOther2 = 13;

// Group 0 carries the typed events such as arousals and respiratory events, group 1 the bad data.
const auto kGroup0 = CKXCurve::EventGroup0;
const auto kGroup1 = CKXCurve::EventGroup1;

// A J8 Pro study opened with the curves its catalogues refer to.
class ReviewEventsTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here ends the set-up, and the test body is then skipped instead of
        // running on a half-built controller.
        ASSERT_TRUE(m_study.IsReady());
        std::vector<ChannelInfo> definitions;
        std::vector<std::uint32_t> protocol;
        // Channel 65 is defined but kept out of the protocol list, so that AddVtlt has a known
        // channel to bring in when the ventilator test calls it.
        for (int code :
             {kC4, kC3, kFlow, kFlowT, kChest, kAbdomen, kSpO2, kLeg1, kLeg2, kEcg, kOther, kOther2, 65}) {
            definitions.push_back(Definition(code, 25));
            if (code != 65)
                protocol.push_back(static_cast<std::uint32_t>(code));
        }
        m_set.LoadChannels(definitions);
        m_set.FilterChannelByProtocol(protocol.data(), static_cast<int>(protocol.size()));
        ReviewTest::MakeSignalWindow(m_signal, 30000);
        ReviewTest::MakeHypnogram(m_hypnogram);
        m_controller.Init(0, &m_set, &m_signal, &m_hypnogram, nullptr, nullptr);
    }
    CKXCurve* Curve(int code) const { return m_controller.GetCurveByDataID(code); }
    // Maps each curve's wave number to its default group and type. The result is a copy, so one
    // taken before a mode change can be compared with one taken after it.
    std::map<int, std::pair<int, unsigned>> Defaults() const {
        std::map<int, std::pair<int, unsigned>> defaults;
        int count = 0;
        CKXCurve* const* curves = m_signal.GetAllCurves(count);
        for (int i = 0; i < count; ++i)
            defaults[CHisCurveController::ChannelOf(curves[i])->WaveNumber] = {
                curves[i]->GetDefaultEventGroup(), curves[i]->GetDefaultEventType()};
        return defaults;
    }

    // The declaration order matters: the study needs the scratch folder first, and the controller
    // comes last so that it is destroyed while the channel set and windows it was given still
    // exist.
    Scratch m_scratch;
    Study m_study{m_scratch.Root()};
    CVY7ChannelHistory m_set;
    CKXContainer m_signal;
    CKXContainer m_hypnogram;
    CHisCurveController m_controller;
};

} // namespace

TEST_F(ReviewEventsTest, EventTypesGetTheirChannelsBindingsAndColours) {
    // Respiratory events are drawn once and shown on every respiratory curve.
    EXPECT_EQ(Curve(kFlow)->GetDefaultEventType(), 0x501u);
    EXPECT_EQ(Curve(kChest)->GetMainBindCurve(kGroup0), Curve(kFlow));
    EXPECT_EQ(Curve(kAbdomen)->GetMainBindCurve(kGroup0), Curve(kFlow));
    // A bound curve has no default type of its own: chest reports 0 while its main curve, flow,
    // carries 0x501.
    EXPECT_EQ(Curve(kChest)->GetDefaultEventType(), 0u);
    EXPECT_EQ(Curve(kEcg)->GetDefaultEventType(), 0x701u);
    // Arousals on the EEG; only the chosen channel may change them.
    EXPECT_EQ(Curve(kC4)->GetDefaultEventType(), 0x301u);
    EXPECT_EQ(Curve(kC3)->GetDefaultEventType(), 0x301u);
    EXPECT_TRUE(Curve(kC4)->IsChangeEventEnabled(kGroup0));
    EXPECT_FALSE(Curve(kC3)->IsChangeEventEnabled(kGroup0));
    EXPECT_EQ(Curve(kSpO2)->GetDefaultEventType(), 0x401u);
    EXPECT_EQ(Curve(kLeg1)->GetDefaultEventType(), 0x801u);
    EXPECT_EQ(Curve(kLeg2)->GetDefaultEventType(), 0x802u);
    // Every curve may take bad data; a channel of no list nothing else.
    EXPECT_TRUE(Curve(kOther)->IsAddEventEnabled(kGroup1));
    EXPECT_FALSE(Curve(kOther)->IsAddEventEnabled(kGroup0));

    const auto& rules = m_controller.GetRules();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(rules.m_resSubTypes.empty());
    for (const auto& row : rules.m_resSubTypes) {
        // Sub-type 1 gives 0x500 | 1 = 0x501, the key under which the window holds the colour and
        // name.
        const unsigned code = 0x500u | static_cast<unsigned>(row.EventType_SubtypeNumber);
        EXPECT_EQ(m_signal.GetElementAttr(code).color,
                  static_cast<QEL::VY7::Curve::COLORREF>(row.EventType_SubtypeColor))
            << code;
        EXPECT_FALSE(m_signal.GetElementAttr(code).name.empty()) << code;
    }
    EXPECT_EQ(m_signal.GetElementAttr(0x207).name, "N2");
}

TEST_F(ReviewEventsTest, BadDataModeMakesEveryDrawnEventBadDataAndOffRestoresEachDefault) {
    const auto before = Defaults();
    m_controller.BadDataSelect(1);
    // The second call must not take the bad-data defaults as the ones to restore, or the
    // comparison after switching off would fail.
    m_controller.BadDataSelect(1);
    for (const auto& [code, type] : Defaults()) {
        EXPECT_EQ(type.first, kGroup1) << code;
        EXPECT_EQ(type.second, CHisCurveController::kBadDataType) << code;
        EXPECT_TRUE(Curve(code)->IsAddEventEnabled(kGroup1)) << code;
    }
    m_controller.BadDataSelect(0);
    const auto after = Defaults();
    for (const auto& [code, type] : before) {
        // Curves that take group 0 events must get their exact group and type back. For the others
        // the defaults are not compared; they must merely stop taking bad data.
        if (Curve(code)->IsAddEventEnabled(kGroup0)) {
            EXPECT_EQ(after.at(code), type) << code;
        } else {
            EXPECT_FALSE(Curve(code)->IsAddEventEnabled(kGroup1)) << code;
        }
    }
    EXPECT_EQ(after.at(kFlow), (std::pair<int, unsigned>{kGroup0, 0x501u}));
    // After Init this curve did take bad data; once the mode has been on and off, it no longer
    // does.
    EXPECT_FALSE(Curve(kOther)->IsAddEventEnabled(kGroup1));
}

TEST_F(ReviewEventsTest, ANewMainArousalChannelTakesTheEventsOfTheOldOne) {
    QEL::VY7::DAL::CEventsLogDao log(m_study.Paths().GetAnalysisDBPath());
    QEL::VY7::Entity::EventsLog stored;
    stored.EventTypeNum = 3;
    stored.EventSubtypeNum = 1;
    // Stores two arousals that are on no curve yet: ID 10 from 60000 to 65000 and ID 11 from 90000
    // to 95000.
    for (int i = 0; i < 2; ++i) {
        stored.ID = 10 + i;
        stored.StartTime = 60000 + i * 30000;
        stored.Duration = 5000;
        ASSERT_EQ(log.AddOneEventLog(stored), 1);
    }
    // ID 77 exists on the curve but not in the database, which lets the checks tell a moved event
    // from a reloaded one.
    Curve(kC4)->AddEvent(kGroup0, 0x301, 77, 4000, 9000);

    // A reference, so the edits reach the controller's own rows. Just the wanted main flag changes
    // here; the analysed flag follows in the call below, as checked further down.
    auto& arousal = m_controller.GetRules().m_arousalWaveSelect;
    for (auto& row : arousal)
        row.CurrentMainWaveFlag = row.WaveNameNumber == kC3 ? 1 : 0;
    m_controller.OnEventWaveSelectChange(0x300);
    // Moved from the curve, not read again from the database.
    ASSERT_EQ(Curve(kC3)->GetEvents(kGroup0).size(), 1u);
    EXPECT_EQ(Curve(kC3)->GetEvents(kGroup0).front().GetID(), 77u);
    EXPECT_TRUE(Curve(kC4)->GetEvents(kGroup0).empty());
    EXPECT_FALSE(Curve(kC4)->IsAddEventEnabled(kGroup0));
    EXPECT_TRUE(Curve(kC3)->IsChangeEventEnabled(kGroup0));
    EXPECT_EQ(Curve(kC3)->GetDefaultEventType(), 0x301u);
    for (const auto& row : arousal)
        EXPECT_EQ(row.CurrentAnalysedMainWaveFlag, row.WaveNameNumber == kC3 ? 1 : 0) << row.WaveNameNumber;
    QEL::VY7::DAL::CEventWaveSelectDao selection(m_study.Paths().GetAnalysisDBPath());
    int waves[4] = {};
    int count = 0;
    // The 4 is the room in the array, and count receives how many waves were found.
    ASSERT_EQ(selection.GetCurrentAnalysedWaveByEvent(3, waves, 4, count), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(waves[0], kC3);

    // With no channel holding them, the events come from the database.
    for (auto& row : arousal) {
        // Clearing the analysed flag on all rows leaves no old channel to move events from,
        // although C3 still has event 77 on its curve.
        row.CurrentAnalysedMainWaveFlag = 0;
        row.CurrentMainWaveFlag = row.WaveNameNumber == kC4 ? 1 : 0;
    }
    m_controller.OnEventWaveSelectChange(0x300);
    const auto& events = Curve(kC4)->GetEvents(kGroup0);
    // The two stored rows, without event 77: the curve was filled from the database and not from
    // C3.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.front().GetType(), 0x301u);
    EXPECT_EQ(events.front().GetStart(), 60000);
    EXPECT_EQ(events.front().GetEnd(), 65000);
}

TEST_F(ReviewEventsTest, TheVentilatorFlowJoinsAndLeavesTheRespiratoryBinding) {
    m_controller.AddVtlt();
    ASSERT_NE(Curve(65), nullptr);
    auto& res = m_controller.GetRules().m_resWaveSelect;
    // Taken after AddVtlt, so the later differences come from the binding calls alone.
    const auto rows = res.size();
    m_controller.BindResCurveEvent(2);
    m_controller.BindResCurveEvent(2);
    EXPECT_EQ(res.size(), rows + 2);
    EXPECT_EQ(res.back().WaveName, "Vtlt Flow");
    EXPECT_EQ(Curve(65)->GetMainBindCurve(kGroup0), Curve(kFlow));
    m_controller.SetVtltCurveEvent();
    EXPECT_EQ(Curve(65)->GetDefaultEventType(), 0x501u);
    EXPECT_TRUE(Curve(65)->IsAddEventEnabled(kGroup0));
    m_controller.BindResCurveEvent(1);
    // One call with 1 undoes both calls with 2 and brings the list back to its former size.
    EXPECT_EQ(res.size(), rows);
    EXPECT_EQ(Curve(kChest)->GetMainBindCurve(kGroup0), Curve(kFlow));

    // Nothing to copy from: an empty list stays empty.
    res.clear();
    // An empty list is no error: the call still reports 1.
    EXPECT_EQ(m_controller.BindResCurveEvent(2), 1);
    EXPECT_TRUE(res.empty());
}

TEST_F(ReviewEventsTest, ABindingHoldsSixCurvesAndTheSeventhIsLeftOut) {
    const int codes[] = {kC4, kC3, kSpO2, kLeg1, kLeg2, kOther, kOther2};
    auto& snore = m_controller.GetRules().m_snoreWaveSelect;
    // The list is replaced so that its order is known. No row has a main flag set, and the first
    // one, C4, becomes the main curve.
    snore.clear();
    for (int code : codes) {
        QEL::VY7::Entity::CharacteristicWaveSelect row;
        row.EventTypeNumber = 6;
        row.WaveNameNumber = code;
        snore.push_back(row);
    }
    m_controller.UpdateCurveEvent();
    for (int code : {kC3, kSpO2, kLeg1, kLeg2, kOther})
        EXPECT_EQ(Curve(code)->GetMainBindCurve(kGroup0), Curve(kC4)) << code;
    // Leading the snore binding does not cost C4 its arousal default, 0x301.
    EXPECT_EQ(Curve(kC4)->GetDefaultEventType(), 0x301u);
    // A curve outside a binding names itself as its main curve. C4 and the five curves checked
    // above fill the six places, so the seventh row gets none.
    EXPECT_EQ(Curve(kOther2)->GetMainBindCurve(kGroup0), Curve(kOther2));
    EXPECT_FALSE(Curve(kOther2)->IsAddEventEnabled(kGroup0));
}

TEST_F(ReviewEventsTest, AStageRuleChangeLabelsTheBaselineStageThatOpeningLeftEmpty) {
    auto* stages = dynamic_cast<QEL::VY7::Curve::CKXCurveStage*>(m_hypnogram.GetCurveByID(0));
    ASSERT_NE(stages, nullptr);
    // Returns "(none)" when the level does not exist, so a missing level is not mistaken for one
    // with an empty label.
    const auto levelText = [stages](int value) {
        for (const auto& level : stages->GetScales())
            if (level.value == value)
                return level.text;
        return std::string("(none)");
    };
    EXPECT_EQ(stages->GetBaseLine(), 0x203);
    EXPECT_EQ(levelText(0x203), "");
    EXPECT_EQ(levelText(0x208), "N3");

    QEL::VY7::Entity::SleepStageInfo baseline;
    // Type 2 with sub-type 3 makes 0x203, the baseline code that had no label above.
    baseline.SleepType_Number = 2;
    baseline.SleepType_SubtypeNumber = 3;
    baseline.SleepType_SubtypeLabel = "B";
    baseline.SleepType_SubtypeColor = 0x123456;
    m_controller.GetRules().m_stageInfos.push_back(baseline);
    // 0x200 names main type 2 with no sub-type, so the call concerns the stages as a whole. Both
    // windows must pick up the new label.
    m_controller.OnEventDisplayChange(0x200);
    EXPECT_EQ(levelText(0x203), "B");
    EXPECT_EQ(m_hypnogram.GetElementAttr(0x203).color, 0x123456u);
    EXPECT_EQ(m_signal.GetElementAttr(0x203).name, "B");

    int stage = 0;
    EXPECT_EQ(m_controller.HotKeySleepStage("2", stage), 1);
    // The key gives the bare sub-type: 7 is the low byte of 0x207, the stage named N2.
    EXPECT_EQ(stage, 7);
    // A value no stage uses shows that an unknown key leaves the output alone as well as returning
    // 0.
    stage = -5;
    EXPECT_EQ(m_controller.HotKeySleepStage("x", stage), 0);
    EXPECT_EQ(stage, -5);
}

TEST_F(ReviewEventsTest, TheVentilatorFlowBecomesTheRespiratoryMainChannelOfTheDatabaseOnce) {
    const auto path = m_study.Paths().GetAnalysisDBPath();
    ASSERT_EQ(m_controller.AddVtltFlowtoRuleResDB(), 1);
    // The repeated call must succeed too, yet leave a single row for channel 65, which the count
    // below checks.
    ASSERT_EQ(m_controller.AddVtltFlowtoRuleResDB(), 1);
    QEL::VY7::DAL::CEventWaveSelectDao dao(path);
    std::vector<QEL::VY7::Entity::CharacteristicWaveSelect> rows;
    ASSERT_EQ(dao.GetWaveSelectInfo(5, rows), 1);
    int ventilatorRows = 0;
    for (const auto& row : rows) {
        if (row.WaveNameNumber == 65) {
            ++ventilatorRows;
            EXPECT_EQ(row.WaveName, "Vtlt Flow");
            EXPECT_EQ(row.CurrentMainWaveFlag, 1);
        }
        // The main flag moves to the ventilator flow, so both earlier flow channels must have lost
        // it.
        if (row.WaveNameNumber == kFlow || row.WaveNameNumber == kFlowT) {
            EXPECT_EQ(row.CurrentMainWaveFlag, 0) << row.WaveNameNumber;
        }
    }
    EXPECT_EQ(ventilatorRows, 1);
}

TEST_F(ReviewEventsTest, StagesGoToBothWindowsAndTheDatabaseWithItsEpochsFromOne) {
    m_controller.SetReviewRange(2000, 900000);
    m_controller.SetStage(3, 7);
    // Epoch 3 counted from the review minimum: [92000, 122000).
    for (const CKXContainer* window : {&m_signal, &m_hypnogram}) {
        // Takes the last run that starts at or before t, which relies on the runs being in time
        // order. It gives -1 when no run has started yet.
        const auto stageAt = [window](int t) {
            int stage = -1;
            for (const auto& run : window->GetStages())
                if (run.GetTime() <= t)
                    stage = run.GetStage();
            return stage;
        };
        // The four times sit on either side of both borders: 2000 + 3 * 30000 = 92000 is inside,
        // and 92000 + 30000 = 122000 is already outside.
        EXPECT_NE(stageAt(91999), 0x207);
        EXPECT_EQ(stageAt(92000), 0x207);
        EXPECT_EQ(stageAt(121999), 0x207);
        EXPECT_NE(stageAt(122000), 0x207);
    }
    EXPECT_EQ(m_controller.AddorUpdateSleepStageDB(4, 7), 1);
    // The same frame again with another stage: the row is updated, so one row remains and it holds
    // 8.
    EXPECT_EQ(m_controller.AddorUpdateSleepStageDB(4, 8), 1);
    QEL::VY7::DAL::CSleepStageLogDao dao(m_study.Paths().GetAnalysisDBPath());
    std::vector<QEL::VY7::Entity::SleepStageLog> log;
    ASSERT_EQ(dao.GetAllEventLog(log), 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.front().FrameIndex, 4);
    EXPECT_EQ(log.front().SleepStage, 8);
    EXPECT_EQ(log.front().ConfirmedFlag, 1);
}

// Events edited on the curves: the rules, the rows stored as drawn, the
// SpO2 detail, deletion, the respiratory binding, per-channel drawing and
// removing a wave.

#include "EditFixture.h"

#include "analysis/shell/AnalysisMessages.h"
#include "analysis/view/CEventEdits.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::View;
using QEL::VY7::Curve::CKXCurve;
using QEL::VY7::Curve::Element::CKXEvent;

namespace {

// Drives edits of events through CEventEdits and checks that curve, EventsLogTable, notices and
// messages agree afterwards. A new event is passed to EventChange with a null old event, a changed
// one with its state before the edit. The edit takes the channel from curveWave, checks catalogue
// and length, then writes the row and notifies the panes; a refused edit leaves a key in
// LastRefusal. The last tests cover the respiratory binding, which decides how RemoveWave treats a
// curve. Catalogue and rule rows must be stored before an edit is made.
constexpr unsigned kType(int type, int subtype) {
    // The subtype must stay below 256 or it would spill into the type. Type 5 with subtype 1 gives
    // 5 * 256 + 1 = 1281.
    return static_cast<unsigned>(type << 8 | subtype);
}

// Holds one study for each test. The helpers write catalogue rows, map curves to channels and read
// the event table back as text.
class EventEditTest : public testing::Test {
protected:
    // Some tests call this again to return to an empty event table and the same catalogue.
    void SetUp() override {
        m_edit.study.Exec("DELETE FROM EventsLogTable");
        m_edit.study.Exec("DELETE FROM EventTypeToEventSubtype");
        m_edit.study.Exec("DELETE FROM EventTypeNumberToWaveNumberTable");
        Catalogue(5, 1, 1300, 0);
        Catalogue(4, 1, 1400, 0);
        Catalogue(8, 1, 1500, 0);
        Catalogue(6, 9, 1600, 1);
        Catalogue(7, 2, 1700, 0);
        Catalogue(7, 2, 1701, 0); // present twice
        m_edit.study.Exec("DELETE FROM RuleRespirationTable");
        // The shortest respiratory event in seconds; the refusal message repeats this 10 as its
        // subject.
        m_edit.study.Exec("INSERT INTO RuleRespirationTable (MinTime) VALUES (10)");
    }
    // The marker type given here is copied into the row of a new event of this type.
    void Catalogue(int type, int subtype, int command, int markerType) {
        m_edit.study.Exec("INSERT INTO EventTypeToEventSubtype VALUES ('T', " + std::to_string(type) +
                          ", 'S', " + std::to_string(subtype) + ", 'K', 'L', " + std::to_string(command) +
                          ", " + std::to_string(markerType) + ", 255)");
    }
    // Enters the channel in curveWave even when the curve already exists, because the edits look
    // up there which channel an event is stored under.
    CKXCurve* Curve(unsigned id, int channel) {
        m_edit.curveWave[id] = channel;
        CKXCurve* curve = m_edit.study.Container().GetCurveByID(id);
        return curve != nullptr ? curve : m_edit.study.Container().AddCurve(id, CKXCurve::TypeWaveform, 1);
    }
    // One string per event with the columns joined by '|'. An empty Detail shows as two bars in a
    // row before the channel.
    std::vector<std::string> Events() {
        return m_edit.study.Rows(
            "SELECT ID, EventsLog_ConfirmedFlag, EventsLog_FrameIndex, StartTime, "
            "EventsLog_EventSubtypeNum, Duration, EventsLog_MarkerType, EventsLog_EventTypeNum, "
            "Detail, EventsLog_WaveNumber FROM EventsLogTable ORDER BY ID");
    }
    ViewTest::EditStudy m_edit;
};

TEST_F(EventEditTest, NewEventsAreCheckedBeforeTheyAreStored) {
    // Lengths are end minus start. 15 ms and a click are dropped without a word, while 50 ms is
    // refused with a message. For type 5 the 10 s minimum is inclusive: 9900 ms is refused and
    // 10000 ms stored. A type that is in the catalogue twice is refused like a missing one, since
    // it does not name a single entry.
    struct Case {
        const char* name;
        unsigned type;
        int start, end;
        int result;
        std::string refusal;
        std::vector<std::string> messages;
    } cases[] = {
        {"15 ms vanishes silently", kType(4, 1), 1000, 1015, 0, "", {}},
        {"50 ms is too short",
         kType(4, 1),
         1000,
         1050,
         0,
         "ANALYSIS_RESPIRATION_EVENTS_DURATION_TIME_IS_SHORT",
         {"ANALYSIS_RESPIRATION_EVENTS_DURATION_TIME_IS_SHORT"}},
        {"9.9 s respiratory",
         kType(5, 1),
         1000,
         10900,
         0,
         "ANALYSIS_RESPIRATION_EVENTS_DURATION_LESS_THAN",
         {"ANALYSIS_RESPIRATION_EVENTS_DURATION_LESS_THAN 10"}},
        {"10.0 s respiratory", kType(5, 1), 1000, 11000, 1, "", {}},
        {"not in the catalogue",
         kType(4, 7),
         1000,
         5000,
         0,
         "ANALYSIS_EVENT_TYPE_NOT_IN_CATALOGUE",
         {"ANALYSIS_EVENT_TYPE_NOT_IN_CATALOGUE"}},
        {"twice in the catalogue",
         kType(7, 2),
         1000,
         5000,
         0,
         "ANALYSIS_EVENT_TYPE_NOT_IN_CATALOGUE",
         {"ANALYSIS_EVENT_TYPE_NOT_IN_CATALOGUE"}},
        {"a click", kType(4, 1), 1000, 1000, 0, "", {}},
    };
    CKXCurve* curve = Curve(15, 6);
    for (const Case& c : cases) {
        // Clears the event stored by an accepted case, so that the number of rows equals the
        // case's own result, 0 or 1.
        SetUp();
        m_edit.messages.keys.clear();
        // Id 0 marks an event that has no row yet.
        CKXEvent event(0, c.type, 0, c.start, c.end);
        CEventEdits edits(m_edit.Sources());
        EXPECT_EQ(edits.EventChange(curve, &event, nullptr), c.result) << c.name;
        EXPECT_EQ(edits.LastRefusal(), c.refusal) << c.name;
        EXPECT_EQ(m_edit.messages.keys, c.messages) << c.name;
        EXPECT_EQ(Events().size(), static_cast<std::size_t>(c.result)) << c.name;
    }
}

TEST_F(EventEditTest, NewEventRowHoldsWhatWasDrawnWithTheNextId) {
    CKXCurve* curve = Curve(40, 3342);
    CKXEvent first(0, kType(6, 9), 0, 61500, 64000);
    CEventEdits edits(m_edit.Sources());
    ASSERT_EQ(edits.EventChange(curve, &first, nullptr), 1);
    // The new row's id is written back into the event, so that later edits can find the row.
    EXPECT_EQ(first.GetID(), 1u);
    CKXEvent second(0, kType(8, 1), 0, 100, 600);
    ASSERT_EQ(edits.EventChange(curve, &second, nullptr), 1);
    // The frame counts 30 s epochs from 1: 61500 / 30000 is 2, so the event lies in epoch 3. The
    // duration is 64000 - 61500 = 2500, and marker type 1 comes from the catalogue entry for type
    // 6, subtype 9.
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"1|1|3|61500|9|2500|1|6||3342", "2|1|1|100|1|500|0|8||3342"}));
    // Two notices for each stored event, first the row for the event list and then the change for
    // the trend, which carries type and subtype.
    ASSERT_EQ(m_edit.notices.notices.size(), 4u);
    const ViewNotice& added = m_edit.notices.notices[0];
    EXPECT_EQ(added.message, UWM_EVENT_LIST_ADD);
    ASSERT_TRUE(added.row.has_value());
    EXPECT_EQ(added.row->ID, "1");
    EXPECT_EQ(added.row->StartTime, "61500");
    EXPECT_EQ(added.row->EventsLog_MarkerType, "1");
    EXPECT_EQ(m_edit.notices.notices[1].message, UWM_TREND_EVENTS_CHANGED);
    EXPECT_EQ(m_edit.notices.notices[1].wParam, 6);
    EXPECT_EQ(m_edit.notices.notices[1].lParam, 9);
}

TEST_F(EventEditTest, Spo2EventsStoreInitialLowestAndLast) {
    // Review second s is device second s + 2.
    m_edit.study.Record(2, 8, {ViewTest::SecondValues(21, {97, 98, 91, 93, 127, 95, 95, 95})});
    CKXCurve* curve = Curve(21, 21);
    // Covers the samples 97, 98, 91 and 93. The sample at its end, 127, is not counted; otherwise
    // the detail would be dashes as for the next event.
    CKXEvent good(0, kType(4, 1), 0, 0, 4000);
    // Takes in the 127 at second 4, which is no usable saturation. The event is still stored, with
    // dashes for the three values.
    CKXEvent bad(0, kType(4, 1), 0, 3000, 5000);
    CEventEdits edits(m_edit.Sources());
    ASSERT_EQ(edits.EventChange(curve, &good, nullptr), 1);
    ASSERT_EQ(edits.EventChange(curve, &bad, nullptr), 1);
    EXPECT_EQ(m_edit.study.Rows("SELECT Detail FROM EventsLogTable ORDER BY ID"),
              (std::vector<std::string>{"98|91|93", "-|-|-"}));

    int initial = 0, lowest = 0, last = 0;
    // The initial value is 96, neither the first sample 95 nor the higher 97, which comes only
    // after the first 92. The lowest and the last value are both 92. An empty list returns 0.
    EXPECT_EQ(CEventEdits::Spo2Values({95, 96, 94, 92, 97, 92}, initial, lowest, last), 1);
    EXPECT_EQ(std::vector<int>({initial, lowest, last}), std::vector<int>({96, 92, 92}));
    EXPECT_EQ(CEventEdits::Spo2Values({}, initial, lowest, last), 0);
}

TEST_F(EventEditTest, ChangedEventsAreStoredOrSpringBack) {
    CKXCurve* flow = Curve(15, 6);
    // Both rows start with a made-up detail and an unconfirmed flag, so that the rewrite of each
    // can be seen.
    m_edit.study.Exec("INSERT INTO EventsLogTable VALUES (4, 0, 1, 1, 0, 20000, '9|9|9', 0, 5, 6)");
    m_edit.study.Exec("INSERT INTO EventsLogTable VALUES (5, 0, 1, 1, 0, 20000, '9|9|9', 0, 4, 6)");
    CEventEdits edits(m_edit.Sources());

    CKXEvent before(0, kType(5, 1), 4, 0, 20000);
    // 9000 ms is below the respiratory minimum, which holds for changes as well as for new events.
    CKXEvent shortened(0, kType(5, 1), 4, 0, 9000);
    EXPECT_EQ(edits.EventChange(flow, &shortened, &before), 0);
    EXPECT_EQ(edits.LastRefusal(), "ANALYSIS_RESPIRATION_EVENTS_DURATION_LESS_THAN");

    CKXEvent moved(0, kType(5, 1), 4, 40000, 55000);
    EXPECT_EQ(edits.EventChange(flow, &moved, &before), 1);
    CKXEvent other(0, kType(4, 1), 5, 0, 20000);
    // A changed event of another type may shrink to 1 ms, although a new one of 15 ms is dropped.
    CKXEvent tiny(0, kType(4, 1), 5, 0, 1);
    EXPECT_EQ(edits.EventChange(flow, &tiny, &other), 1);
    // A change confirms the event, computes its epoch again (40000 / 30000 + 1 = 2) and empties
    // the old detail.
    EXPECT_EQ(m_edit.study.Rows(
                  "SELECT ID, EventsLog_ConfirmedFlag, EventsLog_FrameIndex, StartTime, Duration, Detail "
                  "FROM EventsLogTable ORDER BY ID"),
              (std::vector<std::string>{"4|1|2|40000|15000|", "5|1|1|0|1|"}));

    m_edit.notices.notices.clear();
    // Old and new state are the same, so the call succeeds without telling the panes anything.
    EXPECT_EQ(edits.EventChange(flow, &moved, &moved), 1);
    EXPECT_TRUE(m_edit.notices.notices.empty());

    // Added without an entry in curveWave, so there is no channel to store the change under and
    // the edit is refused.
    CKXCurve* unmapped = m_edit.study.Container().AddCurve(50, CKXCurve::TypeWaveform, 1);
    CKXEvent elsewhere(0, kType(4, 1), 5, 5000, 8000);
    EXPECT_EQ(edits.EventChange(unmapped, &elsewhere, &other), 0);
    EXPECT_EQ(edits.LastRefusal(), "ANALYSIS_EDIT_NOT_STORED");
}

TEST_F(EventEditTest, DeletedEventLeavesCurveDatabaseAndPanes) {
    CKXCurve* curve = Curve(15, 6);
    m_edit.study.Exec("INSERT INTO EventsLogTable VALUES (7, 1, 1, 1, 0, 20000, '', 0, 5, 6)");
    // The id must match the stored row: the deletion uses it for the database and for the curve.
    // The event pointer is not to be used once DeleteEvent has succeeded.
    CKXEvent* event = curve->AddEvent(CKXCurve::EventGroup0, kType(5, 1), 7, 0, 20000);
    ASSERT_EQ(CEventEdits(m_edit.Sources()).DeleteEvent(curve, event), 1);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(curve->GetEventByID(7), nullptr);
    EXPECT_EQ(m_edit.notices.Messages(),
              (std::vector<QEL::Win32::UINT>{UWM_EVENT_LIST_REMOVE, UWM_TREND_EVENTS_CHANGED}));
    // The notice carries the row as it was, since the list can no longer read it from the
    // database.
    EXPECT_EQ(m_edit.notices.notices[0].row->ID, "7");
    EXPECT_EQ(m_edit.notices.notices[1].wParam, 5);
    EXPECT_EQ(m_edit.notices.notices[1].lParam, 1);
}

TEST_F(EventEditTest, RespiratoryCurvesAreBoundWithFlowFirst) {
    // The chest curve is added before the flow curve, so the order of creation cannot be what puts
    // the flow first.
    Curve(17, 7);
    Curve(15, 6);
    Curve(18, 8);
    CEventEdits edits(m_edit.Sources());
    // The result is the channel number 6 of the leading curve, not its curve id 15.
    EXPECT_EQ(edits.BindRespiratoryCurves(-1), 6);
    EXPECT_EQ(m_edit.study.Container().GetCurveByID(15)->IsMainBindCurve(), 1);
    EXPECT_EQ(m_edit.study.Container().GetCurveByID(17)->IsMainBindCurve(), 0);
    // Binding again dissolves the old binding first.
    EXPECT_EQ(edits.BindRespiratoryCurves(-1), 6);
    EXPECT_EQ(m_edit.study.Container().GetCurveByID(15)->IsMainBindCurve(), 1);

    ViewTest::EditStudy single;
    single.curveWave[17] = 7;
    single.study.Container().AddCurve(17, CKXCurve::TypeWaveform, 1);
    // A lone respiratory curve still gives its channel as the result, but no binding is made and
    // it is not marked as the main curve.
    EXPECT_EQ(CEventEdits(single.Sources()).BindRespiratoryCurves(-1), 7);
    EXPECT_EQ(single.study.Container().GetCurveByID(17)->IsMainBindCurve(), 0);
}

TEST_F(EventEditTest, LegEventsAppearOnlyOnTheirOwnChannel) {
    // Both leg channels are analysed for type 8, so the selection alone would let either event
    // onto either curve; the channel stored with the event decides.
    m_edit.study.Exec(
        "INSERT INTO EventTypeNumberToWaveNumberTable VALUES ('E', 8, 'W', 3342, 1, 0, 1, 0, 1)");
    m_edit.study.Exec(
        "INSERT INTO EventTypeNumberToWaveNumberTable VALUES ('E', 8, 'W', 3856, 1, 0, 1, 0, 1)");
    m_edit.study.Exec("INSERT INTO EventsLogTable VALUES (1, 1, 1, 1, 1000, 2000, '', 0, 8, 3342)");
    m_edit.study.Exec("INSERT INTO EventsLogTable VALUES (2, 1, 1, 1, 5000, 2000, '', 0, 8, 3856)");
    CKXCurve* first = Curve(40, 3342);
    CKXCurve* second = Curve(41, 3856);
    CEventEdits edits(m_edit.Sources());
    EXPECT_EQ(edits.LoadEventsOfType(first, 3342, 8), 1);
    EXPECT_EQ(edits.LoadEventsOfType(second, 3856, 8), 1);
    ASSERT_NE(first->GetEventByID(1), nullptr);
    EXPECT_EQ(first->GetEventByID(2), nullptr);
    EXPECT_EQ(second->GetEventByID(1), nullptr);
    EXPECT_EQ(second->GetEventByID(2)->GetStart(), 5000);
}

TEST_F(EventEditTest, RemovedWaveStoresItsShowFlag) {
    ViewTest::Row flow;
    flow.number = 6;
    flow.index = 15;
    ViewTest::Row chest;
    chest.number = 7;
    chest.index = 17;
    ViewTest::Row eeg;
    eeg.index = 3;
    m_edit.study.SetChannels({flow, chest, eeg});
    Curve(15, 6);
    Curve(17, 7);
    Curve(3, 770);
    CEventEdits edits(m_edit.Sources());
    // Must come before the removal, because a curve inside the binding is treated differently from
    // a free one.
    edits.BindRespiratoryCurves(-1);
    ASSERT_EQ(edits.RemoveWave(15), 1);
    ASSERT_EQ(edits.RemoveWave(3), 1);
    // Removing the bound flow wave sets ShowFlag to 0, and both its WaveOrder and its curve stay.
    // Removing the free EEG wave sets ShowFlag to 2 and WaveOrder to -1, and its curve leaves the
    // container. The chest row keeps its values.
    EXPECT_EQ(
        m_edit.study.Rows("SELECT WaveIndex, ShowFlag, WaveOrder FROM ChannelInfoTable ORDER BY WaveIndex"),
        (std::vector<std::string>{"3|2|-1", "15|0|15", "17|1|17"}));
    EXPECT_NE(m_edit.study.Container().GetCurveByID(15), nullptr);
    EXPECT_EQ(m_edit.study.Container().GetCurveByID(3), nullptr);
}

} // namespace

// Adding and removing waves: the add-wave dialog's choice on the curves and
// in ChannelInfoTable (ShowFlag, WaveOrder after the display order), a
// hidden curve shown again with its events, and the default event type of
// the shown curves with the bad-data display switched on and off.

#include "EditFixture.h"

#include "analysis/shell/AnalysisMessages.h"
#include "analysis/view/CEventDisplay.h"
#include "analysis/view/CEventEdits.h"
#include "analysis/view/CWaveCommands.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::View;
using QEL::VY7::Curve::CKXCurve;

namespace {

// Builds one ChannelInfoTable row. The number is the channel code kept as WaveNumber, and the
// index is the WaveIndex, which doubles as the curve's id: Flow is code 6 drawn as curve 15.
ViewTest::Row Channel(const std::string& name, int number, int index, int showFlag = 1) {
    ViewTest::Row row;
    row.name = name;
    row.number = number;
    row.index = index;
    row.showFlag = showFlag;
    return row;
}

// Each test starts from curves 3, 15 and 17 on display and curve 4 stored with ShowFlag 2 but not
// built. The commands work on the same maps, sources and builders that SetUp filled.
class WaveCommandTest : public testing::Test {
protected:
    void SetUp() override {
        // Both tables are emptied so that a test sees only the events and the type-to-wave links
        // it inserts itself.
        m_edit.study.Exec("DELETE FROM EventsLogTable");
        m_edit.study.Exec("DELETE FROM EventTypeNumberToWaveNumberTable");
        m_edit.study.SetChannels({Channel("C3-M2", 770, 3), Channel("C4-M1", 1025, 4, 2),
                                  Channel("Flow", 6, 15), Channel("Chest", 7, 17)});
        m_sources = m_edit.Sources();
        // The map is hooked in before the sources go to the builders and edits, so they look up
        // curves in the same m_maps the test checks.
        m_sources.curveWave = &m_maps.curveWave;
        m_builders = std::make_unique<CViewCurveBuilders>(m_sources, m_respirationWave);
        // The curves as the load built them: every channel with ShowFlag 1.
        for (const auto& row : Rows())
            if (row.ShowFlag == 1) {
                m_maps.curveWave[static_cast<unsigned>(row.WaveIndex)] = row.WaveNumber;
                m_maps.waveCurve[row.WaveNumber] = static_cast<unsigned>(row.WaveIndex);
                m_builders->AddCurveByKind(row, 2000, 32000);
            }
        // Binding starts from -1, meaning no wave bound yet, and has to run after the curves
        // exist; the first test expects it to settle on Flow's code 6.
        m_respirationWave = CEventEdits(m_sources).BindRespiratoryCurves(-1);
        // Notices raised while setting up are dropped, so a test can compare the whole list with
        // what its own command sent.
        m_edit.notices.notices.clear();
    }
    std::vector<ChannelInfoRow> Rows() {
        std::vector<ChannelInfoRow> rows;
        auto& db = m_edit.study.Context().m_db;
        db.OpenAnalysisDb(m_edit.study.Files().AnalysisFolder());
        db.SelectChannelInfo("SELECT * FROM ChannelInfoTable ORDER BY WaveIndex ASC", {}, rows);
        db.CloseAnalysisDb();
        return rows;
    }
    // The dialog's answer: ShowFlag 1 for the ticked channel codes, 2 for the others.
    AddWaveChoice Choose(std::vector<int> ticked) {
        // Every row gets 1 or 2, including rows that were hidden with 0. Choose({1025, 7})
        // therefore turns 770 and 6 to 2 and leaves the other fields as stored.
        AddWaveChoice choice;
        choice.accepted = true;
        choice.before = Rows();
        for (ChannelInfoRow row : choice.before) {
            row.ShowFlag = std::find(ticked.begin(), ticked.end(), row.WaveNumber) != ticked.end() ? 1 : 2;
            choice.result.push_back(row);
        }
        return choice;
    }
    std::vector<std::string> Stored() {
        return m_edit.study.Rows(
            "SELECT WaveNumber, ShowFlag, WaveOrder FROM ChannelInfoTable ORDER BY WaveIndex");
    }
    // Lists curve ids in display order and multiplies the id of a hidden curve by 100, so one
    // comparison checks order and visibility together: curve 15 hidden reads 1500.
    std::vector<unsigned> Order() {
        int count = 0;
        CKXCurve* const* curves = m_edit.study.Container().GetAllCurves(count);
        std::vector<unsigned> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(curves[i]->GetID() * (curves[i]->IsVisible() ? 1 : 100));
        return ids;
    }
    CWaveCommands Commands() { return CWaveCommands(m_sources, m_maps, *m_builders); }

    ViewTest::EditStudy m_edit;
    WaveMaps m_maps;
    EditSources m_sources;
    int m_respirationWave = -1;
    std::unique_ptr<CViewCurveBuilders> m_builders;
};

TEST_F(WaveCommandTest, ChoiceIsStoredAndDrawnWithWaveOrderAfterTheDisplay) {
    ASSERT_EQ(Order(), (std::vector<unsigned>{3, 15, 17}));
    ASSERT_EQ(m_respirationWave, 6);
    // Flow heads the binding (hidden), C3-M2 removed, C4-M1 built, chest kept.
    ASSERT_EQ(Commands().AddWaves(Choose({1025, 7}), 0, false, m_respirationWave), 1);
    // The hidden curve keeps its place at the top, and the newly built curve 4 joins at the
    // bottom.
    EXPECT_EQ(Order(), (std::vector<unsigned>{1500, 17, 4}));
    // Shown channels take their display position: 17 is at 1 and 4 at 2, because hidden curve 15
    // still counts as 0. The removed channel gets -1, and the hidden one keeps its old 15.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"770|2|-1", "1025|1|2", "6|0|15", "7|1|1"}));
    EXPECT_EQ(m_maps.waveCurve.at(1025), 4u);
    EXPECT_EQ(m_maps.curveWave.at(4), 1025);
    EXPECT_EQ(m_respirationWave, 6);
    EXPECT_EQ(m_edit.notices.Messages(), std::vector<QEL::Win32::UINT>{UWM_PROPERTIES_CHANNELS_CHANGED});

    // Flow ticked again: the hidden curve comes back at the bottom with its
    // events, once; no second curve is built.
    m_edit.study.Exec("INSERT INTO EventTypeToEventSubtype VALUES ('T', 5, 'S', 1, 'K', 'L', 0, 0, 255)");
    // Type 5 links the three inserted rows, wave 6 ties the link and the event to Flow, and 9 is
    // the event id counted below.
    m_edit.study.Exec("INSERT INTO EventTypeNumberToWaveNumberTable VALUES ('E', 5, 'W', 6, 1, 0, 1, 0, 1)");
    m_edit.study.Exec("INSERT INTO EventsLogTable VALUES (9, 0, 1, 1, 1000, 12000, '', 0, 5, 6)");
    ASSERT_EQ(Commands().AddWaves(Choose({1025, 7, 6}), 0, false, m_respirationWave), 1);
    const std::vector<unsigned> order = Order();
    EXPECT_EQ(order.size(), 3u);
    EXPECT_EQ(std::count(order.begin(), order.end(), 15u), 1);
    EXPECT_EQ(m_edit.study.Rows("SELECT ShowFlag FROM ChannelInfoTable WHERE WaveNumber = 6"),
              std::vector<std::string>{"1"});
    const auto& events = m_edit.study.Container().GetCurveByID(15)->GetEvents(CKXCurve::EventGroup0);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const auto& e) { return e.GetID() == 9u; }), 1);
    // WaveOrder follows the new display positions.
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(m_edit.study.Rows("SELECT WaveOrder FROM ChannelInfoTable WHERE WaveIndex = " +
                                    std::to_string(order[i])),
                  std::vector<std::string>{std::to_string(i)});
}

TEST_F(WaveCommandTest, CancelledDialogOnlyRebinds) {
    // An empty choice would switch every channel to 2 if it were applied, so unchanged rows below
    // prove that the result was ignored.
    AddWaveChoice cancelled = Choose({});
    cancelled.accepted = false;
    // Reset by hand so that the return to 6 can only come from the rebinding.
    m_respirationWave = -1;
    EXPECT_EQ(Commands().AddWaves(cancelled, 0, false, m_respirationWave), 0);
    EXPECT_EQ(m_respirationWave, 6);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"770|1|3", "1025|2|4", "6|1|15", "7|1|17"}));
    EXPECT_EQ(Order(), (std::vector<unsigned>{3, 15, 17}));
}

TEST_F(WaveCommandTest, UnstorableChoiceLeavesTheCurvesAsTheyWere) {
    // The choice has to be made before the rename, since Choose reads ChannelInfoTable.
    const AddWaveChoice choice = Choose({1025, 7});
    m_edit.study.Exec("ALTER TABLE ChannelInfoTable RENAME TO ChannelInfoKept");
    EXPECT_EQ(Commands().AddWaves(choice, 0, false, m_respirationWave), 0);
    EXPECT_EQ(Order(), (std::vector<unsigned>{3, 15, 17}));
    EXPECT_EQ(m_edit.messages.keys, std::vector<std::string>{"ANALYSIS_EDIT_NOT_STORED"});
}

TEST_F(WaveCommandTest, RemovedWaveRenumbersTheOthers) {
    CWaveCommands commands = Commands();
    ASSERT_EQ(commands.RemoveWave(3), 1);
    // Curves 15 and 17 move up to 0 and 1. C4-M1 is not on display, so its WaveOrder stays 4.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"770|2|-1", "1025|2|4", "6|1|0", "7|1|1"}));
    ASSERT_EQ(commands.RemoveWave(15), 1); // heads the binding: hidden
    EXPECT_EQ(Stored(), (std::vector<std::string>{"770|2|-1", "1025|2|4", "6|0|0", "7|1|1"}));
    // A curve removed or hidden in the curve window.
    ASSERT_EQ(commands.SetChannelShowFlag(0, 17), 1);
    // Curve 4 was never built here; the call still updates its row. Flag 2 sets WaveOrder to -1,
    // whereas flag 0 in the call before left it at 1.
    ASSERT_EQ(commands.SetChannelShowFlag(2, 4), 1);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"770|2|-1", "1025|2|-1", "6|0|0", "7|0|1"}));
}

TEST_F(WaveCommandTest, DefaultEventsOfShownCurvesFollowTheAnalysedType) {
    m_edit.study.SetChannels({Channel("C3-M2", 770, 3), Channel("Snore", 5126, 5), Channel("Leg", 3856, 6),
                              Channel("Hidden", 3342, 7, 0)});
    m_edit.study.Exec("DELETE FROM EventTypeToEventSubtype WHERE EventType_Number = 6");
    m_edit.study.Exec("INSERT INTO EventTypeToEventSubtype VALUES ('T', 6, 'S', 3, 'K', 'L', 0, 0, 255)");
    // Subtype 1 is inserted after 3, so the 0x601 expected for curve 5 shows that insertion order
    // does not decide the default.
    m_edit.study.Exec("INSERT INTO EventTypeToEventSubtype VALUES ('T', 6, 'S', 1, 'K', 'L', 0, 0, 255)");
    m_edit.study.Exec(
        "INSERT INTO EventTypeNumberToWaveNumberTable VALUES ('E', 6, 'W', 5126, 1, 0, 1, 0, 1)");
    m_edit.study.Exec(
        "INSERT INTO EventTypeNumberToWaveNumberTable VALUES ('E', 8, 'W', 3856, 1, 0, 1, 0, 1)");
    m_edit.study.Exec(
        "INSERT INTO EventTypeNumberToWaveNumberTable VALUES ('E', 8, 'W', 3342, 1, 0, 1, 0, 1)");
    auto& container = m_edit.study.Container();
    // SetUp built curves only for the channels it stored itself, so these three are added by hand;
    // curve 3 is still there from SetUp.
    for (unsigned id : {5u, 6u, 7u})
        container.AddCurve(id, CKXCurve::TypeWaveform, 1);
    // Adding is enabled beforehand so that the 0 expected later shows it being switched off for a
    // curve without any linked event type.
    container.GetCurveByID(3)->EnableAddEvent(1);
    // A marker value on the ShowFlag 0 channel. Its wave does have a link to type 8, so keeping
    // 0x999 shows that the hidden channel was skipped for its flag.
    container.GetCurveByID(7)->SetDefaultEvent(CKXCurve::EventGroup0, 0x999);

    CWaveCommands commands = Commands();
    commands.OnShowBadData(true);
    for (unsigned id : {3u, 5u, 6u})
        EXPECT_EQ(container.GetCurveByID(id)->GetDefaultEventType(), 0x101u) << id;
    commands.OnShowBadData(false);
    // The type holds the event type in the high byte and the subtype in the low one: 0x802 is type
    // 8, subtype 2.
    struct Case {
        unsigned id;
        unsigned type;
        int addEnabled;
    } cases[] = {{3, 0x101, 0}, {5, 0x601, 1}, {6, 0x802, 1}, {7, 0x999, 1}};
    for (const Case& c : cases) {
        const CKXCurve* curve = container.GetCurveByID(c.id);
        EXPECT_EQ(curve->GetDefaultEventType(), c.type) << c.id;
        EXPECT_EQ(curve->IsAddEventEnabled(curve->GetDefaultEventGroup()) != 0, c.addEnabled != 0) << c.id;
    }
}

} // namespace

// The curve handler of the signal view called as the curve library calls
// it: wheel zoom stored per channel, measuring and tooltip texts, context
// menus, removed curves, the wheel during automatic page turning; and the
// typed keys and marker attributes beside it.

#include "EditFixture.h"

#include "analysis/shell/AnalysisMessages.h"
#include "analysis/view/CDisplayAttributes.h"
#include "analysis/view/CMyKXHandler.h"
#include "analysis/view/CViewKeys.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXEvent.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::View;
using QEL::VY7::Curve::CKXCurve;
using QEL::VY7::Curve::Element::CKXEvent;

namespace {

// Stands in for the view and notes what the handler asks of it. The position is fixed at 60 s, so
// seek targets can be worked out, and autoTurning is set by the tests to play the view during
// automatic page turning.
class FakeHost : public CIViewHandlerHost {
public:
    int CurveRemoved(unsigned curveId, int showFlag) override {
        removed.emplace_back(curveId, showFlag);
        return 1;
    }
    void WheelScroll(int notches) override { wheel.push_back(notches); }
    bool IsAutoTurning() const override { return autoTurning; }
    int PositionSeconds() const override { return 60; }
    // Keeps a copy of the menu and drops the position; the tests look at the entries alone.
    void ShowMenu(const ViewMenu& menu, QPoint) override { menus.push_back(menu); }

    std::vector<std::pair<unsigned, int>> removed;
    std::vector<int> wheel;
    std::vector<ViewMenu> menus;
    bool autoTurning = false;
};

// Builds a channel row from the fields these tests use and leaves the rest at the defaults of Row.
// The index has to match the curve id used in SetUp.
ViewTest::Row Channel(const std::string& name, int number, int index, double sensitivity = 150) {
    ViewTest::Row row;
    row.name = name;
    row.number = number;
    row.index = index;
    row.sensitivity = sensitivity;
    return row;
}

// Turns a menu into comparable texts: the command number of an entry, or "-" for a separator.
std::vector<std::string> Texts(const ViewMenu& menu) {
    std::vector<std::string> texts;
    for (const ViewMenuItem& item : menu.items)
        texts.push_back(item.separator ? "-" : std::to_string(item.command));
    return texts;
}

class HandlerTest : public testing::Test {
protected:
    void SetUp() override {
        // Tests insert events with ids of their own choice and compare the whole table, so it has
        // to start empty.
        m_edit.study.Exec("DELETE FROM EventsLogTable");
        m_edit.study.SetChannels({Channel("C3-M2", 770, 3), Channel("LA-RA", 4370, 10, 1.5),
                                  Channel("Leg", 3342, 20), Channel("SpO2", 21, 21)});
        // Ties the leg channel to event type 8, the type whose sub-types its event menu offers.
        m_edit.study.Exec("UPDATE ChannelInfoTable SET EventNumber = 8 WHERE WaveNumber = 3342");
        auto& container = m_edit.study.Container();
        // Pairs of curve id and wave number. They repeat the channel rows above, and curveWave
        // records the same link for the edit sources.
        for (auto [index, code] :
             {std::pair{3u, 770}, std::pair{10u, 4370}, std::pair{20u, 3342}, std::pair{21u, 21}}) {
            CKXCurve* curve = container.AddCurve(index, CKXCurve::TypeWaveform, 1);
            curve->SetMainTitleText("T" + std::to_string(index));
            m_edit.curveWave[index] = code;
        }
        m_handler = std::make_unique<CMyKXHandler>(m_edit.Sources(), m_host);
    }
    // Looks a curve up by the id given in SetUp, so Curve(3) is C3-M2 and Curve(10) the ECG.
    CKXCurve* Curve(unsigned id) { return m_edit.study.Container().GetCurveByID(id); }

    // Members are destroyed in reverse order, so the handler goes before the study and the host it
    // works with. Keep it last.
    ViewTest::EditStudy m_edit;
    FakeHost m_host;
    std::unique_ptr<CMyKXHandler> m_handler;
};

} // namespace

TEST_F(HandlerTest, WheelZoomOverTheTitleIsStoredOnlyWhenAllowed) {
    int lo = 0;
    int hi = 0;
    // One notch doubles the zoom and halves the sensitivity from 150 to 75. The new range is half
    // of that to either side, 37.5 cut to 37.
    m_handler->PreZoomCurve(Curve(3), 1, {}, -1000, 1000, lo, hi);
    EXPECT_EQ(lo, -37);
    EXPECT_EQ(hi, 37);
    EXPECT_EQ(Curve(3)->GetSubTitleText(), "75.000uV");
    EXPECT_EQ(m_edit.study.Rows(
                  "SELECT Zoom, typeof(Zoom), Sensitivity FROM ChannelInfoTable WHERE WaveNumber = 770"),
              std::vector<std::string>{"2.0000|text|75.0"});

    // The ECG curve (id 10) at 1.5 would go below 1.0: refused, nothing stored.
    m_handler->PreZoomCurve(Curve(10), 1, {}, -1000, 1000, lo, hi);
    // A refused zoom hands back the range that was passed in, not zeros or the values of the
    // previous call.
    EXPECT_EQ(lo, -1000);
    EXPECT_EQ(hi, 1000);
    EXPECT_EQ(m_edit.study.Rows("SELECT Zoom, Sensitivity FROM ChannelInfoTable WHERE WaveNumber = 4370"),
              std::vector<std::string>{"1|1.5"});
    // The call after a zoom sends the notice to show the curve's properties; PreZoomCurve does the
    // storing.
    m_handler->ZoomCurve(Curve(3), lo, hi, 0, 0);
    ASSERT_FALSE(m_edit.notices.notices.empty());
    EXPECT_EQ(m_edit.notices.notices.back().message, UWM_SHOW_CURVE_PROPERTIES);
    EXPECT_EQ(m_edit.notices.notices.back().lParam, -1);
}

TEST_F(HandlerTest, CallipersAndEventTooltipTexts) {
    Curve(3)->SetSubTitleText("75uV");
    Curve(3)->SetVAxisTitleRange(-50, 50);
    std::string text;
    // The times are 61500 ms apart, shown as 1 minute and 1.50 s. The height of 50 is half of the
    // title range of 100, hence half of 75uV. The 75 comes from the subtitle, since the channel
    // row still says 150.
    m_handler->Callipers(Curve(3), 1000, 0, 62500, 50, text);
    EXPECT_EQ(text, "T3 01:1.50, 37.5000uV");

    m_edit.study.Context().m_strStartHour = "22";
    m_edit.study.Context().m_strStartMinute = "00";
    m_edit.study.Context().m_strStartSecond = "00";
    // Starts one minute after the recording start of 22:00:00. The length is 1 h 2 min 3.45 s; the
    // search below covers its minutes and seconds, where 3.45 appears as 3.4.
    CKXEvent* event = Curve(3)->AddEvent(CKXCurve::EventGroup0, 0x301, 7, 60000, 60000 + 3723450);
    const std::string tip = m_handler->EventTipText(Curve(3), event);
    EXPECT_NE(tip.find("22:01:00"), std::string::npos) << tip;
    EXPECT_NE(tip.find(" 2:3.4<br>"), std::string::npos) << tip;
}

TEST_F(HandlerTest, ContextMenusFollowTheClickedPlaceAndTheChannel) {
    // With the flag set, a click beside the curves offers one command and a click on a curve adds
    // a second. Without it, a place with no curve has no menu at all.
    EXPECT_EQ(Texts(m_handler->CurveMenu(nullptr, true)), std::vector<std::string>{"3025"});
    EXPECT_EQ(Texts(m_handler->CurveMenu(Curve(3), true)), (std::vector<std::string>{"3025", "3026"}));
    EXPECT_TRUE(m_handler->CurveMenu(nullptr, false).items.empty());
    EXPECT_EQ(m_handler->CurveMenu(Curve(3), false).items.back().command, CMyKXHandler::kCmdUserMarker);

    // An event of group 2 gets no menu, so the host must not be called.
    CKXEvent* wave = Curve(3)->AddEvent(CKXCurve::EventGroup2, 0xA01, 1, 0, 1000);
    m_handler->ContextMenuOnEvent(Curve(3), wave, {});
    EXPECT_TRUE(m_host.menus.empty());

    // The leg channel 3342 offers its type's sub-types without sub-type 2.
    CKXEvent* leg = Curve(20)->AddEvent(CKXCurve::EventGroup0, 0x801, 2, 0, 1000);
    const ViewMenu menu = m_handler->EventMenu(Curve(20), leg);
    ASSERT_GE(menu.items.size(), 2u);
    EXPECT_EQ(menu.items.back().command, CMyKXHandler::kCmdDeleteEvent);
    // The command of a sub-type entry is its message id, read from the catalogue here so that the
    // test does not depend on the numbering.
    std::vector<std::string> offered =
        m_edit.study.Rows("SELECT MessageID FROM EventTypeToEventSubtype WHERE EventType_Number = 8 AND "
                          "EventType_SubtypeNumber = 2");
    ASSERT_EQ(offered.size(), 1u);
    for (const ViewMenuItem& item : menu.items)
        EXPECT_NE(std::to_string(item.command), offered.front());
}

TEST_F(HandlerTest, RemovedCurvesAndTheWheelGoToTheView) {
    EXPECT_EQ(m_handler->RemoveCurve(Curve(3), 1), 1);
    EXPECT_EQ(m_handler->RemoveCurve(Curve(10), 0), 1);
    // The show flag does not arrive unchanged: 1 reaches the view as 2, while 0 stays 0.
    EXPECT_EQ(m_host.removed, (std::vector<std::pair<unsigned, int>>{{3u, 2}, {10u, 0}}));
    EXPECT_EQ(m_edit.notices.notices.back().message, UWM_PROPERTIES_CHANNELS_CHANGED);

    m_handler->MouseWheelOnCurve(Curve(3), {}, -2);
    EXPECT_EQ(m_host.wheel, std::vector<int>{-2});
    EXPECT_EQ(m_edit.notices.notices.back().message, UWM_VIDEO_SEEK);
    // The seek notice carries milliseconds, worked out from the host's position of 60 s.
    EXPECT_EQ(m_edit.notices.notices.back().lParam, 62000);
    m_host.autoTurning = true;
    m_handler->MouseWheelOnCurve(Curve(3), {}, -1);
    m_handler->MouseWheelOnCurve(nullptr, {}, -1);
    // During automatic turning the wheel is ignored, with or without a curve under it, so the
    // first scroll remains the only one.
    EXPECT_EQ(m_host.wheel.size(), 1u);
}

TEST_F(HandlerTest, LetterKeysRetypeOnlyRespiratoryEvents) {
    m_edit.study.Exec("INSERT INTO EventsLogTable VALUES (4, 0, 1, 1, 0, 20000, '', 0, 5, 6)");
    m_edit.study.Exec("INSERT INTO EventsLogTable VALUES (5, 0, 1, 1, 0, 20000, '9|9|9', 0, 4, 21)");
    // The element ids 4 and 5 are the row ids inserted above; that link lets a retyped element
    // update its row.
    CKXEvent* resp = Curve(3)->AddEvent(CKXCurve::EventGroup0, 0x501, 4, 0, 20000);
    CKXEvent* spo2 = Curve(21)->AddEvent(CKXCurve::EventGroup0, 0x401, 5, 0, 20000);
    CViewKeys keys(m_edit.Sources());

    // C stands for sub-type 2, so 0x501 becomes 0x502 on the curve, the table row follows and the
    // event lists are told to reload.
    EXPECT_EQ(keys.RetypeByKey(resp, 'C'), 1);
    EXPECT_EQ(resp->GetType(), 0x502u);
    EXPECT_EQ(m_edit.notices.notices.back().message, UWM_RELOAD_EVENT_LISTS);
    // A letter without a meaning and an event of another type both return 0 and change nothing.
    EXPECT_EQ(keys.RetypeByKey(resp, 'x'), 0);
    EXPECT_EQ(keys.RetypeByKey(spo2, 'C'), 0);
    EXPECT_EQ(spo2->GetType(), 0x401u);
    EXPECT_EQ(m_edit.study.Rows("SELECT ID, EventsLog_EventSubtypeNum FROM EventsLogTable ORDER BY ID"),
              (std::vector<std::string>{"4|2", "5|1"}));

    // A sub-type missing from the catalogue changes nothing.
    m_edit.study.Exec(
        "DELETE FROM EventTypeToEventSubtype WHERE EventType_Number = 5 AND EventType_SubtypeNumber = 4");
    // H stands for the sub-type 4 just deleted. The lookup has to come before the change, or the
    // element would end up with a type the catalogue does not know.
    EXPECT_EQ(keys.RetypeByKey(resp, 'H'), 0);
    EXPECT_EQ(resp->GetType(), 0x502u);
}

TEST_F(HandlerTest, StageKeysAreLookedUpAsValues) {
    auto& context = m_edit.study.Context();
    // Stage keys are looked up for the current marker set, so this has to agree with the
    // AdultMarker of the query below.
    context.m_nAdultMarker = 0;
    CViewKeys keys(m_edit.Sources());
    const auto rows = m_edit.study.Rows("SELECT SleepType_SubtypeNumber FROM SleepStageTypeTable WHERE "
                                        "SleepType_SubtypeShortCutKey = '2' AND "
                                        "AdultMarker = 0");
    ASSERT_EQ(rows.size(), 1u);
    // The expected code is read from the catalogue, so the test holds whatever number the stage
    // has.
    EXPECT_EQ(keys.StageOfKey("2").stageCode, std::stoi(rows.front()));
    // Keys with quotes are compared as plain text and match no row, just like an unknown or an
    // empty key; -1 means no stage.
    for (const char* key : {"'", "' OR '1'='1", "q", ""})
        EXPECT_EQ(keys.StageOfKey(key).stageCode, -1) << key;
    EXPECT_EQ(
        m_edit.study.Rows("SELECT COUNT(*) FROM SleepStageTypeTable WHERE SleepType_SubtypeShortCutKey = '2'")
            .size(),
        1u);
}

TEST_F(HandlerTest, MarkerCatalogueRowsNameTheirElementTypes) {
    m_edit.study.Exec("DELETE FROM TechnicianMarkerTable");
    m_edit.study.Exec(
        "INSERT INTO TechnicianMarkerTable (EventType_Type, EventType_Number, EventType_Subtype, "
        "EventType_SubtypeNumber, EventType_SubtypeLabelIni, EventType_SubtypeLabel, MessageID, "
        "MarkerType, EventType_SubtypeColor) VALUES ('M', 9, 'Cal', 100, 'daq_biological_calibration_start', "
        "'  Eyes  ', 2900, 0, 255), ('M', 9, 'Note', 150, 'TECHNICIAN_MARKER_TYPE_Marker', '', 2901, 1, "
        "4660)");
    CDisplayAttributes attributes(m_edit.Sources().view);
    // Counts the catalogue rows read, not the element types set up: two rows lead to at least the
    // four types checked below.
    ASSERT_EQ(attributes.LoadMarkerDisplayAttributes(), 2);
    auto& container = m_edit.study.Container();
    // The calibration row carries sub-type 100, but its start, middle and fail forms are expected
    // at 44, 45 and 46. The name joins the label, trimmed of blanks, and the key with its ending
    // exchanged.
    EXPECT_EQ(container.GetElementAttr((9u << 8) + 44).name, "Eyes---daq_biological_calibration_start");
    EXPECT_EQ(container.GetElementAttr((9u << 8) + 45).color, 0xFF00u);
    EXPECT_EQ(container.GetElementAttr((9u << 8) + 46).name, "Eyes---daq_biological_calibration_fail");
    // With an empty label the name is the key alone, without the dashes, and the row keeps its own
    // sub-type and colour.
    EXPECT_EQ(container.GetElementAttr((9u << 8) + 150).name, "TECHNICIAN_MARKER_TYPE_Marker");
    EXPECT_EQ(container.GetElementAttr((9u << 8) + 150).color, 4660u);
}

/*
 * Plays the part of the curve library towards the review handlers: it puts events and labels on
 * curves, calls the change, menu, zoom and tooltip callbacks, and checks the answers. The handler
 * works through the controller, which holds the rules, the windows and the recording, and results
 * are looked up on the curves and in the analysis database. Menus are answered by an override and
 * message boxes by a hook, so no test waits for a user. Arousals change curves through queued
 * work, so those tests must process Qt events before they look at the curves.
 */
#include "suitecommon/review/CHisCurveHandler.h"

#include "curve/CKXEvent.h"
#include "curve/CKXLabel.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CTechnicianMarkerLogDao.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "suitecommon/review/CHisCurveController.h"
#include "suitecommon/review/CHisMagnifierHandler.h"
#include "suitecommon/review/CHisStageHandler.h"
#include "suitecommon/review/CReviewMenu.h"
#include "suitecommon/review/tests/ReviewTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sqlite3.h>

#include <string>
#include <vector>

using namespace ChannelTest;
using QEL::VY7::Common::CHisCurveController;
using QEL::VY7::Common::CHisCurveHandler;
using QEL::VY7::Common::CHisMagnifierHandler;
using QEL::VY7::Common::CReviewMenu;
using QEL::VY7::Common::ReviewMenu;
using QEL::VY7::Curve::Element::CKXEvent;
using QEL::VY7::Curve::Element::CKXLabel;
using ReviewTest::Study;
namespace DAL = QEL::VY7::DAL;
namespace Entity = QEL::VY7::Entity;
namespace UI = QEL::UI;

namespace {

constexpr int kFlow = 6;
constexpr int kSpO2 = 21;
constexpr int kC4 = 1025;
constexpr int kC3 = 770;
const auto kGroup0 = CKXCurve::EventGroup0;

// A handler whose menus answer with a preset command.
class AnsweringHandler : public CHisCurveHandler {
public:
    using CHisCurveHandler::CHisCurveHandler;
    unsigned answer = 0;

protected:
    // The offered items are ignored, so a preset command is returned whether or not the menu holds
    // it.
    unsigned ShowMenu(const ReviewMenu&, QPoint) override { return answer; }
};

// SpO2 at 1 Hz: seconds 0-9 all 100, 10-19 a dip to 93, 20-29 a 101 at 25.
std::uint16_t Saturation(std::int64_t i) {
    // Starts at 98 in second 10, falls to 93 in second 13 and ends at 98 in second 19.
    static const std::uint16_t dip[] = {97, 98, 96, 93, 94, 95, 96, 97, 97, 98};
    if (i < 10)
        return 100;
    if (i < 20)
        return dip[i - 10];
    // The single 101 lies above 100 percent and is enough to turn the stored detail of an event
    // over seconds 20 to 29 into dashes.
    return i == 25 ? 101 : 95;
}

// A J8 Pro study with flow, SpO2, C4 and C3 curves over a 40-second SpO2
// recording; rules set to known values; message boxes recorded.
class ReviewHandlerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_study.IsReady());
        // The recording must be written before it is opened, and opened before Init receives its
        // address.
        MakeRecording(m_scratch.Root() / "rec", kSpO2, 1, SecondsFrom(0, 40), Saturation);
        ASSERT_TRUE(
            m_recording.Open(m_scratch.Root() / "rec", QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0));
        std::vector<ChannelInfo> definitions{Definition(kFlow, 25), Definition(kSpO2, 1), Definition(kC4, 25),
                                             Definition(kC3, 25)};
        std::vector<std::uint32_t> protocol{kFlow, kSpO2, kC4, kC3};
        m_set.LoadChannels(definitions);
        m_set.FilterChannelByProtocol(protocol.data(), static_cast<int>(protocol.size()));
        ReviewTest::MakeSignalWindow(m_signal, 30000);
        ReviewTest::MakeHypnogram(m_hypnogram);
        m_controller.Init(0, &m_set, &m_signal, &m_hypnogram, &m_recording, nullptr);
        auto& rules = m_controller.GetRules();
        // The rule limits are in seconds while events are in milliseconds, so 10 and 120 allow
        // 10000 to 120000.
        rules.m_ruleRes.MinTime = 10;
        rules.m_ruleRes.MaxTime = 120;
        rules.m_ruleSpO2.MinODSecond = 3;
        rules.m_ruleSpO2.MaxODSecond = 120;
        // The main channel C4 is put second, so code that just took the first row would fail. One
        // test also relies on it being the last row.
        rules.m_arousalWaveSelect.clear();
        rules.m_arousalWaveSelect.push_back(Select(kC3, 0));
        rules.m_arousalWaveSelect.push_back(Select(kC4, 1));
        UI::CMessageBox::SetAnswerHook([this](const UI::MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return UI::MessageAnswer::Ok;
        });
    }
    // The hook captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { UI::CMessageBox::SetAnswerHook(nullptr); }

    static Entity::CharacteristicWaveSelect Select(int code, int main) {
        Entity::CharacteristicWaveSelect row;
        row.EventTypeNumber = 3;
        row.WaveNameNumber = code;
        row.CurrentMainWaveFlag = main;
        return row;
    }
    fs::path Db() { return m_study.Paths().GetAnalysisDBPath(); }
    CKXCurve* Curve(int code) const { return m_controller.GetCurveByDataID(code); }
    // What the curve library does for a newly drawn event: add it, then ask.
    int Draw(int code, unsigned type, int start, int end, CKXEvent** drawn = nullptr) {
        // The event starts with ID 0. When it is accepted, the handler gives it the ID of its new
        // database row.
        CKXEvent* event = Curve(code)->AddEvent(kGroup0, static_cast<int>(type), 0, start, end);
        if (drawn)
            *drawn = event;
        const int kept = m_handler.EventChange(Curve(code), event, nullptr);
        // A refused event still has ID 0, which is how it is found for removal. A caller should
        // therefore use the pointer in drawn only after a result of 1.
        if (!kept)
            Curve(code)->RemoveEvent(0u);
        return kept;
    }
    std::vector<Entity::EventsLog> Rows() {
        std::vector<Entity::EventsLog> rows;
        // Opens the database again on each call, so the rows returned have really been written and
        // are not just held by the controller.
        DAL::CEventsLogDao(Db()).GetAllEventLog(rows);
        return rows;
    }
    int BoxKind(int& action, int& id) const {
        int kind = 0;
        void* record = nullptr;
        m_controller.GetEventorMarkerChange(kind, action, record);
        // The record is untyped and kind decides the cast: 1 is an event row, and any other kind
        // is read as a marker row. Without a record the ID is 0.
        id = !record     ? 0
             : kind == 1 ? static_cast<Entity::EventsLog*>(record)->ID
                         : static_cast<Entity::TechnMarkerLog*>(record)->ID;
        return kind;
    }

    Scratch m_scratch;
    Study m_study{m_scratch.Root()};
    QEL::VY7::Buffer::CKXBuffer m_recording{1806, 0, 0};
    CVY7ChannelHistory m_set;
    CKXContainer m_signal;
    CKXContainer m_hypnogram;
    CHisCurveController m_controller;
    // Keeps a pointer to the controller, so it is declared after it and destroyed before it.
    AnsweringHandler m_handler{&m_controller};
    std::vector<std::string> m_messages;
};

} // namespace

TEST_F(ReviewHandlerTest, DrawnEventsMustLastWhatTheRulesAllow) {
    // Both limits are inclusive: 10000 and 120000 pass, while 9999 and 120001 do not. The upper
    // limit of 300000 for arousals is not among the rules set by the fixture.
    struct Case {
        unsigned type;
        int code;
        int duration;
        bool kept;
    } cases[] = {
        {0x501, kFlow, 9999, false},   {0x501, kFlow, 10000, true}, {0x501, kFlow, 120000, true},
        {0x501, kFlow, 120001, false}, {0x401, kSpO2, 2999, false}, {0x301, kC4, 300000, true},
        {0x301, kC4, 300001, false},   {0x501, kFlow, 0, false},
    };
    int start = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        m_messages.clear();
        const size_t before = Rows().size();
        // Steps of 400000 exceed the longest case, 300001, so no event overlaps an earlier one.
        start += 400000;
        CKXEvent* event = nullptr;
        EXPECT_EQ(Draw(c.code, c.type, start, start + c.duration, &event), c.kept ? 1 : 0);
        // A refused event must leave the table as it was.
        EXPECT_EQ(Rows().size(), before + (c.kept ? 1 : 0));
        if (c.kept) {
            EXPECT_TRUE(m_messages.empty());
            const Entity::EventsLog row = Rows().back();
            EXPECT_EQ(event->GetID(), static_cast<unsigned>(row.ID));
            EXPECT_EQ(row.StartTime, start);
            EXPECT_EQ(row.Duration, c.duration);
            // Frames count from one in 30-second steps: a start of 800000 gives 26 + 1 = 27.
            EXPECT_EQ(row.FrameIndex, start / 30000 + 1);
            EXPECT_EQ(row.ConfirmedFlag, 1);
            // The high byte is the main type, so 0x501 is stored as 5.
            EXPECT_EQ(row.EventTypeNum, static_cast<int>(c.type >> 8));
            int action = 0;
            int id = 0;
            EXPECT_EQ(BoxKind(action, id), 1);
            // Action 1 reports an added record; the moved marker in a later test reports 2.
            EXPECT_EQ(action, 1);
            EXPECT_EQ(id, row.ID);
        } else if (c.duration != 0) {
            // Fatal on purpose, since the next line reads the first message.
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_EQ(m_messages[0], QEL::LANGPACK::Tr("common_event_time_out_range"));
        }
    }
}

TEST_F(ReviewHandlerTest, SpO2EventsStoreInitialLowestAndLastSaturation) {
    struct Case {
        int start, end;
        const char* detail;
    } cases[] = {{0, 10000, "100|100|100"}, {10000, 20000, "98|93|98"}, {20000, 30000, "-|-|-"}};
    for (const Case& c : cases) {
        ASSERT_EQ(Draw(kSpO2, 0x401, c.start, c.end), 1);
        EXPECT_EQ(Rows().back().Detail, c.detail);
    }
    // The tooltip shows the stored detail.
    const int dip = Rows()[1].ID;
    EXPECT_EQ(m_handler.GetSpO2Detail(dip),
              QEL::LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_InitialSpo2") + ": 98, " +
                  QEL::LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_LowestSpo2") + ": 93, " +
                  QEL::LANGPACK::Tr("DOCKPANEL_EVENT_LIST_Detail_DesatSpo2") + ": 5");
}

TEST_F(ReviewHandlerTest, ArousalsGoToTheMainChannelAndNeverOverlapItsArousals) {
    // Placed straight on the curves without the callback, so they have no database rows and the
    // table is still empty after the refusal below.
    Curve(kC4)->AddEvent(kGroup0, 0x301, 90, 40000, 50000);
    Curve(kC3)->AddEvent(kGroup0, 0x301, 91, 100000, 105000);
    // Overlapping an arousal of the main channel: refused, nothing stored.
    EXPECT_EQ(Draw(kC3, 0x301, 45000, 55000), 0);
    // The event from 45000 to 55000 was drawn on C3, but it is compared with the arousal from
    // 40000 to 50000 on C4.
    EXPECT_TRUE(Rows().empty());
    // Stored with the main channel's code; only the new event moves, after the callback.
    ASSERT_EQ(Draw(kC3, 0x301, 60000, 70000), 1);
    const int id = Rows().back().ID;
    EXPECT_EQ(Rows().back().WaveNumber, kC4);
    // Runs the queued move. No event loop is running in the test, so the event would otherwise
    // stay on C3.
    QCoreApplication::processEvents();
    EXPECT_EQ(Curve(kC3)->GetEventByID(static_cast<unsigned>(id)), nullptr);
    ASSERT_NE(Curve(kC4)->GetEventByID(static_cast<unsigned>(id)), nullptr);
    EXPECT_EQ(Curve(kC4)->GetEventByID(static_cast<unsigned>(id))->GetStart(), 60000);
    // Event 91 was on C3 before, and it must not be carried along with the new one.
    EXPECT_NE(Curve(kC3)->GetEventByID(91), nullptr);
    // Without a curve of the main channel the event stays where it was drawn.
    m_controller.GetRules().m_arousalWaveSelect.back().WaveNameNumber = 999;
    ASSERT_EQ(Draw(kC3, 0x301, 80000, 90000), 1);
    const int lone = Rows().back().ID;
    // The row still gets the main channel's code, 999, although no curve shows that channel.
    EXPECT_EQ(Rows().back().WaveNumber, 999);
    QCoreApplication::processEvents();
    EXPECT_NE(Curve(kC3)->GetEventByID(static_cast<unsigned>(lone)), nullptr);
}

TEST_F(ReviewHandlerTest, ChangedEventsAndMovedMarkersAreWrittenOrUndone) {
    CKXEvent* event = nullptr;
    ASSERT_EQ(Draw(kFlow, 0x501, 0, 15000, &event), 1);
    // Copied because the event is edited in place, and the callback needs the state before the
    // edit.
    const CKXEvent old = *event;
    event->SetEnd(20000);
    EXPECT_EQ(m_handler.EventChange(Curve(kFlow), event, const_cast<CKXEvent*>(&old)), 1);
    EXPECT_EQ(Rows().back().Duration, 20000);
    // Too short after the change: refused, the row keeps its duration.
    const CKXEvent longer = *event;
    // 5 seconds is below the 10-second minimum, so the row must keep the 20000 written before.
    event->SetEnd(5000);
    EXPECT_EQ(m_handler.EventChange(Curve(kFlow), event, const_cast<CKXEvent*>(&longer)), 0);
    EXPECT_EQ(Rows().back().Duration, 20000);

    Entity::TechnMarkerLog marker{5, 1000, 107, 0, -1};
    ASSERT_EQ(DAL::CTechnicianMarkerLogDao(Db()).AddManyMarkerLog(&marker, 1), 1);
    // The label carries the row's ID, 5, which ties it to the stored marker. Its code is 0x900
    // plus 0x6B, which is 107.
    CKXLabel* label = m_signal.AddLabel(3000, 0x96B, 5);
    EXPECT_EQ(m_handler.LabelChange(&m_signal, label, nullptr), 1);
    Entity::TechnMarkerLog stored;
    ASSERT_EQ(DAL::CTechnicianMarkerLogDao(Db()).GetMarkerLogByID(5, stored), 1);
    // The row was stored with time 1000, so 3000 shows that the label's new position was written.
    EXPECT_EQ(stored.Time, 3000);
    int action = 0;
    int id = 0;
    EXPECT_EQ(BoxKind(action, id), 2);
    EXPECT_EQ(action, 2);
    EXPECT_EQ(id, 5);
}

TEST_F(ReviewHandlerTest, MenusOfferWhatTheCataloguesHold) {
    auto& rules = m_controller.GetRules();
    // A copy, because the catalogue is cut down below and has to be put back.
    const auto all = rules.m_technMarkers;
    // One catalogue marker: the curve menu holds only the user-defined item.
    rules.m_technMarkers.resize(1);
    EXPECT_EQ(CReviewMenu::CurveMenu(rules),
              (ReviewMenu{{CHisCurveController::ID_CURVE_ADD_USER_MARKER,
                           QEL::LANGPACK::Tr("TECHNICIAN_MARKER_TYPE_UserdefinedMarker")}}));
    rules.m_technMarkers = all;
    const ReviewMenu curveMenu = CReviewMenu::CurveMenu(rules);
    size_t placeable = 0;
    // The comparison adds 1 for each row of marker type 0 or 1.
    for (const auto& row : all)
        placeable += row.MarkerType == 0 || row.MarkerType == 1;
    // Items, one separator before the user-definable ones, a separator, the user item.
    EXPECT_EQ(curveMenu.size(), placeable + 3);
    EXPECT_EQ(curveMenu.back().command, CHisCurveController::ID_CURVE_ADD_USER_MARKER);
    // Marker types added in review (3) are never offered.
    rules.m_technMarkers.push_back(all.front());
    rules.m_technMarkers.back().MarkerType = 3;
    // With its own message ID the added row would be a new menu item if its type were offered.
    rules.m_technMarkers.back().MessageID = 4100;
    EXPECT_EQ(CReviewMenu::CurveMenu(rules), curveMenu);
    EXPECT_EQ(CReviewMenu::LabelMenu(rules, 3), (ReviewMenu{{CHisCurveController::ID_CURVE_DELETE_MARKER,
                                                             QEL::LANGPACK::Tr("daq_curve_delete_event")}}));

    // Events: the sub-types of the main type, then delete; stages have no menu.
    const ReviewMenu resMenu = CReviewMenu::EventMenu(rules, 0x501);
    // The two extra entries leave room for the delete command and at least one more item after the
    // sub-types.
    ASSERT_GE(resMenu.size(), rules.m_resSubTypes.size() + 2);
    // A menu command is 1024 plus the catalogue's message ID.
    EXPECT_EQ(resMenu.front().command, 1024u + static_cast<unsigned>(rules.m_resSubTypes.front().MessageID));
    EXPECT_EQ(resMenu.back().command, CHisCurveController::ID_CURVE_DELETE_EVENT);
    EXPECT_TRUE(CReviewMenu::EventMenu(rules, 0x201).empty());
    EXPECT_TRUE(CReviewMenu::EventMenu(rules, 0x901).empty());
}

TEST_F(ReviewHandlerTest, MenuCommandsReachTheController) {
    CKXEvent* event = nullptr;
    ASSERT_EQ(Draw(kFlow, 0x501, 0, 15000, &event), 1);
    m_handler.answer = CHisCurveController::ID_CURVE_DELETE_EVENT;
    m_handler.ContextMenuOnEvent(Curve(kFlow), event, QPoint(10, 10));
    // Deleting must clear both the database row and the event on the curve, which is checked next.
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Curve(kFlow)->GetEventByID(1), nullptr);
    // A marker placed from the curve menu lands at the time under the mouse.
    m_handler.answer = 1024 + 2828; // AHI begin
    // The time is turned into a pixel here and back into a time by the handler, so the stored
    // value can be slightly off; hence the tolerance of 50.
    m_handler.ContextMenuOnCurve(Curve(kFlow), QPoint(m_signal.HAxisValueToPoint(12000), 10), 0);
    std::vector<Entity::TechnMarkerLog> markers;
    DAL::CTechnicianMarkerLogDao(Db()).GetAllMarkerLog(markers);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_NEAR(markers[0].Time, 12000, 50);
    EXPECT_EQ(markers[0].SubtypeNum, 107);
}

TEST_F(ReviewHandlerTest, MagnifierZoomStopsAboveItsLimitAndRulersUseTheScale) {
    CHisMagnifierHandler* magnifier = m_handler.GetMagnifierHandler();
    ChannelInfo* info = CHisCurveController::ChannelOf(Curve(kC4));
    info->Sensitivity = 10;
    info->K = 1.0;
    struct Case {
        double zoom;
        int notches;
        double after;
    } cases[] = {{1.0, 1, 2.0}, {1.0, -1, 0.5}, {0.0001, -1, 0.0001}, {0.00011, -1, 0.000055}};
    for (const Case& c : cases) {
        info->Zoom = c.zoom;
        // Starting from -7 and 7 shows that a refused zoom writes the old range, -5 to 5, to the
        // outputs.
        int low = -7;
        int high = 7;
        magnifier->PreZoomCurve(Curve(kC4), c.notches, QPoint(), -5, 5, low, high);
        EXPECT_DOUBLE_EQ(info->Zoom, c.after) << c.zoom;
        if (c.after == c.zoom) {
            EXPECT_EQ(low, -5);
            EXPECT_EQ(high, 5);
        }
    }
    // 75 uV over the scale: Sensitivity / Zoom microvolts per scale step.
    struct Height {
        int sensitivity;
        double zoom;
        // With the axis 1000 wide, the first height is 1000 * 75 * 1.0 / 100 = 750. A zoom or
        // sensitivity of 0 must give 0 and not a division by zero.
        int height;
    } heights[] = {{100, 1.0, 750}, {100, 200.0, 150000}, {100, 0.0, 0}, {0, 1.0, 0}};
    Curve(kC4)->SetVAxisTitleRange(-500, 500);
    for (const Height& h : heights) {
        info->Sensitivity = h.sensitivity;
        info->Zoom = h.zoom;
        // No case expects -1, so it would reveal a call that wrote nothing.
        int height = -1;
        m_handler.StraightedgeHeight(Curve(kC4), height);
        EXPECT_EQ(height, h.height) << h.sensitivity << " / " << h.zoom;
    }
}

TEST_F(ReviewHandlerTest, EventTipsShowStartDurationAndAnEscapedName) {
    m_signal.SetElementAttr(0x501, 255, "Apnea <b>&</b>");
    // Lasts 3735500 - 3723400 = 12100 ms, shown as 0:0:12.1 with no leading zeros.
    CKXEvent* event = Curve(kFlow)->AddEvent(kGroup0, 0x501, 40, 3723400, 3735500);
    QPoint position;
    std::string text;
    m_handler.ToolTip(event, 2, Curve(kFlow), QPoint(5, 6), position, text);
    EXPECT_EQ(position, QPoint(5, 6));
    EXPECT_NE(text.find(QEL::LANGPACK::Tr("DOCKPANEL_EVENT_LIST_DurationTime") + ": 0:0:12.1"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Apnea &lt;b&gt;&amp;&lt;/b&gt;</font></center>"), std::string::npos) << text;
    // The tip is itself markup, so an unescaped name would change how it is displayed.
    EXPECT_EQ(text.find("<b>"), std::string::npos);
}

TEST_F(ReviewHandlerTest, TheHypnogramMarkerJumpsButStaysWhileScrolling) {
    QEL::VY7::Common::CHisStageHandler stage(&m_controller);
    CKXEvent marker(kGroup0, 0x901, 1, 0, 30000);
    // Holds the position to which a refused move is set back.
    const CKXEvent before = marker;
    marker.SetStart(2000);
    marker.SetEnd(32000);
    m_controller.StartAutoScroll(100, 1000);
    // Without a running scroll the refusal below would prove nothing.
    ASSERT_NE(m_signal.GetAutoScrollState(), 0);
    EXPECT_EQ(stage.EventChange(&m_hypnogram, &marker, const_cast<CKXEvent*>(&before)), 0);
    // The refusal also resets the marker passed in, from 2000 back to 0.
    EXPECT_EQ(marker.GetStart(), 0);
    m_controller.StopAutoScroll();
    // The move has to be made again, since the refusal undid it.
    marker.SetStart(2000);
    marker.SetEnd(32000);
    ASSERT_EQ(m_signal.GetAutoScrollState(), 0);
    EXPECT_EQ(stage.EventChange(&m_hypnogram, &marker, const_cast<CKXEvent*>(&before)), 1);
    EXPECT_EQ(marker.GetStart(), 2000);
}

// Scripted mouse gestures on a curve window, compared with the handler calls
// they must make and the state they must leave.

#include "CurveWindowFixture.h"

#include "curve/CKXCurveStage.h"

#include <functional>
#include <string>
#include <vector>

namespace QEL::VY7::Curve::Test {
namespace {

// Hover and Drag both send a plain move; the two names only tell the reader whether a button is
// down at that point. With two curves, y 60 falls in the first row and y 300 in the second.
struct Step {
    enum Kind { Hover, Press, Drag, Release, RightPress, RightRelease, WheelAt } kind;
    int ms; // the x position as a time on the page, or a pixel x with pixelX
    int y;
    // Wheel rotation in eighths of a degree, 120 to a notch, so -240 reaches the handler as -2.
    int delta = 0;
    bool pixelX = false;
};

// accept is the handler's answer to a proposed change: 0 has it undone, 1 lets it stand. setUp and
// check may be null; both receive the window and its first curve.
struct GestureCase {
    const char* name;
    int accept;
    std::function<void(CKXContainer&, CKXCurve*)> setUp;
    std::vector<Step> steps;
    // Compared with the collapsed log, in which two drag steps on an existing event show as one
    // EventChanging.
    std::vector<std::string> expectedLog;
    std::function<void(CKXContainer&, CKXCurve*)> check;
};

// GoogleTest makes a new object for each case, so every gesture starts on a fresh window and
// handler.
class GestureTest : public testing::TestWithParam<GestureCase>, public CurveWindowFixture {};

TEST_P(GestureTest, MakesTheHandlerCallsAndLeavesTheState) {
    const GestureCase& c = GetParam();
    Build();
    m_handler.accept = c.accept;
    if (c.setUp)
        c.setUp(m_window, m_first);
    // Drops whatever the set-up caused to be logged, so that the comparison sees the gesture's
    // calls alone.
    m_handler.log.clear();
    for (const Step& s : c.steps) {
        // Times on the page map to the right of the title column, so a spot in the title, such as
        // x 50, has to be given in pixels. X is evaluated at each step and so uses the axis range
        // in force then.
        const QPoint p(s.pixelX ? s.ms : X(s.ms), s.y);
        switch (s.kind) {
            case Step::Hover:
            case Step::Drag:
                Move(p);
                break;
            case Step::Press:
                Press(p);
                break;
            case Step::Release:
                Release(p);
                break;
            case Step::RightPress:
                Press(p, Qt::RightButton);
                break;
            case Step::RightRelease:
                Release(p, Qt::RightButton);
                break;
            case Step::WheelAt:
                Wheel(p, s.delta);
                break;
        }
    }
    EXPECT_EQ(m_handler.Collapsed(), c.expectedLog);
    // A finished gesture must leave no operation open, so a case has to release each button it
    // presses.
    EXPECT_EQ(m_window.IsOperating(), 0);
    if (c.check)
        c.check(m_window, m_first);
}

const CKXCurve::EventList& Events(CKXCurve* curve) {
    return curve->GetEvents(CKXCurve::EventGroup0);
}

// Leaves 6000 to 9000 free between the events; the neighbour cases draw, drag and stop in this
// gap.
void TwoEvents(CKXContainer&, CKXCurve* curve) {
    curve->AddEvent(CKXCurve::EventGroup0, 0x301, 1, 3000, 6000);
    curve->AddEvent(CKXCurve::EventGroup0, 0x302, 2, 9000, 12000);
}

// ASSERT_NE leaves the function with a bare return, hence the void type. It ends this helper only,
// and the calling test goes on.
void ExpectEvent(CKXCurve* curve, int id, int start, int end) {
    CKXCurve::CKXEvent* e = curve->GetEventByID(static_cast<unsigned>(id));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetStart(), start);
    EXPECT_EQ(e->GetEnd(), end);
    EXPECT_EQ(e->GetGroup(), 0u);
    EXPECT_EQ(e->IsVisible(), 1);
}

// Adds a third row below the two waveforms, where y 330 lands, holding one period of 3000 ms. The
// layout call follows AddCurve so that the new row is given its place.
void StagePeriod(CKXContainer& window, CKXCurve*) {
    CKXCurve* stage = window.AddCurve(2, CKXCurve::TypeStage, 1);
    stage->EnableAddEvent(0);
    stage->AddEvent(CKXCurve::EventGroup0, 1, 0x00FF00, 0, 3000);
    window.HypodispersionCurves();
}

// Label and edge cases hover at the spot before they press, while cases that grab an event's body
// press at once. Expected times taken from the pointer are multiples of 30 ms, one pixel, so they
// can be compared exactly.
const std::vector<GestureCase> kGestures = {
    {"ClickOnBodyMovesRefreshLine",
     0,
     nullptr,
     {{Step::Hover, 12000, 60}, {Step::Press, 12000, 60}, {Step::Release, 12000, 60}},
     {"RefreshLineChange 0 12000"},
     [](CKXContainer& w, CKXCurve* curve) {
         EXPECT_EQ(w.GetRefreshLine(), 12000);
         // With no move between press and release, the click draws no event.
         EXPECT_TRUE(Events(curve).empty());
     }},
    {"RefusedDrawnEventIsRemoved",
     0,
     nullptr,
     {{Step::Press, 3000, 60}, {Step::Drag, 4500, 60}, {Step::Drag, 6000, 60}, {Step::Release, 6000, 60}},
     {"EventChanging", "EventChange new"},
     [](CKXContainer& w, CKXCurve* curve) {
         // The drag had put an event from 3000 to 6000 on the curve; the answer 0 takes it off
         // again, and the selection must not keep pointing at it.
         EXPECT_TRUE(Events(curve).empty());
         EXPECT_EQ(w.GetSelectedEvent(), nullptr);
     }},
    {"AcceptedDrawnEventStays",
     1,
     nullptr,
     {{Step::Press, 6000, 60}, {Step::Drag, 4500, 60}, {Step::Drag, 3000, 60}, {Step::Release, 3000, 60}},
     {"EventChanging", "EventChange new"},
     [](CKXContainer&, CKXCurve* curve) {
         ASSERT_EQ(Events(curve).size(), 1u);
         // Drawn from right to left, 6000 to 3000, yet stored with its start before its end.
         EXPECT_EQ(Events(curve).front().GetStart(), 3000);
         EXPECT_EQ(Events(curve).front().GetEnd(), 6000);
         EXPECT_EQ(Events(curve).front().IsVisible(), 1);
     }},
    {"DrawnEventStopsAtItsNeighbour",
     1,
     TwoEvents,
     {{Step::Press, 7500, 60}, {Step::Drag, 2000, 60}, {Step::Release, 2000, 60}},
     {"EventChange new"},
     [](CKXContainer&, CKXCurve* curve) {
         ASSERT_EQ(Events(curve).size(), 3u);
         // The list is in time order, so the new event sits second, between the two existing ones.
         // The drag aimed at 2000 but was held at 6000, where the first event ends.
         auto it = std::next(Events(curve).begin());
         EXPECT_EQ(it->GetStart(), 6000);
         EXPECT_EQ(it->GetEnd(), 7500);
     }},
    {"StartEdgeDraggedPastEndBecomesEndDrag",
     1,
     TwoEvents,
     {{Step::Hover, 9000, 60},
      {Step::Press, 9000, 60},
      {Step::Drag, 10500, 60},
      {Step::Drag, 13500, 60},
      {Step::Release, 13500, 60}},
     {"SelectEvent 0", "EventChanging", "EventChange old"},
     [](CKXContainer& w, CKXCurve* curve) {
         // The start edge passes the old end at 12000, so that end becomes the fixed start and the
         // pointer at 13500 gives the new end.
         ExpectEvent(curve, 2, 12000, 13500);
         EXPECT_EQ(w.GetSelectedEvent(), curve->GetEventByID(2));
     }},
    {"EndEdgeDraggedBeforeStartNeverInverts",
     1,
     TwoEvents,
     {{Step::Hover, 12000, 60}, {Step::Press, 12000, 60}, {Step::Drag, 7500, 60}, {Step::Release, 7500, 60}},
     {"SelectEvent 0", "EventChanging", "EventChange old"},
     [](CKXContainer&, CKXCurve* curve) { ExpectEvent(curve, 2, 7500, 9000); }},
    {"MovedEventStopsAtItsNeighbour",
     1,
     TwoEvents,
     {{Step::Press, 10500, 60}, {Step::Drag, 6000, 60}, {Step::Drag, 1500, 60}, {Step::Release, 1500, 60}},
     {"SelectEvent 0", "EventChanging", "EventChange old"},
     [](CKXContainer&, CKXCurve* curve) { ExpectEvent(curve, 2, 6000, 9000); }},
    {"RefusedMoveRestoresTheEventExactly",
     0,
     TwoEvents,
     {{Step::Press, 10500, 60}, {Step::Drag, 7500, 60}, {Step::Release, 7500, 60}},
     {"SelectEvent 0", "EventChanging", "EventChange old"},
     [](CKXContainer&, CKXCurve* curve) {
         // Grabbed at 10500 and dropped at 7500, the event had shifted by 3000 ms to 6000-9000;
         // the refusal returns it to 9000-12000.
         ExpectEvent(curve, 2, 9000, 12000);
         EXPECT_EQ(curve->GetEventByID(2)->GetType(), 0x302u);
     }},
    {"RefusedLabelMoveRestoresTheLabel",
     0,
     [](CKXContainer& w, CKXCurve*) { w.AddLabel(15000, 0x901, 5); },
     {{Step::Hover, 15000, 60},
      {Step::Press, 15000, 60},
      {Step::Drag, 20000, 60},
      {Step::Release, 20000, 60}},
     {"SelectLabel", "LabelChange"},
     [](CKXContainer& w, CKXCurve*) {
         ASSERT_EQ(w.GetLabels().size(), 1u);
         EXPECT_EQ(w.GetLabels().front().GetTime(), 15000);
         EXPECT_EQ(w.GetLabels().front().IsVisible(), 1);
     }},
    {"AcceptedLabelMoveKeepsTimeOrder",
     1,
     [](CKXContainer& w, CKXCurve*) {
         w.AddLabel(15000, 0x901, 5);
         w.AddLabel(18000, 0x901, 6);
     },
     {{Step::Hover, 15000, 60},
      {Step::Press, 15000, 60},
      {Step::Drag, 21000, 60},
      {Step::Release, 21000, 60}},
     {"SelectLabel", "LabelChange"},
     [](CKXContainer& w, CKXCurve*) {
         ASSERT_EQ(w.GetLabels().size(), 2u);
         // Moving label 5 from 15000 to 21000 carries it past label 6 at 18000, so label 6 now
         // comes first.
         EXPECT_EQ(w.GetLabels().front().GetID(), 6u);
         EXPECT_EQ(w.GetLabels().back().GetTime(), 21000);
         // Compared by address: the selection has to follow the label to its new place in the
         // list.
         EXPECT_EQ(w.GetSelectedLabel(), &w.GetLabels().back());
     }},
    {"RefusedHypnogramClickRestoresThePeriod",
     0,
     StagePeriod,
     {{Step::Press, 10500, 330}, {Step::Release, 10500, 330}},
     {"RefreshLineChange 0 10500", "EventChange old"},
     [](CKXContainer& w, CKXCurve*) {
         const auto& periods = w.GetCurveByID(2)->GetEvents(CKXCurve::EventGroup0);
         // The refusal covers the period only; the refresh line's move to 10500 is reported
         // separately, before it.
         EXPECT_EQ(periods.front().GetStart(), 0);
         EXPECT_EQ(periods.front().GetEnd(), 3000);
     }},
    {"AcceptedHypnogramClickJumpsByWholePeriods",
     1,
     StagePeriod,
     {{Step::Press, 10500, 330}, {Step::Release, 10500, 330}},
     {"RefreshLineChange 0 10500", "EventChange old"},
     [](CKXContainer& w, CKXCurve*) {
         const auto& periods = w.GetCurveByID(2)->GetEvents(CKXCurve::EventGroup0);
         // 10500 / 3000 gives three whole periods, so the period starts at 3 x 3000 = 9000 and not
         // at the clicked time.
         EXPECT_EQ(periods.front().GetStart(), 9000);
         EXPECT_EQ(periods.front().GetEnd(), 12000);
     }},
    {"TitleClickSelectsAndDropOutsideRemoves",
     1,
     nullptr,
     {{Step::Press, 50, 300, 0, true}, {Step::Drag, 50, -600, 0, true}, {Step::Release, 50, -600, 0, true}},
     {"SelectCurve 1", "RemoveCurve 1 1"},
     [](CKXContainer& w, CKXCurve*) {
         // The drop at y -600 lies above the window, which removes the curve instead of moving it
         // to another row.
         EXPECT_EQ(w.GetCurveByID(1), nullptr);
         EXPECT_EQ(w.GetCurveCount(), 1);
     }},
    {"WheelOnTitleZoomsTheCurve",
     0,
     nullptr,
     {{Step::WheelAt, 50, 10, 120, true}},
     {"ZoomCurve 0"},
     [](CKXContainer&, CKXCurve* curve) { EXPECT_LT(curve->GetVAxisTitleMax(), 100); }},
    {"WheelOnBodyGoesToTheHandler",
     0,
     nullptr,
     {{Step::WheelAt, 9000, 60, -240}},
     {"MouseWheelOnCurve 0 -2"},
     nullptr},
};

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Gestures, GestureTest, testing::ValuesIn(kGestures),
                         [](const testing::TestParamInfo<GestureCase>& info) { return info.param.name; });

class BuiltInHandlerTest : public testing::Test, public CurveWindowFixture {};

TEST_F(BuiltInHandlerTest, UndoesDrawnAndMovedEventsAndMovedLabels) {
    Build();
    // With the recording handler taken out, the window's default answer applies, and it must undo
    // changes just as accept 0 does.
    m_window.SetHandler(nullptr);
    TwoEvents(m_window, m_first);
    m_window.AddLabel(15000, 0x901, 5);
    // No event or label lies between 20000 and 25000, so this drag draws a new event. The next one
    // shifts event 2 by -3000 ms, and the last moves the label after hovering over it.
    Press(QPoint(X(20000), 60));
    Move(QPoint(X(25000), 60));
    Release(QPoint(X(25000), 60));
    Press(QPoint(X(10500), 60));
    Move(QPoint(X(7500), 60));
    Release(QPoint(X(7500), 60));
    Move(QPoint(X(15000), 60));
    Press(QPoint(X(15000), 60));
    Move(QPoint(X(17000), 60));
    Release(QPoint(X(17000), 60));
    EXPECT_EQ(Events(m_first).size(), 2u);
    ExpectEvent(m_first, 2, 9000, 12000);
    EXPECT_EQ(m_window.GetLabels().front().GetTime(), 15000);
}

TEST_F(BuiltInHandlerTest, PressOnBodyDuringAutoScrollOnlyFocuses) {
    Build();
    m_handler.dataLimit = 1;
    // The data reaches well past the 30000 ms page, which leaves room to scroll.
    m_handler.dataEnd = 100000;
    ASSERT_EQ(m_window.StartAutoScroll(125, 3000), 1);
    m_handler.log.clear();
    Press(QPoint(X(12000), 60));
    Release(QPoint(X(12000), 60));
    EXPECT_TRUE(m_handler.log.empty());
    // Without scrolling, the same click would move the line to 12000.
    EXPECT_EQ(m_window.GetRefreshLine(), 0);
    m_window.StopAutoScroll();
}

} // namespace
} // namespace QEL::VY7::Curve::Test

/*
 * Covers the events stored on a curve: their order, conflicts, hit tests, selection, moves between
 * curves and limits set by neighbours. Events are added to a curve under a group, with a code, an
 * id, a start and an end in milliseconds. The selection is shared state, set through a curve or
 * the window and read back from the window, so several tests check that it follows or disappears
 * with its event. Hit tests take pixels, which makes the window geometry in SetUp part of their
 * expected values.
 */
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QEL::VY7::Curve;
using Element::CKXEvent;

namespace {

// Two curves in a 1160 x 200 window, plot from x 160, range 0 to 10 s (10 ms per px).
class EventFixture : public testing::Test {
protected:
    // Time t is drawn at x = 160 + t / 10, so 2500 ms is x 410. The layout call has to come after
    // both curves are added; it gives each a row 100 high, which puts y 50 in the first curve.
    void SetUp() override {
        const CKXRect rect(0, 0, 1160, 200);
        m_window.SetDrawRect(&rect);
        m_window.SetTitleWidth(160);
        m_window.SetHAxisRange(0, 10000);
        m_a = m_window.AddCurve(0, CKXCurve::TypeWaveform, 1);
        m_b = m_window.AddCurve(1, CKXCurve::TypeWaveform, 1);
        m_window.HypodispersionCurves();
    }
    static std::vector<int> Starts(const CKXCurve* c, CKXCurve::EventGroups g) {
        std::vector<int> starts;
        for (const auto& e : c->GetEvents(g))
            starts.push_back(e.GetStart());
        return starts;
    }
    CKXContainer m_window;
    CKXCurve* m_a = nullptr;
    CKXCurve* m_b = nullptr;
};

} // namespace

TEST_F(EventFixture, EventsAreKeptSortedByStartInInsertionOrderForTies) {
    m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 1, 10, 15);
    m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 2, 30, 35);
    m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 3, 20, 25);
    m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 4, 20, 22);
    // The fourth event starts at 20 like the third and is inserted behind it, so ids 3 and 4
    // follow each other in the order they were added.
    EXPECT_EQ(Starts(m_a, CKXCurve::EventGroup0), (std::vector<int>{10, 20, 20, 30}));
    auto it = std::next(m_a->GetEvents(CKXCurve::EventGroup0).begin());
    EXPECT_EQ(it->GetID(), 3u);
    EXPECT_EQ(std::next(it)->GetID(), 4u);
}

struct ConflictCase {
    int start;
    int end;
    int expected;
};

// Deriving from the fixture gives each case a new window, so the two events added in the test body
// are the only ones present.
class EventConflict : public EventFixture, public testing::WithParamInterface<ConflictCase> {};

TEST_P(EventConflict, TouchingEndsDoNotConflict) {
    m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 1, 10, 15);
    m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 2, 20, 30);
    EXPECT_EQ(m_a->IsEventConflict(CKXCurve::EventGroup0, GetParam().start, GetParam().end),
              GetParam().expected);
    // The events are in group 0 only, so no range can conflict in group 1.
    EXPECT_EQ(m_a->IsEventConflict(CKXCurve::EventGroup1, GetParam().start, GetParam().end), 0);
}

// The events cover 10 to 15 and 20 to 30. A range from 15 to 20 exactly fills the gap and is free,
// while 14 to 16 shares 14 to 15 with the first event and conflicts.
INSTANTIATE_TEST_SUITE_P(Cases, EventConflict,
                         testing::Values(ConflictCase{15, 20, 0}, ConflictCase{14, 16, 1},
                                         ConflictCase{0, 10, 0}, ConflictCase{29, 40, 1},
                                         ConflictCase{30, 40, 0}, ConflictCase{0, 100, 1}));

TEST_F(EventFixture, APointInsideTwoEventsOfDifferentGroupsHitsTheShorterOne) {
    m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 1, 1000, 5000);
    m_a->AddEvent(CKXCurve::EventGroup1, 0x101, 2, 2000, 3000);
    // x 410 is 2500 ms.
    CKXEvent* hit = m_a->IsPointInEvent(QPoint(410, 50), 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetID(), 2u);
    // With changes disabled for group 1, a query with 0 as its last argument skips that group and
    // finds the longer event. A query with 1 still sees it.
    m_a->EnableChangeEvent(CKXCurve::EventGroup1, 0);
    EXPECT_EQ(m_a->IsPointInEvent(QPoint(410, 50), 0)->GetID(), 1u);
    EXPECT_EQ(m_a->IsPointInEvent(QPoint(410, 50), 1)->GetID(), 2u);
    EXPECT_EQ(m_a->IsPointInEvent(QPoint(900, 50), 1), nullptr);
}

TEST_F(EventFixture, SharedEdgeGoesToTheSelectedOrShorterEvent) {
    m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 1, 1000, 3000);
    CKXEvent* second = m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 2, 3000, 7000);
    int edge = 0;
    // x 460 is the shared edge at 3000 ms; the first event is shorter.
    CKXEvent* hit = m_a->IsPointOnEventEdge(QPoint(461, 50), edge, 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetID(), 1u);
    EXPECT_EQ(edge, 2);
    // Selection outranks length: the same point now gives the start of the 4000 ms event instead
    // of the end of the 2000 ms one.
    m_window.SelectEvent(m_a, second);
    hit = m_a->IsPointOnEventEdge(QPoint(461, 50), edge, 0);
    EXPECT_EQ(hit, second);
    EXPECT_EQ(edge, 1);
    // x 600 is 140 pixels from the nearest edge. A miss also resets edge to 0, so a value from an
    // earlier hit cannot be taken for a new one.
    EXPECT_EQ(m_a->IsPointOnEventEdge(QPoint(600, 50), edge, 0), nullptr);
    EXPECT_EQ(edge, 0);
}

TEST_F(EventFixture, RemovingTheSelectedEventLeavesNoSelection) {
    m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 7, 100, 200);
    ASSERT_EQ(m_a->SelectEvent(7), 1);
    EXPECT_EQ(m_window.GetSelectedEventCurve(), m_a);
    EXPECT_EQ(m_a->SelectEvent(99), 0);
    // An event can go away by id, with its group or with its whole curve. Each route must clear
    // the window's selection, which would otherwise refer to an event that is gone.
    m_a->RemoveEvent(7u);
    EXPECT_EQ(m_window.GetSelectedEvent(), nullptr);
    EXPECT_EQ(m_window.GetSelectedEventCurve(), nullptr);

    m_a->AddEvent(CKXCurve::EventGroup2, 0xA01, 8, 100, 200);
    m_a->SelectEvent(8);
    m_a->RemoveEventByGroup(CKXCurve::EventGroup2);
    EXPECT_EQ(m_window.GetSelectedEvent(), nullptr);

    m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 9, 100, 200);
    m_a->SelectEvent(9);
    m_window.RemoveCurve(0);
    EXPECT_EQ(m_window.GetSelectedEvent(), nullptr);
}

TEST_F(EventFixture, MoveMergesByStartAndKeepsTheSelectionOnTheTarget) {
    m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 1, 100, 200);
    m_a->AddEvent(CKXCurve::EventGroup0, 0x601, 2, 500, 600);
    m_b->AddEvent(CKXCurve::EventGroup0, 0x501, 3, 100, 150);
    m_a->SelectEvent(1);
    // The group and code act as a filter: only the 0x501 event moves, and the 0x601 event at 500
    // stays behind.
    m_a->MoveEvent(m_b, CKXCurve::EventGroup0, 0x501);
    EXPECT_EQ(Starts(m_a, CKXCurve::EventGroup0), (std::vector<int>{500}));
    ASSERT_EQ(Starts(m_b, CKXCurve::EventGroup0), (std::vector<int>{100, 100}));
    EXPECT_EQ(m_b->GetEvents(CKXCurve::EventGroup0).front().GetID(), 3u); // target's first on ties
    // The selected event changed owner, so both halves of the selection, curve and event, must now
    // name the target.
    EXPECT_EQ(m_window.GetSelectedEventCurve(), m_b);
    EXPECT_EQ(m_window.GetSelectedEvent()->GetID(), 1u);
    // Without a filter all remaining events move, which leaves the source empty and brings the
    // target to three.
    m_a->MoveEvent(m_b);
    EXPECT_EQ(m_a->GetUniqueEvent(), nullptr);
    EXPECT_EQ(m_b->GetEvents(CKXCurve::EventGroup0).size(), 3u);
}

TEST_F(EventFixture, BoundCurvesShowTheMainCurvesEventsButConflictOnlyWithTheirOwn) {
    m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 1, 1000, 2000);
    const unsigned ids[] = {0, 1};
    ASSERT_EQ(m_window.BindCurveEvent(CKXCurve::EventGroup0, ids, 2), 1);
    EXPECT_EQ(m_b->GetMainBindCurve(CKXCurve::EventGroup0), m_a);
    EXPECT_EQ(m_a->IsMainBindCurve(), 1);
    EXPECT_EQ(m_b->IsMainBindCurve(), 0);
    // Curve 1 displays the event from 1000 to 2000 through the binding but does not store it, so
    // the same range is still free there.
    EXPECT_EQ(m_b->IsEventConflict(CKXCurve::EventGroup0, 1000, 2000), 0);
    // x 310 is 1500 ms. The y is taken from the second curve's own row, because the event must be
    // hit there and not only in the main curve's row.
    CKXEvent* hit = m_b->IsPointInEvent(QPoint(310, m_b->GetTitleRect()->top + 5), 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetID(), 1u);
}

TEST_F(EventFixture, ExtremesAreTheNeighboursLimits) {
    // This pointer is used after another event is added, so the test relies on stored events not
    // being relocated by an insertion.
    CKXEvent* first = m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 1, 100, 200);
    CKXEvent* second = m_a->AddEvent(CKXCurve::EventGroup0, 0x501, 2, 500, 600);
    int low = 0;
    int high = 0;
    m_a->GetEventExtreme(first, low, high);
    // The limits are the end of the previous event and the start of the next. Where there is no
    // neighbour, INT_MIN or INT_MAX means unlimited on that side.
    EXPECT_EQ(low, INT_MIN);
    EXPECT_EQ(high, 500);
    m_a->GetEventExtreme(second, low, high);
    EXPECT_EQ(low, 200);
    EXPECT_EQ(high, INT_MAX);
    // The overload with a time looks for the gap around it: 300 lies between the end at 200 and
    // the start at 500.
    m_a->GetEventExtreme(CKXCurve::EventGroup0, 300, low, high);
    EXPECT_EQ(low, 200);
    EXPECT_EQ(high, 500);
    m_a->GetEventExtreme(CKXCurve::EventGroup0, 700, low, high);
    EXPECT_EQ(low, 600);
    EXPECT_EQ(high, INT_MAX);
    m_a->GetEventExtreme(CKXCurve::EventGroup1, 700, low, high);
    EXPECT_EQ(low, INT_MIN);
    EXPECT_EQ(high, INT_MAX);
}

struct DurationCase {
    int spanMs;
    const char* text;
};

class DurationText : public testing::TestWithParam<DurationCase> {};

TEST_P(DurationText, ShowsWholeSecondsAndTruncatedTenths) {
    EXPECT_EQ(CKXCurve::GetDurationText(GetParam().spanMs), GetParam().text);
}

// 999 ms gives 0.9s, since rounding would claim a full second that has not passed. In the same way
// 12345 ms loses its last 45 ms.
INSTANTIATE_TEST_SUITE_P(Cases, DurationText,
                         testing::Values(DurationCase{999, "0.9s"}, DurationCase{12345, "12.3s"},
                                         DurationCase{0, "0.0s"},
                                         // Longer than a fixed 10-character buffer could hold.
                                         DurationCase{2000000000, "2000000.0s"}));

/*
 * Exercises a curve container: id allocation, row layout, reordering, stage runs, labels, element
 * attributes, event binding and copying. The container tests act on the one CKXContainer in the
 * fixture, which gtest builds afresh for each test, and read results back through helpers that
 * flatten curves and stages into plain vectors. Layout tests add curves first, then call
 * HypodispersionCurves, and only then compare heights. The attribute and binding calls report
 * acceptance as 1 and refusal as 0, while AddCurve reports refusal with a null pointer.
 */
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXHandler.h"
#include "curve/internal/CRowLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

using namespace QEL::VY7::Curve;

namespace {

class ContainerFixture : public testing::Test {
protected:
    // The height of 100 is the amount the layout tests divide. At the minimum row height of 5 it
    // holds 20 rows, so a test with more curves overflows the window on purpose.
    void SetUp() override {
        const CKXRect rect(0, 0, 1160, 100);
        m_window.SetDrawRect(&rect);
    }
    std::vector<int> Heights() const {
        std::vector<int> heights;
        int count = 0;
        CKXCurve* const* curves = m_window.GetAllCurves(count);
        // Hidden curves are skipped, so the vector has one entry per visible row and its size
        // alone shows whether a curve was hidden.
        for (int i = 0; i < count; ++i)
            if (curves[i]->IsVisible())
                heights.push_back(curves[i]->GetTitleHeight());
        return heights;
    }
    // Unlike Heights, this includes hidden curves, because the container keeps their place in the
    // sequence.
    std::vector<unsigned> Order() const {
        std::vector<unsigned> ids;
        int count = 0;
        CKXCurve* const* curves = m_window.GetAllCurves(count);
        for (int i = 0; i < count; ++i)
            ids.push_back(curves[i]->GetID());
        return ids;
    }
    // Gives the curves ids 0 to n-1 in that order, which makes the id sequence double as the
    // starting order from top to bottom. The result of AddCurve is not checked, so ids past 63
    // would be refused silently.
    void AddCurves(int n) {
        for (int i = 0; i < n; ++i)
            m_window.AddCurve(static_cast<unsigned>(i), CKXCurve::TypeWaveform, 1);
    }
    // Each pair is a stage and the time it starts; a run lasts until the next pair's time. The
    // last pair therefore only marks the end, and carries stage -1.
    std::vector<std::pair<int, int>> Stages() const {
        std::vector<std::pair<int, int>> runs;
        for (const auto& s : m_window.GetStages())
            runs.emplace_back(s.GetStage(), s.GetTime());
        return runs;
    }
    CKXContainer m_window;
};

class RecordingHandler : public CKXHandler {
public:
    // Stores the arguments in the order received, so a test can check both the number of
    // notifications and their content.
    void MoveCurve(unsigned id, unsigned target) override { moves.emplace_back(id, target); }
    std::vector<std::pair<unsigned, unsigned>> moves;
};

} // namespace

TEST_F(ContainerFixture, IdleIdIsTheLowestFreeOneAndMinusOneWhenFull) {
    // Ids run from 0 to 63, so 64 curves use up the table and no idle id is left.
    AddCurves(64);
    EXPECT_EQ(m_window.GetIdleID(), -1);
    m_window.RemoveCurve(5);
    EXPECT_EQ(m_window.GetIdleID(), 5);
    EXPECT_EQ(m_window.GetCurveCount(), 63);
    m_window.RemoveCurve(200); // ignored
    EXPECT_EQ(m_window.GetCurveCount(), 63);
}

TEST_F(ContainerFixture, AddCurveRefusesIdsOutsideTheTableOrInUseAndUnknownTypes) {
    EXPECT_NE(m_window.AddCurve(3, CKXCurve::TypeBar, 1), nullptr);
    EXPECT_EQ(m_window.AddCurve(3, CKXCurve::TypeWaveform, 1), nullptr);
    // 64 is the first id past the table. UINT_MAX covers an id that would turn into -1 if it were
    // converted to a signed index.
    EXPECT_EQ(m_window.AddCurve(64, CKXCurve::TypeWaveform, 1), nullptr);
    EXPECT_EQ(m_window.AddCurve(UINT_MAX, CKXCurve::TypeWaveform, 1), nullptr);
    EXPECT_EQ(m_window.AddCurve(4, static_cast<CKXCurve::CurveTypes>(7), 1), nullptr);
    // Only the first call added a curve. Its type must still be TypeBar, which shows that the
    // refused call with the same id did not replace it.
    EXPECT_EQ(m_window.GetCurveCount(), 1);
    EXPECT_EQ(m_window.GetCurveByID(3)->GetType(), CKXCurve::TypeBar);
    EXPECT_EQ(m_window.GetCurveByID(64), nullptr);
}

TEST_F(ContainerFixture, NewCurvesTakeTheSharedSettingsAndFollowTheirChanges) {
    m_window.SetTitleWidth(120);
    m_window.SetHAxisRange(1000, 31000);
    // The curve is added after the title width and axis range are set, so it has to pick both up
    // on creation. The range set further down checks the other direction, a change reaching a
    // curve that already exists.
    CKXCurve* c = m_window.AddCurve(0, CKXCurve::TypeWaveform, 1);
    EXPECT_EQ(c->GetTitleWidth(), 120);
    EXPECT_EQ(c->GetHAxisMin(), 1000);
    EXPECT_EQ(c->GetHandler(), m_window.GetHandler());
    RecordingHandler handler;
    m_window.SetHandler(&handler);
    EXPECT_EQ(c->GetHandler(), &handler);
    // Passing null does not leave the curves without a handler: they get a non-null one that is
    // not the local object, so curve code can rely on having a handler.
    m_window.SetHandler(nullptr);
    EXPECT_NE(c->GetHandler(), nullptr);
    EXPECT_NE(c->GetHandler(), &handler);
    m_window.SetHAxisRange(0, 60000);
    EXPECT_EQ(c->GetHAxisSpan(), 60000);
}

TEST_F(ContainerFixture, EvenLayoutSharesTheHeightRoundingEachShare) {
    AddCurves(3);
    m_window.HypodispersionCurves();
    // The expected heights correspond to row edges at 33, 67 and 100, the rounded values of 33.3,
    // 66.7 and 100. Rounding edges instead of heights leaves no pixel over: 33 + 34 + 33 is 100.
    EXPECT_EQ(Heights(), (std::vector<int>{33, 34, 33}));
    EXPECT_EQ(m_window.GetCurveByID(1)->GetTitleRect()->top, 33);
    EXPECT_EQ(m_window.GetCurveByID(2)->GetTitleRect()->bottom, 100);
}

TEST_F(ContainerFixture, EvenLayoutNeverGoesBelowFivePixels) {
    AddCurves(30);
    m_window.HypodispersionCurves();
    // An even share would be 100 / 30, about 3 pixels, so each row is raised to 5 and the stack
    // becomes 30 * 5 = 150 high.
    EXPECT_EQ(Heights(), std::vector<int>(30, 5));
    EXPECT_EQ(m_window.GetCurveByID(29)->GetTitleRect()->bottom, 150); // past the bottom
}

TEST(RowLayout, FitStopsAtFivePixelsWithTheRestUnresolved) {
    std::vector<int> heights{5, 5, 5};
    int counter = 0;
    // Three rows at the minimum already need 15 pixels and cannot shrink to 10. Fit has to return
    // with the heights unchanged instead of looping for a solution.
    CRowLayout::Fit(heights, 10, counter);
    EXPECT_EQ(heights, (std::vector<int>{5, 5, 5}));
    heights = {40, 20, 40};
    // Growing from a sum of 100 to 160 must hit the total exactly; how the extra 60 is spread is
    // left open. The shrinking case below adds the lower bound of 5 per row.
    CRowLayout::Fit(heights, 160, counter);
    int sum = 0;
    for (int h : heights)
        sum += h;
    EXPECT_EQ(sum, 160);
    heights = {50, 50};
    CRowLayout::Fit(heights, 30, counter);
    EXPECT_EQ(heights[0] + heights[1], 30);
    EXPECT_GE(heights[0], 5);
    EXPECT_GE(heights[1], 5);
}

TEST_F(ContainerFixture, HidingACurveGivesItsRowToTheOthers) {
    AddCurves(3);
    m_window.HypodispersionCurves();
    // No second layout call follows, so HideCurve itself must hand the freed height to the two
    // remaining rows and keep the last one ending at 100.
    m_window.HideCurve(1);
    EXPECT_FALSE(m_window.GetCurveByID(1)->IsVisible());
    const auto heights = Heights();
    ASSERT_EQ(heights.size(), 2u);
    EXPECT_EQ(heights[0] + heights[1], 100);
    EXPECT_EQ(m_window.GetCurveByID(2)->GetTitleRect()->bottom, 100);
    // The second argument names the curve to be placed under, so curve 1 returns below curve 2
    // instead of at its old place.
    m_window.ShowCurve(1, 2);
    EXPECT_TRUE(m_window.GetCurveByID(1)->IsVisible());
    EXPECT_EQ(Order(), (std::vector<unsigned>{0, 2, 1}));
}

// One move in the sequence 0, 1, 2, 3, with the order expected afterwards. The name becomes the
// suffix of the generated test name.
struct MoveCase {
    const char* name;
    unsigned id;
    unsigned target;
    std::vector<unsigned> order;
};

class MoveCurve : public ContainerFixture, public testing::WithParamInterface<MoveCase> {};

TEST_P(MoveCurve, PutsTheCurveDirectlyBelowTheTargetAndTellsTheHandler) {
    RecordingHandler handler;
    m_window.SetHandler(&handler);
    AddCurves(4);
    m_window.HypodispersionCurves();
    m_window.MoveCurve(GetParam().id, GetParam().target);
    EXPECT_EQ(Order(), GetParam().order);
    // The handler is told exactly once in each case, including the two that leave the order as it
    // was: a move onto itself and a move of an id that does not exist.
    ASSERT_EQ(handler.moves.size(), 1u);
    EXPECT_EQ(handler.moves[0], std::make_pair(GetParam().id, GetParam().target));
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveCurve,
                         testing::Values(MoveCase{"AboveToBelow", 0, 2, {1, 2, 0, 3}},
                                         MoveCase{"BelowToAbove", 3, 0, {0, 3, 1, 2}},
                                         MoveCase{"OntoItself", 1, 1, {0, 1, 2, 3}},
                                         MoveCase{"UnknownId", 9, 1, {0, 1, 2, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each step builds on the runs left by the one before, so the calls cannot be reordered.
TEST_F(ContainerFixture, StageRunsFollowTheEditSequence) {
    const int W = 0x201, N1 = 0x202, N2 = 0x203, R = 0x205;
    using Runs = std::vector<std::pair<int, int>>;
    m_window.AddOrUpdateStage(0, 30000, W);
    EXPECT_EQ(Stages(), (Runs{{W, 0}, {-1, 30000}}));
    m_window.AddOrUpdateStage(30000, 60000, N1);
    EXPECT_EQ(Stages(), (Runs{{W, 0}, {N1, 30000}, {-1, 60000}}));
    m_window.AddOrUpdateStage(0, 30000, N2);
    EXPECT_EQ(Stages(), (Runs{{N2, 0}, {N1, 30000}, {-1, 60000}}));
    // Overwrites the whole N1 run and reaches beyond the old end, so the end marker moves from
    // 60000 to 90000.
    m_window.AddOrUpdateStage(30000, 90000, R);
    EXPECT_EQ(Stages(), (Runs{{N2, 0}, {R, 30000}, {-1, 90000}}));
    // Clearing the full range with -1 still leaves two entries. The end marker is not merged with
    // the run before it, although both hold -1.
    m_window.AddOrUpdateStage(0, INT_MAX, -1);
    EXPECT_EQ(Stages(), (Runs{{-1, 0}, {-1, INT_MAX}}));
}

TEST_F(ContainerFixture, StageRunsMergeEqualNeighboursAndSplitInside) {
    const int W = 0x201, N1 = 0x202;
    using Runs = std::vector<std::pair<int, int>>;
    m_window.AddOrUpdateStage(0, 30000, W);
    // The new run touches an equal one at 30000, so no entry is kept there and a single W run
    // covers 0 to 60000.
    m_window.AddOrUpdateStage(30000, 60000, W);
    EXPECT_EQ(Stages(), (Runs{{W, 0}, {-1, 60000}}));
    // Setting a range inside a run splits it: W has to start again at 20000, or N1 would last
    // until 60000.
    m_window.AddOrUpdateStage(10000, 20000, N1);
    EXPECT_EQ(Stages(), (Runs{{W, 0}, {N1, 10000}, {W, 20000}, {-1, 60000}}));
}

TEST_F(ContainerFixture, LabelsWithEqualTimesKeepInsertionOrder) {
    m_window.AddLabel(500, 0x901, 1);
    m_window.AddLabel(100, 0x901, 2);
    m_window.AddLabel(500, 0x901, 3);
    std::vector<unsigned> ids;
    for (const auto& l : m_window.GetLabels())
        ids.push_back(l.GetID());
    // Labels are sorted by time, so id 2 at 100 comes first. Ids 1 and 3 share time 500 and stay
    // in the order they were added.
    EXPECT_EQ(ids, (std::vector<unsigned>{2, 1, 3}));
    m_window.RemoveLabel(1);
    EXPECT_EQ(m_window.GetLabels().size(), 2u);
}

TEST_F(ContainerFixture, ElementAttributesAcceptOnlyCategories1To16WithAnItem) {
    // The high byte of the code is the category and the low byte the item. 0x0100 has item 0 and
    // 0x1101 has category 17, so both are refused, while 0x0301 is category 3, item 1.
    EXPECT_EQ(m_window.SetElementAttr(0x0100, 0xFF, "x"), 0);
    EXPECT_EQ(m_window.SetElementAttr(0x1101, 0xFF, "x"), 0);
    EXPECT_EQ(m_window.SetElementAttr(0x0301, 0xFF, "Arousal"), 1);
    EXPECT_EQ(m_window.SetElementColor(0x0301, 0x00FF00), 1);
    EXPECT_EQ(m_window.GetElementAttr(0x0301).name, "Arousal");
    EXPECT_EQ(m_window.GetElementAttr(0x0301).color, 0x00FF00u);
    // Reading a code outside the accepted range yields an entry named "default" instead of
    // failing.
    EXPECT_EQ(m_window.GetElementAttr(0x0005).name, "default");
    EXPECT_EQ(m_window.SetElementName(0x0000, "x"), 0);
}

TEST_F(ContainerFixture, BindingRulesAndUnbinding) {
    AddCurves(4);
    using G = CKXCurve::EventGroups;
    const unsigned one[] = {0};
    EXPECT_EQ(m_window.BindCurveEvent(G::EventGroup0, one, 1), 0);
    const unsigned bad[] = {0, 64};
    EXPECT_EQ(m_window.BindCurveEvent(G::EventGroup0, bad, 2), 0);
    const unsigned ids[] = {0, 1, 2};
    // The success also shows that the refused attempts above bound nothing, since curve 0 was
    // named in both and is still free. The first id in the list becomes the main curve.
    EXPECT_EQ(m_window.BindCurveEvent(G::EventGroup0, ids, 3), 1);
    const unsigned again[] = {2, 3};
    // Curve 2 is already bound in group 0, which blocks the whole list there. Bindings are kept
    // per group, so the same pair is accepted in groups 1 and 2.
    EXPECT_EQ(m_window.BindCurveEvent(G::EventGroup0, again, 2), 0);
    EXPECT_EQ(m_window.BindCurveEvent(G::EventGroup1, again, 2), 1);
    EXPECT_EQ(m_window.BindCurveEvent(G::EventGroup2, again, 2), 1);

    EXPECT_EQ(m_window.UnbindCurveEvent(G::EventGroup0, 3, 0), 1); // not bound in group 0
    EXPECT_EQ(m_window.UnbindCurveEvent(G::EventGroup0, 99, 0), 0);
    EXPECT_EQ(m_window.UnbindCurveEvent(G::EventGroup0, 0, 0), 1);
    // The main curve left: curve 1 is the new main curve of 1 and 2.
    EXPECT_EQ(m_window.GetCurveByID(2)->GetMainBindCurve(G::EventGroup0), m_window.GetCurveByID(1));
    // A curve without a binding counts as its own main curve, so the lookup gives a usable curve
    // in either state.
    EXPECT_EQ(m_window.GetCurveByID(0)->GetMainBindCurve(G::EventGroup0), m_window.GetCurveByID(0));
    EXPECT_EQ(m_window.UnbindCurveEvent(G::EventGroup0, 1, 1), 1);
    EXPECT_EQ(m_window.GetCurveByID(2)->GetMainBindCurve(G::EventGroup0), m_window.GetCurveByID(2));
}

TEST_F(ContainerFixture, EventsAreNeverEnabledInRealtimeMode) {
    m_window.EnableEvent(1);
    EXPECT_EQ(m_window.IsEventEnabled(), 1);
    m_window.SetDrawMode(CBaseCurve::Realtime);
    EXPECT_EQ(m_window.IsEventEnabled(), 0);
}

TEST_F(ContainerFixture, DataExtremesSpanTheCurvesThatHoldPoints) {
    AddCurves(3);
    // With no points the minimum is INT_MAX and the maximum INT_MIN, the neutral starting values
    // for a min and max search. Callers should check HasPoints before using them as times.
    EXPECT_EQ(m_window.GetHAxisDataMin(), INT_MAX);
    EXPECT_EQ(m_window.GetHAxisDataMax(), INT_MIN);
    m_window.GetCurveByID(0)->AddPoint(100, 0, 0);
    m_window.GetCurveByID(0)->AddPoint(900, 0, 1);
    m_window.GetCurveByID(1)->AddPoint(300, 0, 0);
    m_window.GetCurveByID(1)->AddPoint(500, 0, 1);
    EXPECT_EQ(m_window.HasPoints(), 1);
    EXPECT_EQ(m_window.GetHAxisDataMin(), 100);
    EXPECT_EQ(m_window.GetHAxisDataMax(), 900);
    // The largest of the curves' minima, max(100, 300) = 300. The next line is the smallest of
    // their maxima, min(900, 500) = 500. Curve 2 holds no points and must not take part.
    EXPECT_EQ(m_window.GetHAxisDataMinMax(), 300);
    EXPECT_EQ(m_window.GetHAxisDataMaxMin(), 500);
    int low = 0;
    int high = 0;
    m_window.GetHAxisDataMaxExtreme(low, high);
    EXPECT_EQ(low, 500);
    EXPECT_EQ(high, 900);
}

TEST_F(ContainerFixture, CloneCopiesCurvesAttributesAndBindings) {
    AddCurves(2);
    m_window.SetElementAttr(0x0501, 0x0000FF, "Apnea");
    m_window.GetCurveByID(0)->AddPoint(0, 1, 0);
    m_window.GetCurveByID(0)->AddEvent(CKXCurve::EventGroup0, 0x0501, 4, 0, 1000);
    const unsigned ids[] = {0, 1};
    m_window.BindCurveEvent(CKXCurve::EventGroup0, ids, 2);
    CKXContainer copy;
    m_window.Clone(copy);
    ASSERT_EQ(copy.GetCurveCount(), 2);
    EXPECT_EQ(copy.GetCurveByID(0)->GetContainer(), &copy);
    EXPECT_EQ(copy.GetCurveByID(0)->GetPointCount(), 1);
    EXPECT_EQ(copy.GetElementAttr(0x0501).name, "Apnea");
    // The binding has to point at the copy's own curve 0. A pointer carried over from the source
    // would tie the two containers together.
    EXPECT_EQ(copy.GetCurveByID(1)->GetMainBindCurve(CKXCurve::EventGroup0), copy.GetCurveByID(0));
}

struct GridCase {
    int spanMs;
    int step;
};

class GridStep : public testing::TestWithParam<GridCase> {};

TEST_P(GridStep, ChoosesTheFirstStepWithAtMost61Lines) {
    EXPECT_EQ(CKXContainer::GridStepSeconds(GetParam().spanMs), GetParam().step);
}

// Counting both ends, 30 s at 1 s gives 31 lines. 7200 s at 60 s would need 121, while 300 s gives
// 25. An empty span has no step, hence 0.
INSTANTIATE_TEST_SUITE_P(Cases, GridStep,
                         testing::Values(GridCase{30000, 1}, GridCase{7200000, 300}, GridCase{120000, 5},
                                         GridCase{0, 0}, GridCase{86400000, 3600}));

// Straightedge, callipers and magnifier on a curve window.

#include "CurveWindowFixture.h"

#include "curve/CKXContainerMagnifier.h"

namespace QEL::VY7::Curve::Test {
namespace {

// A page span with the time the straightedge should stand for and its length on the screen.
struct StraightedgeCase {
    int spanMs;
    int rangeMs;
    int lengthPx;
};

class StraightedgeLengthTest : public testing::TestWithParam<StraightedgeCase>, public CurveWindowFixture {};

TEST_P(StraightedgeLengthTest, IsOneSecondOnShortPagesAndTenSecondsOnLongOnes) {
    Build(GetParam().spanMs);
    EXPECT_EQ(m_window.GetStraightedgeRange(m_first), GetParam().rangeMs);
    EXPECT_EQ(m_window.GetStraightedgeLength(m_first), GetParam().lengthPx);
}

INSTANTIATE_TEST_SUITE_P(Tools, StraightedgeLengthTest,
                         testing::Values(StraightedgeCase{30000, 1000, 33},
                                         StraightedgeCase{120000, 10000, 83},
                                         StraightedgeCase{59999, 1000, 16},
                                         StraightedgeCase{60000, 10000, 166}));

class ToolTest : public testing::Test, public CurveWindowFixture {
protected:
    void SetUp() override { Build(); }
    // Turns times into x positions and plays a right-button gesture. With equal times no move is
    // sent, which makes it a plain click. The default y lies in the row of the first curve.
    void RightDrag(int fromMs, int toMs, int y = 60) {
        Press(QPoint(X(fromMs), y), Qt::RightButton);
        if (toMs != fromMs)
            Move(QPoint(X(toMs), y));
        Release(QPoint(X(toMs), y), Qt::RightButton);
    }
};

TEST_F(ToolTest, StraightedgeIsPlacedOnTheCurveUnderTheRelease) {
    m_window.SetTool(CKXContainer::Straightedge);
    RightDrag(6000, 6000);
    // The whole list is compared, so a further entry, such as one for the context menu, would fail
    // here.
    EXPECT_EQ(m_handler.Collapsed(), std::vector<std::string>{"StraightedgeHeight 0"});
    EXPECT_EQ(m_window.GetToolCurve(), m_first);
    EXPECT_EQ(m_window.GetStraightedgeAnchor().GetHAxisValue(), 6000);
    EXPECT_EQ(m_window.GetStraightedgeHeight(), 200);
    m_window.SetTool(CKXContainer::None);
    EXPECT_EQ(m_window.GetToolCurve(), nullptr);
}

TEST_F(ToolTest, CallipersClickLeavesTheMenuAllowedAndAMeasureSuppressesIt) {
    m_window.SetTool(CKXContainer::Callipers);
    RightDrag(6000, 6000);
    EXPECT_EQ(m_window.IsContextMenuAllowed(), 1);
    EXPECT_TRUE(m_handler.Has("ContextMenuOnCurve 0 0"));
    // The click above has logged a context menu; left in the log, it would fail the check that the
    // drag opens none.
    m_handler.log.clear();
    RightDrag(6000, 9000);
    EXPECT_EQ(m_window.IsContextMenuAllowed(), 0);
    EXPECT_TRUE(m_handler.Has("Callipers"));
    EXPECT_FALSE(m_handler.Has("ContextMenuOnCurve 0 0"));
    // The drag from 6000 to 9000 measures 3000 ms.
    EXPECT_NE(m_window.GetCallipersText().find("h:3000"), std::string::npos);
}

TEST_F(ToolTest, MagnifierShowsTheSelectionAndZeroWidthHidesIt) {
    m_window.SetTool(CKXContainer::Magnifier);
    RightDrag(3000, 6000);
    EXPECT_TRUE(m_handler.Has("Magnifier 0"));
    EXPECT_EQ(m_window.IsMagnifierVisible(), 1);
    EXPECT_EQ(m_window.GetToolCurve(), m_first);
    int start = 0;
    int end = 0;
    m_window.GetMagnifierRange(start, end);
    EXPECT_EQ(start, 3000);
    EXPECT_EQ(end, 6000);
    CKXContainerMagnifier* magnifier = m_window.GetMagnifier();
    ASSERT_NE(magnifier, nullptr);
    ASSERT_EQ(magnifier->GetCurveCount(), 1);
    EXPECT_EQ(magnifier->GetHAxisMin(), 3000);
    EXPECT_EQ(magnifier->GetAllCurves(start)[0]->GetID(), 0u);
    // Events can't be added to the magnifier's copy of the curve.
    EXPECT_EQ(magnifier->GetAllCurves(start)[0]->IsAddEventEnabled(CKXCurve::EventGroup0), 0);

    // A click is a selection of no width: it hides the magnifier and allows the context menu
    // again.
    RightDrag(9000, 9000);
    EXPECT_EQ(m_window.IsMagnifierVisible(), 0);
    EXPECT_EQ(m_window.IsContextMenuAllowed(), 1);
}

TEST_F(ToolTest, PanningTheMagnifierStopsAtItsLimitWithTheSpanUnchanged) {
    m_window.SetTool(CKXContainer::Magnifier);
    RightDrag(3000, 6000);
    CKXContainerMagnifier* magnifier = m_window.GetMagnifier();
    ASSERT_NE(magnifier, nullptr);
    const CKXRect* rect = magnifier->GetDrawRect();
    // Makes sure that the drag below has a plot wide enough to cross.
    ASSERT_GT(rect->Width(), magnifier->GetTitleWidth() + 100);
    const int y = rect->Height() / 2;
    const int left = magnifier->GetTitleWidth() + 5;
    const int right = rect->right - 5;
    // Each drag to the right crosses nearly the whole plot and so moves the page back by almost
    // its span of 3000 ms. The first stops just short of 0, the second reaches it and the third
    // pushes against the limit.
    for (int pan = 0; pan < 3; ++pan) {
        magnifier->OnLButtonDownEvent(0, QPoint(left, y));
        magnifier->OnMouseMoveEvent(0, QPoint(right, y));
        magnifier->OnLButtonUpEvent(0, QPoint(right, y));
        int start = 0;
        int end = 0;
        m_window.GetMagnifierRange(start, end);
        // The range marked in the main window must follow the magnifier after each pan, also at
        // the limit.
        EXPECT_EQ(start, magnifier->GetHAxisMin()) << "pan " << pan;
        EXPECT_EQ(end, magnifier->GetHAxisMax()) << "pan " << pan;
    }
    EXPECT_EQ(magnifier->GetHAxisMin(), 0);
    // Were only the start held at 0 while the end moved on, the span would shrink below 3000.
    EXPECT_EQ(magnifier->GetHAxisMax(), 3000);
}

TEST_F(ToolTest, ClosingTheMagnifierRemovesItsRegion) {
    m_window.SetTool(CKXContainer::Magnifier);
    RightDrag(3000, 6000);
    // A cast across to the widget side of the same object, so that it can be closed as a user
    // would.
    auto* magnifierWindow = dynamic_cast<QWidget*>(m_window.GetMagnifier());
    ASSERT_NE(magnifierWindow, nullptr);
    magnifierWindow->close();
    EXPECT_EQ(m_window.IsMagnifierVisible(), 0);
    EXPECT_EQ(m_window.GetToolCurve(), nullptr);
    // Closing hides the magnifier but keeps the object.
    EXPECT_NE(m_window.GetMagnifier(), nullptr);
}

} // namespace
} // namespace QEL::VY7::Curve::Test

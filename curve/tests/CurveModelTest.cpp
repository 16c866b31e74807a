/*
 * Covers a single curve: defaults, scale text, the point buffer, mapping between values and
 * pixels, interpolation, copying and hit tests. Tests that need only the curve's own settings
 * build one with a null container, while those that depend on time use the fixture, because the
 * horizontal range and title width come from the window. The third argument of AddPoint says
 * whether a point is joined to the one before it, and the interpolation and distance tests depend
 * on that flag.
 */
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QEL::VY7::Curve;
using Element::CKXPoint;

namespace {

// A curve in a window of 1160 x 100 px, plot from x 160, range 0 to 10 s.
class CurveFixture : public testing::Test {
protected:
    // One pixel is 10 ms across and one unit down, because the row is 100 high and the value range
    // is 0 to 100. The layout call gives the curve its row, without which the pixel expectations
    // below would not hold.
    void SetUp() override {
        const CKXRect rect(0, 0, 1160, 100);
        m_window.SetDrawRect(&rect);
        m_window.SetTitleWidth(160);
        m_window.SetHAxisRange(0, 10000);
        m_curve = m_window.AddCurve(0, CKXCurve::TypeWaveform, 1);
        m_window.HypodispersionCurves();
        m_curve->SetVAxisTitleRange(0, 100);
    }
    CKXContainer m_window;
    CKXCurve* m_curve = nullptr;
};

} // namespace

TEST_F(CurveFixture, NewCurveHasTheDocumentedDefaults) {
    CKXCurve fresh(3, nullptr);
    EXPECT_TRUE(fresh.IsVisible());
    EXPECT_FALSE(fresh.IsSelected());
    EXPECT_EQ(fresh.GetVAxisTitleMin(), 0);
    EXPECT_EQ(fresh.GetVAxisTitleMax(), 1);
    EXPECT_EQ(fresh.GetTitlePrecision(), 0);
    EXPECT_EQ(fresh.GetCurveTextPrecision(), -1);
    EXPECT_DOUBLE_EQ(fresh.GetValueRatio(), 1.0);
    EXPECT_EQ(fresh.GetScaleText(0), "0");
    EXPECT_EQ(fresh.GetScaleText(1), "1");
    EXPECT_EQ(fresh.GetTitleHeight(), 5);
    // A height below 5 is raised to 5, the same minimum that a new curve starts with.
    fresh.SetTitleHeight(2);
    EXPECT_EQ(fresh.GetTitleHeight(), 5);
}

struct ScaleCase {
    int value;
    double ratio;
    int precision;
    const char* text;
};

class ScaleText : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleText, FormatsTheScaledValueWithThePrecision) {
    CKXCurve c(0, nullptr);
    c.SetValueRatio(GetParam().ratio);
    c.SetTitlePrecision(GetParam().precision);
    EXPECT_EQ(c.GetScaleText(GetParam().value), GetParam().text);
}

// 1234 * 0.1 is 123.4, shown as 123.40 with two decimals. Precisions from 0 to 9 are used as
// given; -1 and 10 fall outside and print no decimals.
INSTANTIATE_TEST_SUITE_P(Cases, ScaleText,
                         testing::Values(ScaleCase{1234, 0.1, 2, "123.40"}, ScaleCase{1234, 0.1, 0, "123"},
                                         ScaleCase{1234, 0.1, 10, "123"}, ScaleCase{-1234, 0.1, -1, "-123"},
                                         ScaleCase{5, 1.0, 1, "5.0"}, ScaleCase{1, 0.5, 9, "0.500000000"}));

TEST_F(CurveFixture, PointLimitDropsTheOldestBeforeAppending) {
    // The limit is 1000 points and 100 are dropped at a time. When point 1000 arrives the buffer
    // is full, so points 0 to 99 go, 900 remain and the new one makes 901.
    m_curve->SetMaxPoints(1000, 100);
    for (int i = 0; i < 1001; ++i)
        m_curve->AddPoint(i, i, 1);
    EXPECT_EQ(m_curve->GetPointCount(), 901);
    EXPECT_EQ(m_curve->GetPoints().front().GetHAxisValue(), 100);
    EXPECT_EQ(m_curve->GetPoints().back().GetHAxisValue(), 1000);
}

TEST_F(CurveFixture, ShrinkKeepsThePointsFromTheTimeOn) {
    for (int t : {0, 10, 20, 30})
        m_curve->AddPoint(t, t, 1);
    // No point is earlier than -5, so nothing is removed. The call with 15 drops 0 and 10, and the
    // first point kept is 20.
    m_curve->ShrinkPoints(-5, 0);
    EXPECT_EQ(m_curve->GetPointCount(), 4);
    m_curve->ShrinkPoints(15, 0);
    ASSERT_EQ(m_curve->GetPointCount(), 2);
    EXPECT_EQ(m_curve->GetHAxisDataMin(), 20);
    // The second argument is now the buffer's current capacity instead of 0, and the point at 20
    // must still be dropped.
    m_curve->ShrinkPoints(25, static_cast<int>(m_curve->GetPoints().capacity()));
    EXPECT_EQ(m_curve->GetPointCount(), 1);
    EXPECT_EQ(m_curve->GetHAxisDataMax(), 30);
}

struct VMapCase {
    int reverse;
    int value;
    int y;
};

class VerticalMapping : public testing::TestWithParam<VMapCase> {};

// Each case runs in both directions, which works without loss because the row has one pixel per
// unit.
TEST_P(VerticalMapping, MapsValuesToRowsAndBack) {
    CKXCurve c(0, nullptr);
    const CKXRect row(0, 0, 160, 100);
    c.SetTitleRect(&row);
    c.SetVAxisTitleRange(0, 100);
    c.VAxisReverse(GetParam().reverse);
    EXPECT_EQ(c.VAxisValueToPoint(GetParam().value), GetParam().y);
    EXPECT_EQ(c.VAxisPointToValue(GetParam().y), GetParam().value);
}

// Normally the maximum is at the top, so 25 is drawn at 100 - 25 = 75. Reversed, values grow
// downwards and 25 is at 25.
INSTANTIATE_TEST_SUITE_P(Cases, VerticalMapping,
                         testing::Values(VMapCase{0, 100, 0}, VMapCase{0, 0, 100}, VMapCase{0, 25, 75},
                                         VMapCase{1, 0, 0}, VMapCase{1, 100, 100}, VMapCase{1, 25, 25}));

TEST_F(CurveFixture, UniqueValueInterpolatesOnlyAcrossJoinedPoints) {
    m_curve->AddPoint(0, 0, 0);
    m_curve->AddPoint(1000, 100, 1);
    // The flag 0 starts a new run here, so the stretch from 1000 to 2000 ms is a gap with no value
    // to interpolate.
    m_curve->AddPoint(2000, 0, 0);
    CKXPoint out;
    // x 210 is 500 ms: half way up the joined segment.
    ASSERT_EQ(m_curve->GetUniqueVAxisValue(210, out), 1);
    EXPECT_EQ(out.GetHAxisValue(), 500);
    EXPECT_EQ(out.GetVAxisValue(), 50);
    // x 310 is 1500 ms, before a point that starts a new run.
    EXPECT_EQ(m_curve->GetUniqueVAxisValue(310, out), 0);
    // A column with a point returns that point.
    ASSERT_EQ(m_curve->GetUniqueVAxisValue(260, out), 1);
    EXPECT_EQ(out.GetVAxisValue(), 100);
}

TEST_F(CurveFixture, MinDistanceMeasuresToTheJoinedLine) {
    // A curve without points reports 46341, which is larger than any distance inside this window,
    // so it cannot win a search for the nearest curve.
    EXPECT_EQ(m_curve->GetMinDistance(QPoint(300, 50)), 46341);
    m_curve->AddPoint(0, 50, 0);
    m_curve->AddPoint(2000, 50, 1);
    // The line runs at y 50 from x 160 to 360.
    EXPECT_EQ(m_curve->GetMinDistance(QPoint(260, 40)), 10);
}

TEST_F(CurveFixture, CopyPointsIncludesOneNeighbourOnEachSide) {
    CKXCurve target(1, &m_window);
    for (int t = 0; t <= 50; t += 10)
        m_curve->AddPoint(t, t, 1);
    target.CopyPoints(m_curve, 60, 70);
    EXPECT_EQ(target.GetPointCount(), 0); // all source points lie at or before `from`
    // The range holds 20 and 30. Points 10 and 40 come along so that the line can be drawn up to
    // both borders of the range.
    target.CopyPoints(m_curve, 15, 35);
    ASSERT_EQ(target.GetPointCount(), 4);
    EXPECT_EQ(target.GetPoints().front().GetHAxisValue(), 10);
    EXPECT_EQ(target.GetPoints().back().GetHAxisValue(), 40);
}

TEST_F(CurveFixture, OffsetWrapsValuesWithin24Bits) {
    // 8388607 is the largest signed 24-bit value, so adding 1 wraps to -8388608. The time moves by
    // 5 on its own, and the joined flag must survive the change.
    m_curve->AddPoint(10, 8388607, 1);
    m_curve->OffsetCurve(5, 1);
    EXPECT_EQ(m_curve->GetPoints().front().GetHAxisValue(), 15);
    EXPECT_EQ(m_curve->GetPoints().front().GetVAxisValue(), -8388608);
    EXPECT_EQ(m_curve->GetPoints().front().IsContinuous(), 1);
}

TEST_F(CurveFixture, CloneWithoutPointsAndEventsKeepsTheSettings) {
    m_curve->SetMainTitleText("Flow");
    m_curve->SetCurveColorAndWidth(0x0000FF, 2);
    m_curve->AddPoint(0, 1, 0);
    m_curve->AddEvent(CKXCurve::EventGroup0, 0x0501, 1, 0, 100);
    m_curve->Select(1);
    // Clone hands over a raw pointer, which the test owns and frees through unique_ptr. The flags
    // can be combined and each leaves out one part; the selection is copied unless it is excluded
    // too.
    const std::unique_ptr<CKXCurve> copy(
        m_curve->Clone(CKXCurve::kCloneNoPoints | CKXCurve::kCloneNoEvents, nullptr));
    EXPECT_EQ(copy->GetMainTitleText(), "Flow");
    EXPECT_EQ(copy->GetCurveColor(), 0x0000FFu);
    EXPECT_EQ(copy->GetVAxisTitleMax(), 100);
    EXPECT_EQ(*copy->GetTitleRect(), *m_curve->GetTitleRect());
    EXPECT_EQ(copy->GetPointCount(), 0);
    EXPECT_EQ(copy->GetUniqueEvent(), nullptr);
    EXPECT_TRUE(copy->IsSelected());
    const std::unique_ptr<CKXCurve> full(m_curve->Clone(CKXCurve::kCloneNoSelection, nullptr));
    EXPECT_EQ(full->GetPointCount(), 1);
    EXPECT_NE(full->GetEventByID(1), nullptr);
    EXPECT_FALSE(full->IsSelected());
}

TEST_F(CurveFixture, HitTestsFollowTheRowAndTitle) {
    const CKXRect* title = m_curve->GetTitleRect();
    EXPECT_EQ(m_curve->IsPointInTitle(QPoint(0, 0)), 1);
    EXPECT_EQ(m_curve->IsPointInTitle(QPoint(title->right, 0)), 0);
    // The plot area includes its bottom line at 100 but not its top line at 0, so a line shared by
    // two rows belongs to the upper one only.
    EXPECT_EQ(m_curve->IsPointInCurve(QPoint(500, 100)), 1);
    EXPECT_EQ(m_curve->IsPointInCurve(QPoint(500, 0)), 0);
    // The grab zone at the top of the title reaches down to y 3 and ends before y 4.
    EXPECT_EQ(m_curve->IsPointOnTitleTop(QPoint(10, 3)), 1);
    EXPECT_EQ(m_curve->IsPointOnTitleTop(QPoint(10, 4)), 0);
}

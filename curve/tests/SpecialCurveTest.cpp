/*
 * Tests the special curve kinds (discrete levels, stages, heart tags, bars, groups) in one window,
 * without a screen. The shared fixture gives a picture of 1160 x 100 with a title of 160 px, which
 * leaves 1000 px for an axis of 0 to 10000, or 10 units a pixel; the x values in the tests follow
 * from that, as 160 + 5000 / 10 = 660. A test adds a curve, feeds it and then checks its answers
 * and stored data, or single pixels of a QImage it was drawn into.
 */
#include "curve/CKXContainer.h"
#include "curve/CKXCurveBar.h"
#include "curve/CKXCurveDiscrete.h"
#include "curve/CKXCurveGroup.h"
#include "curve/CKXCurveHeart.h"
#include "curve/CKXCurveStage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <utility>
#include <vector>

using namespace QEL::VY7::Curve;
using Element::CKXPoint;

namespace {

class SpecialFixture : public testing::Test {
protected:
    void SetUp() override {
        const CKXRect rect(0, 0, 1160, 100);
        m_window.SetDrawRect(&rect);
        m_window.SetTitleWidth(160);
        m_window.SetHAxisRange(0, 10000);
    }
    template <class T>
    T* Add(unsigned id, CKXCurve::CurveTypes type) {
        // The cast is unchecked, so T must be the class that AddCurve creates for `type`. The
        // tests use the pointer only while m_window lives and never delete it.
        auto* c = static_cast<T*>(m_window.AddCurve(id, type, 1));
        // The y values expected below rely on the only curve filling all 100 px.
        m_window.HypodispersionCurves();
        return c;
    }
    // Copies time and value only, so comparisons ignore the third argument of AddPoint.
    static std::vector<std::pair<int, int>> Points(const CKXCurve* c) {
        std::vector<std::pair<int, int>> out;
        for (const auto& p : c->GetPoints())
            out.emplace_back(p.GetHAxisValue(), p.GetVAxisValue());
        return out;
    }
    CKXContainer m_window;
};

} // namespace

TEST_F(SpecialFixture, DiscreteLevelsDivideTheRowIntoEqualParts) {
    auto* c = Add<CKXCurveDiscrete>(0, CKXCurve::TypeDiscrete);
    EXPECT_EQ(c->GetType(), CKXCurve::TypeDiscrete);
    EXPECT_FALSE(c->IsZoomEnabled());
    c->AddOrUpdateScale(1, "Supine", 0);
    c->AddOrUpdateScale(2, "Left", 0);
    c->AddOrUpdateScale(3, "Right", 0);
    // Three levels cut the 100 px into four parts of 25, counted up from the bottom: the first
    // scale sits at 100 - 25 = 75.
    EXPECT_EQ(c->GetLevelPositions(), (std::vector<int>{75, 50, 25}));
    EXPECT_EQ(c->VAxisValueToPoint(2), 50);
    // A value without a scale falls on the bottom edge.
    EXPECT_EQ(c->VAxisValueToPoint(9), 100);
    EXPECT_EQ(c->VAxisPointToValue(52), 2);
    EXPECT_EQ(c->VAxisPointToValue(70), 1);
    // The nearest level wins: y 60 is 10 px from level 2 at 50 but 15 px from level 1 at 75.
    EXPECT_EQ(c->VAxisPointToValue(60), 2);
    EXPECT_EQ(c->VAxisPointToValue(0), 3);
    c->VAxisReverse(1);
    EXPECT_EQ(c->GetLevelPositions(), (std::vector<int>{25, 50, 75}));
    c->RemoveScale(7);
    EXPECT_EQ(c->GetScales().size(), 3u);
    // An id already present is updated in its place, so index 1 still holds level 2.
    c->AddOrUpdateScale(2, "Prone", 0xFF);
    EXPECT_EQ(c->GetScales()[1].text, "Prone");
}

TEST_F(SpecialFixture, DiscretePointsStoreOnlyTheCorners) {
    auto* c = Add<CKXCurveDiscrete>(0, CKXCurve::TypeDiscrete);
    using Pts = std::vector<std::pair<int, int>>;
    c->AddPoint(0, 1, 1);
    c->AddPoint(10, 1, 1);
    c->AddPoint(20, 1, 1);
    // A run of one level keeps its first and last point; the one at 10 goes once 20 extends the
    // run.
    EXPECT_EQ(Points(c), (Pts{{0, 1}, {20, 1}}));
    c->AddPoint(30, 2, 1);
    // A change of level adds a corner: level 1 is carried on to 30 before level 2 starts there,
    // which makes the step vertical.
    EXPECT_EQ(Points(c), (Pts{{0, 1}, {20, 1}, {30, 1}, {30, 2}}));
    c->AddPoint(40, 2, 0);
    EXPECT_EQ(c->GetPointCount(), 5);
    // Shrinking keeps the level in force at the cut.
    c->ShrinkPoints(25, 0);
    EXPECT_EQ(Points(c), (Pts{{25, 1}, {30, 1}, {30, 2}, {40, 2}}));
}

TEST_F(SpecialFixture, StageCurveWithoutScalesDrawsNoHypnogram) {
    auto* c = Add<CKXCurveStage>(0, CKXCurve::TypeStage);
    EXPECT_EQ(c->GetType(), CKXCurve::TypeStage);
    EXPECT_FALSE(c->IsDrawBackgroundEnabled());
    // Colours carry red in the low byte, so 0x0000FF is expected as qRgb(255, 0, 0).
    m_window.SetElementAttr(0x202, 0x0000FF, "N1");
    m_window.AddOrUpdateStage(0, 5000, 0x202);
    QImage image(1160, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        c->DrawCurve(&p);
    }
    // x 300 is time (300 - 160) x 10 = 1400, inside the run of 0 to 5000, yet without scales there
    // is no level to draw it at.
    EXPECT_EQ(image.pixel(300, 50), qRgb(255, 255, 255));
    c->AddOrUpdateScale(0x201, "W", 0);
    c->AddOrUpdateScale(0x202, "N1", 0);
    c->SetBaseLine(0x201);
    {
        QPainter p(&image);
        c->DrawCurve(&p);
    }
    // N1 sits at the second level (y 33) above the base line at W (y 67).
    EXPECT_EQ(image.pixel(300, 50), qRgb(255, 0, 0));
    // x 800 is time 6400, past the end of the run.
    EXPECT_EQ(image.pixel(800, 50), qRgb(255, 255, 255));
}

TEST_F(SpecialFixture, HeartTagsAreSortedAndColouredByLetter) {
    auto* c = Add<CKXCurveHeart>(0, CKXCurve::TypeHeart);
    c->AddTag(30, 0, 'N', 1);
    c->AddTag(10, 0, 'V', 2);
    c->AddTag(20, 0, 'O', 3);
    std::vector<int> times;
    for (const auto& t : c->GetTags())
        times.push_back(t.GetHAxisValue());
    EXPECT_EQ(times, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(CKXCurveHeart::TagColor('V'), 0x0000FFu);
    EXPECT_EQ(CKXCurveHeart::TagColor('O'), 0xFF0000u);
    EXPECT_EQ(CKXCurveHeart::TagColor('N'), 0u);
    c->RemoveTag(3ul);
    EXPECT_EQ(c->GetTags().size(), 2u);
}

TEST_F(SpecialFixture, HeartTagsCanBeHitOnlyAfterDrawing) {
    auto* c = Add<CKXCurveHeart>(0, CKXCurve::TypeHeart);
    c->SetVAxisTitleRange(0, 100);
    c->AddTag(5000, 0, 'N', 1);
    // The tag stands on (660, 100): it covers the rows above y 100.
    EXPECT_EQ(c->IsPointInTag(QPoint(660, 95)), nullptr);
    QImage image(1160, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        c->DrawTag(&p);
    }
    ASSERT_NE(c->IsPointInTag(QPoint(660, 95)), nullptr);
    EXPECT_EQ(c->IsPointInTag(QPoint(900, 95)), nullptr);
    c->RemoveAllData();
    EXPECT_TRUE(c->GetTags().empty());
}

TEST_F(SpecialFixture, BarsFillFromTheValueDownAndAnswerForNearColumns) {
    auto* c = Add<CKXCurveBar>(0, CKXCurve::TypeBar);
    c->SetVAxisTitleRange(0, 100);
    c->SetBarColorAndWidth(0x00FF00, 10);
    c->AddPoint(5000, 50, 1);
    QImage image(1160, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        c->DrawCurve(&p);
    }
    // Value 50 in a range of 0 to 100 puts the top of the bar at y 50, so y 75 is filled and y 40
    // is not. A width of 10 around x 660 still covers x 664.
    EXPECT_EQ(image.pixel(660, 75), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(664, 75), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(660, 40), qRgb(255, 255, 255));
    CKXPoint out;
    EXPECT_EQ(c->GetUniqueVAxisValue(663, out), 1);
    EXPECT_EQ(out.GetVAxisValue(), 50);
    EXPECT_EQ(c->GetUniqueVAxisValue(700, out), 0);
}

TEST_F(SpecialFixture, GroupCreatesSubCurvesOnDemandAndForwardsSettings) {
    auto* g = Add<CKXCurveGroup>(0, CKXCurve::TypeGroup);
    EXPECT_EQ(g->GetCurve(0, CKXCurve::TypeBar, 1), g);
    CKXCurve* sub = g->GetCurve(3, CKXCurve::TypeWaveform, 1);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(g->GetCurveSlots(), 4);
    // A filled slot is returned as it is, whatever type the second call asks for.
    EXPECT_EQ(g->GetCurve(3, CKXCurve::TypeBar, 1), sub);
    EXPECT_EQ(sub->GetID(), 0u);
    EXPECT_EQ(g->GetCurve(1, static_cast<CKXCurve::CurveTypes>(7), 1), nullptr);
    g->SetVAxisTitleRange(-5, 5);
    EXPECT_EQ(sub->GetVAxisTitleMax(), 5);
    m_window.SetHAxisRange(100, 200);
    EXPECT_EQ(sub->GetHAxisMin(), 100);
    g->SetRefreshLine(150);
    // Unlike the two ranges above, the refresh line is not passed on to the sub-curve.
    EXPECT_NE(sub->GetRefreshLine(), 150);
    sub->AddPoint(1, 1, 0);
    // The clone belongs to the caller. It is deep: the sub-curve in slot 3 is a separate object
    // that brings its one point along.
    const std::unique_ptr<CKXCurve> copy(g->Clone(0, nullptr));
    auto* groupCopy = dynamic_cast<CKXCurveGroup*>(copy.get());
    ASSERT_NE(groupCopy, nullptr);
    CKXCurve* subCopy = groupCopy->GetCurve(3, CKXCurve::TypeWaveform, 1);
    EXPECT_NE(subCopy, sub);
    EXPECT_EQ(subCopy->GetPointCount(), 1);
}

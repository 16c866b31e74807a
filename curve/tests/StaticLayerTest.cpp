// The static layer (background, grid, stages, curves, time axis) is renewed
// only when something on it changed; what is drawn over it is renewed on
// every paint.

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <string>

namespace QEL::VY7::Curve::Test {
namespace {

// Counts the renewals of the static layer: its background is drawn first.
class CountingWindow : public CKXContainer {
public:
    // Counts first and then draws as usual, so the pictures stay those of a plain CKXContainer.
    void DrawBackground(QPainter* dc) override {
        ++renewals;
        CKXContainer::DrawBackground(dc);
    }
    int renewals = 0;
};

// Not derived from testing::Test, so that it can be joined both to TestWithParam and to a plain
// Test below without bringing in a second Test base.
class StaticLayerFixture {
protected:
    void Build(CBaseCurve::Modes mode = CBaseCurve::History) {
        const CKXRect rect(0, 0, 360, 80);
        m_window.SetDrawRect(&rect);
        m_window.SetTitleWidth(160);
        m_window.SetHAxisRange(0, 2000);
        m_window.SetBackgroundColor(0xFFFFFF);
        m_window.SetDrawMode(mode);
        m_curve = m_window.AddCurve(0, CKXCurve::TypeWaveform, 1);
        m_window.HypodispersionCurves();
        m_curve->SetVAxisTitleRange(-100, 100);
        // The plot is 200 px wide for 2000 units, so a point every 10 units gives one per pixel.
        // The data end at 1000, halfway, which leaves room for the points that the tests add at
        // 1100 and 1500.
        for (int t = 0; t <= 1000; t += 10)
            m_curve->AddPoint(t, (t / 10) % 2 ? 60 : -60, t == 0 ? 0 : 1);
    }
    QImage Paint() {
        // QImage does not clear its pixels here, so comparing two paints relies on Draw covering
        // the whole picture.
        QImage image(360, 80, QImage::Format_RGB32);
        QPainter painter(&image);
        m_window.Draw(&painter);
        return image;
    }
    CountingWindow m_window;
    CKXCurve* m_curve = nullptr;
};

struct ChangeCase {
    const char* name;
    // Runs between two paints and may act on the window, on its curve or on both.
    std::function<void(CKXContainer&, CKXCurve*)> change;
    bool renews;
};

class StaticLayerTest : public testing::TestWithParam<ChangeCase>, public StaticLayerFixture {};

TEST_P(StaticLayerTest, IsRenewedOnlyWhenItsContentChangedAndShowsTheChange) {
    Build();
    Paint();
    // Taken after a first paint, which has already filled the layer; otherwise even the unchanged
    // case would count a renewal.
    const int before = m_window.renewals;
    GetParam().change(m_window, m_curve);
    const QImage cached = Paint();
    EXPECT_EQ(m_window.renewals - before, GetParam().renews ? 1 : 0);
    // What a paint shows equals a picture drawn from scratch.
    m_window.InvalRect();
    EXPECT_EQ(cached, Paint());
}

// Cases with false concern what is drawn over the layer: they must show in the next paint without
// a renewal. The last lambda turns `name` into the test name, so names must be unique and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Changes, StaticLayerTest,
    testing::Values(
        ChangeCase{"NothingChanged", [](CKXContainer&, CKXCurve*) {}, false},
        ChangeCase{"NewPoints", [](CKXContainer&, CKXCurve* c) { c->AddPoint(1500, 90, 1); }, true},
        ChangeCase{"PointsRemoved", [](CKXContainer&, CKXCurve* c) { c->ShrinkPoints(500, 0); }, true},
        ChangeCase{"AxisRange", [](CKXContainer& w, CKXCurve*) { w.SetHAxisRange(500, 2500); }, true},
        ChangeCase{"StageRuns", [](CKXContainer& w, CKXCurve*) { w.AddOrUpdateStage(0, 1000, 0x201); }, true},
        ChangeCase{"ElementColour", [](CKXContainer& w, CKXCurve*) { w.SetElementColor(0x201, 0xFF); }, true},
        ChangeCase{"GridSwitch", [](CKXContainer& w, CKXCurve*) { w.EnableDrawBackground(0); }, true},
        ChangeCase{"BackgroundColour", [](CKXContainer& w, CKXCurve*) { w.SetBackgroundColor(0xE0E0E0); },
                   true},
        ChangeCase{"HostAsksForAPaint", [](CKXContainer& w, CKXCurve*) { w.InvalRect(); }, true},
        ChangeCase{"CurveRange", [](CKXContainer&, CKXCurve* c) { c->SetVAxisTitleRange(-50, 50); }, true},
        ChangeCase{"CurveColour", [](CKXContainer&, CKXCurve* c) { c->SetCurveColorAndWidth(0xFF, 1); },
                   true},
        ChangeCase{"CurveHidden", [](CKXContainer& w, CKXCurve*) { w.HideCurve(0); }, true},
        ChangeCase{"Label", [](CKXContainer& w, CKXCurve*) { w.AddLabel(700, 0x901, 1); }, false},
        ChangeCase{"Event",
                   [](CKXContainer&, CKXCurve* c) { c->AddEvent(CKXCurve::EventGroup0, 0x301, 1, 200, 600); },
                   false},
        ChangeCase{"Selection", [](CKXContainer& w, CKXCurve* c) { w.SelectCurve(c); }, false},
        ChangeCase{"RefreshLine", [](CKXContainer& w, CKXCurve*) { w.SetRefreshLine(900); }, false},
        ChangeCase{"TitleText", [](CKXContainer&, CKXCurve* c) { c->SetMainTitleText("Flow"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

class StaticLayerModes : public testing::Test, public StaticLayerFixture {};

// In Realtime mode a new point must show without a renewal, whereas the NewPoints case above, in
// History mode, expects one.
TEST_F(StaticLayerModes, NewPointsOfTheSweepLeaveTheStaticLayerAlone) {
    Build(CBaseCurve::Realtime);
    m_window.SetRefreshLine(1200);
    Paint();
    const int before = m_window.renewals;
    m_curve->AddPoint(1100, 30, 1);
    const QImage cached = Paint();
    EXPECT_EQ(m_window.renewals, before);
    m_window.InvalRect();
    EXPECT_EQ(cached, Paint());
    m_curve->SetVAxisTitleRange(-200, 200);
    Paint();
    // One renewal comes from InvalRect and one from the new value range; the added point
    // contributes none.
    EXPECT_EQ(m_window.renewals, before + 2);
}

} // namespace
} // namespace QEL::VY7::Curve::Test

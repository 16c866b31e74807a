/*
 * Calls the default methods of CKXHandler directly and checks what they return or write through
 * their reference arguments. Tests that need real curves get them from a local CKXContainer; the
 * default answers are checked with null pointers instead. The zoom cases run through one
 * parameterised test, where a case holds the old range, the notches and the mouse height, and the
 * handler hands back the new range.
 */
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXHandler.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Curve;

namespace {

struct ZoomCase {
    const char* name;
    int vMin, vMax, notches, y;
    int expectedMin, expectedMax;
};

class PreZoom : public testing::TestWithParam<ZoomCase> {};

} // namespace

// Row from y 0 to 120: centre 60, band 20.
TEST_P(PreZoom, DefaultWheelZoomMovesTheEndsByTenthsOfTheRange) {
    CKXContainer window;
    CKXCurve* curve = window.AddCurve(0, CKXCurve::TypeWaveform, 1);
    const CKXRect row(0, 0, 160, 120);
    curve->SetTitleRect(&row);
    CKXHandler handler;
    const auto& c = GetParam();
    int newMin = 0;
    int newMax = 0;
    handler.PreZoomCurve(curve, c.notches, QPoint(10, c.y), c.vMin, c.vMax, newMin, newMax);
    EXPECT_EQ(newMin, c.expectedMin);
    EXPECT_EQ(newMax, c.expectedMax);
}

// The results fit a step of a tenth of the range plus one for each notch: 100 / 10 + 1 = 11, so
// one notch in gives 11 and 89. Near the top edge the minimum stays, near the bottom edge the
// maximum stays. Zooming in leaves a range of at least 1, and zooming out holds the ends within
// -8388608 and 8388607.
INSTANTIATE_TEST_SUITE_P(Cases, PreZoom,
                         testing::Values(ZoomCase{"OneNotchInAtCentre", 0, 100, 1, 60, 11, 89},
                                         ZoomCase{"TenNotchesInCollapseToOneWide", 0, 100, 10, 60, 50, 51},
                                         ZoomCase{"OneNotchOutAtCentre", 0, 100, -1, 60, -11, 111},
                                         ZoomCase{"OneNotchOutAtTopMovesMaxOnly", 0, 100, -1, 0, 0, 111},
                                         ZoomCase{"ZoomInAtTopStopsAboveMin", 0, 100, 20, 0, 0, 1},
                                         ZoomCase{"OneNotchInAtBottomMovesMinOnly", 0, 100, 1, 119, 11, 100},
                                         ZoomCase{"ZoomInAtBottomStopsBelowMax", 0, 100, 20, 119, 99, 100},
                                         ZoomCase{"MaxAtLimitStays", 0, 8388607, -1, 60, -838861, 8388607},
                                         ZoomCase{"OutAtBottomClampsToLimit", -8388600, 0, -1, 119, -8388608,
                                                  0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Handler, DefaultsRefuseChangesAndAllowRemoval) {
    CKXHandler handler;
    EXPECT_EQ(handler.RemoveCurve(nullptr, 1), 1);
    EXPECT_EQ(handler.EventChange(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(handler.LabelChange(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(handler.AddTag(nullptr, 0, 1, 0, 1), 0);
    // A value other than 0 shows that the default leaves the position as the caller passed it.
    int position = 42;
    EXPECT_EQ(handler.AutoScrollRequireData(nullptr, 1, position), 0);
    EXPECT_EQ(position, 42);
    std::string text = "unchanged";
    QPoint tip;
    handler.ToolTip(nullptr, 1, nullptr, QPoint(), tip, text);
    EXPECT_EQ(text, "unchanged");
}

// The height is the span of the title range, 300 - (-200) = 500. The callipers text gives second
// point minus first, so the signs are kept: 1750 - 1000 = 750 and -25 - 50 = -75.
TEST(Handler, MeasuringDefaultsUseTheCurve) {
    CKXContainer window;
    CKXCurve* curve = window.AddCurve(0, CKXCurve::TypeWaveform, 1);
    curve->SetMainTitleText("EEG C3");
    curve->SetVAxisTitleRange(-200, 300);
    CKXHandler handler;
    int height = 0;
    handler.StraightedgeHeight(curve, height);
    EXPECT_EQ(height, 500);
    std::string text;
    handler.Callipers(curve, 1000, 50, 1750, -25, text);
    EXPECT_EQ(text, "EEG C3 h:750, v:-75");
}

TEST(Handler, MagnifierDefaultCopiesThePointsInRange) {
    CKXContainer window;
    CKXCurve* source = window.AddCurve(0, CKXCurve::TypeWaveform, 1);
    CKXCurve* magnifier = window.AddCurve(1, CKXCurve::TypeWaveform, 1);
    for (int t = 0; t <= 100; t += 10)
        source->AddPoint(t, t, 1);
    CKXHandler handler;
    // The points at 30, 40 and 50 lie in the range; 20 and 60 join them, which makes five. The
    // count is asserted first because front() and back() need a list that is not empty.
    handler.Magnifier(source, magnifier, 25, 55);
    // One point before the range and one after it are included.
    ASSERT_EQ(magnifier->GetPointCount(), 5);
    EXPECT_EQ(magnifier->GetPoints().front().GetHAxisValue(), 20);
    EXPECT_EQ(magnifier->GetPoints().back().GetHAxisValue(), 60);
}

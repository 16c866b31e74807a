// The window's selection: one curve, one event or one label at a time.

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <gtest/gtest.h>

#include <string>

namespace QEL::VY7::Curve::Test {
namespace {

enum Kind { Curve, Event, Label };

struct SelectCase {
    const char* name;
    Kind first;
    Kind then;
};

class SelectionFixture : public testing::Test {
protected:
    void SetUp() override {
        const CKXRect rect(0, 0, 400, 100);
        window.SetDrawRect(&rect);
        window.SetHAxisRange(0, 10000);
        curve = window.AddCurve(0, CKXCurve::TypeWaveform, 1);
        window.HypodispersionCurves();
        event = curve->AddEvent(CKXCurve::EventGroup0, 0x301, 7, 1000, 2000);
        label = window.AddLabel(5000, 0x901, 3);
    }
    void Select(Kind kind) {
        if (kind == Curve)
            window.SelectCurve(curve);
        else if (kind == Event)
            window.SelectEvent(curve, event);
        else
            window.SelectLabel(label);
    }
    CKXContainer window;
    CKXCurve* curve = nullptr;
    CKXCurve::CKXEvent* event = nullptr;
    CKXContainer::CKXLabel* label = nullptr;
};

class SelectionTest : public SelectionFixture, public testing::WithParamInterface<SelectCase> {};

TEST_P(SelectionTest, SelectingOneKindClearsTheOthersAndTheirMarks) {
    Select(GetParam().first);
    Select(GetParam().then);
    const Kind kept = GetParam().then;
    EXPECT_EQ(window.GetSelectedCurve(), kept == Curve ? curve : nullptr);
    EXPECT_EQ(window.GetSelectedEvent(), kept == Event ? event : nullptr);
    EXPECT_EQ(window.GetSelectedEventCurve(), kept == Event ? curve : nullptr);
    EXPECT_EQ(window.GetSelectedLabel(), kept == Label ? label : nullptr);
    EXPECT_EQ(curve->IsSelected(), kept == Curve ? 1 : 0);
    EXPECT_EQ(event->IsSelected(), kept == Event ? 1 : 0);
    EXPECT_EQ(label->IsSelected(), kept == Label ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SelectionTest,
    testing::Values(SelectCase{"CurveThenEvent", Curve, Event}, SelectCase{"CurveThenLabel", Curve, Label},
                    SelectCase{"EventThenCurve", Event, Curve}, SelectCase{"EventThenLabel", Event, Label},
                    SelectCase{"LabelThenCurve", Label, Curve}, SelectCase{"LabelThenEvent", Label, Event},
                    SelectCase{"EventAgain", Event, Event}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionFixture, RemovingTheSelectedEventsCurveLeavesNoSelectionBehind) {
    window.SelectEvent(curve, event);
    window.RemoveCurve(0);
    EXPECT_EQ(window.GetSelectedEvent(), nullptr);
    EXPECT_EQ(window.GetSelectedEventCurve(), nullptr);
    EXPECT_EQ(window.GetCurveCount(), 0);
}

} // namespace
} // namespace QEL::VY7::Curve::Test

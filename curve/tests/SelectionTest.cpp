// The window's selection: one curve, one event or one label at a time.

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <gtest/gtest.h>

#include <string>

namespace QEL::VY7::Curve::Test {
namespace {

// In this file a plain Curve means this enumerator, not the enclosing namespace of the same name.
enum Kind { Curve, Event, Label };

struct SelectCase {
    const char* name;
    Kind first;
    Kind then;
};

class SelectionFixture : public testing::Test {
protected:
    // The event belongs to the curve, while the label is added to the window itself. Selecting an
    // event therefore takes the curve and the event, and selecting a label takes the label alone.
    void SetUp() override {
        const CKXRect rect(0, 0, 400, 100);
        m_window.SetDrawRect(&rect);
        m_window.SetHAxisRange(0, 10000);
        m_curve = m_window.AddCurve(0, CKXCurve::TypeWaveform, 1);
        m_window.HypodispersionCurves();
        m_event = m_curve->AddEvent(CKXCurve::EventGroup0, 0x301, 7, 1000, 2000);
        m_label = m_window.AddLabel(5000, 0x901, 3);
    }
    void Select(Kind kind) {
        if (kind == Curve)
            m_window.SelectCurve(m_curve);
        else if (kind == Event)
            m_window.SelectEvent(m_curve, m_event);
        else
            m_window.SelectLabel(m_label);
    }
    CKXContainer m_window;
    // These three point to objects created by m_window. The fixture does not delete them.
    CKXCurve* m_curve = nullptr;
    CKXCurve::CKXEvent* m_event = nullptr;
    CKXContainer::CKXLabel* m_label = nullptr;
};

// SelectionFixture already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base. The plain fixture stays
// usable for TEST_F.
class SelectionTest : public SelectionFixture, public testing::WithParamInterface<SelectCase> {};

// Checks both sides of a selection: what the window returns and the mark on each object. Selecting
// an event does not mark its curve, although GetSelectedEventCurve returns that curve.
TEST_P(SelectionTest, SelectingOneKindClearsTheOthersAndTheirMarks) {
    Select(GetParam().first);
    Select(GetParam().then);
    const Kind kept = GetParam().then;
    EXPECT_EQ(m_window.GetSelectedCurve(), kept == Curve ? m_curve : nullptr);
    EXPECT_EQ(m_window.GetSelectedEvent(), kept == Event ? m_event : nullptr);
    EXPECT_EQ(m_window.GetSelectedEventCurve(), kept == Event ? m_curve : nullptr);
    EXPECT_EQ(m_window.GetSelectedLabel(), kept == Label ? m_label : nullptr);
    EXPECT_EQ(m_curve->IsSelected(), kept == Curve ? 1 : 0);
    EXPECT_EQ(m_event->IsSelected(), kept == Event ? 1 : 0);
    EXPECT_EQ(m_label->IsSelected(), kept == Label ? 1 : 0);
}

// Covers the six ways to go from one kind to another. EventAgain shows that selecting the same
// event twice keeps it selected and does not switch it off.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SelectionTest,
    testing::Values(SelectCase{"CurveThenEvent", Curve, Event}, SelectCase{"CurveThenLabel", Curve, Label},
                    SelectCase{"EventThenCurve", Event, Curve}, SelectCase{"EventThenLabel", Event, Label},
                    SelectCase{"LabelThenCurve", Label, Curve}, SelectCase{"LabelThenEvent", Label, Event},
                    SelectCase{"EventAgain", Event, Event}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionFixture, RemovingTheSelectedEventsCurveLeavesNoSelectionBehind) {
    m_window.SelectEvent(m_curve, m_event);
    // The window must drop its pointers to the event and the curve together with the curve. From
    // here on the test asks the window alone and no longer uses m_curve or m_event.
    m_window.RemoveCurve(0);
    EXPECT_EQ(m_window.GetSelectedEvent(), nullptr);
    EXPECT_EQ(m_window.GetSelectedEventCurve(), nullptr);
    EXPECT_EQ(m_window.GetCurveCount(), 0);
}

} // namespace
} // namespace QEL::VY7::Curve::Test

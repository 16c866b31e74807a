/*
 * Exercises the live curve controller together with the point budget it sizes curves by. The
 * budget tests check the arithmetic on fixed cases; the fixture then builds a window from five
 * protocol channels, and its tests compare each curve with the budget for its id and rate. Later
 * tests change the span, add and hide the ventilator curves, and refresh the element attributes.
 * The controller works on a window and a channel set owned by the test, so InitCurve has to come
 * before the other calls.
 */
#include "suitecommon/review/CCurveController.h"

#include "curve/CKXCurveDiscrete.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "suitecommon/review/internal/CPointBudget.h"
#include "suitecommon/review/tests/ReviewTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace ChannelTest;
using QEL::VY7::Common::CCurveController;
using QEL::VY7::Common::CPointBudget;

TEST(CurveSpanTable, HoldsTheSeventeenTimeBasesAndTheVentilatorWaves) {
    ASSERT_EQ(CCurveController::kCurveSpanCount, 17);
    EXPECT_EQ(CCurveController::CurveSpan[0].Milliseconds, 1000);
    EXPECT_STREQ(CCurveController::CurveSpan[0].TextKey, "daq_timespan_1s");
    EXPECT_EQ(CCurveController::CurveSpan[6].Milliseconds, 30000);
    EXPECT_EQ(CCurveController::CurveSpan[16].Milliseconds, 3600000);
    EXPECT_STREQ(CCurveController::CurveSpan[16].TextKey, "daq_timespan_1h");
    // The spans must rise strictly, so a duplicate or misplaced entry fails here.
    for (int i = 1; i < 17; ++i)
        EXPECT_LT(CCurveController::CurveSpan[i - 1].Milliseconds,
                  CCurveController::CurveSpan[i].Milliseconds);
    EXPECT_STREQ(CCurveController::SpanTextKey(120000), "daq_timespan_2m");
    // 45 s lies between two entries of the table, and a span without an exact entry has no text
    // key.
    EXPECT_EQ(CCurveController::SpanTextKey(45000), nullptr);
    EXPECT_EQ(CCurveController::VtltBID[0], 67u);
    EXPECT_EQ(CCurveController::VtltBID[1], 65u);
    EXPECT_EQ(CCurveController::VtltBID[2], 66u);
}

TEST(PointBudget, LiveSizesFollowTheSpanTheCurveIdAndTheRate) {
    struct Case {
        int span;
        unsigned id;
        int rate;
        int max;
        int del;
    };
    // Worked through for id 63 at 1 Hz over one hour: s = 3600, d = 3602 / 5 + 189 = 909, so the
    // limit is 3600 + 2 + 909 = 4511 and the trim 909.
    const Case cases[] = {
        // Short spans still keep 30 s: s = 30, d = 6 + 3 x id.
        {1000, 0, 250, 9500, 1500},
        {1000, 10, 250, 17000, 9000},
        {30000, 1, 250, 10250, 2250},
        // Whole seconds rounded up: 60.001 s is 61 s, d = 12.
        {60001, 0, 100, 7500, 1200},
        {3600000, 63, 1, 4511, 909},
        {1000, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that both outputs are written, also in the case with a rate of 0.
        int max = -1;
        int del = -1;
        CPointBudget::Live(c.span, c.id, c.rate, max, del);
        EXPECT_EQ(max, c.max) << c.span << " ms, id " << c.id << ", " << c.rate << " Hz";
        EXPECT_EQ(del, c.del) << c.span << " ms, id " << c.id << ", " << c.rate << " Hz";
    }
}

TEST(PointBudget, HistoryShrinksLongPagesToWhatTheScreenShowsAndSurvivesFastChannels) {
    struct Case {
        int span;
        int rate;
        int columns;
        int effective;
    };
    // Where the formula gives more than the page, the cap decides. For 30 s at 250 Hz, k = 1 and n
    // = 7500 + 6, which makes t = 61 s, cut to 30 s. For one hour at 1 Hz, n = 3600 + 720 gives
    // 8640 s, cut to 3600 s.
    const Case cases[] = {
        // A 30-s page at 250 Hz fits 19200 columns whole.
        {30000, 250, 19200, 30000},
        // One hour at 250 Hz on 19200 columns: k = 93, n = 9678 + 720, t = 84 s.
        {3600000, 250, 19200, 84000},
        // 2000 Hz: k = 750, n = 9600 + 720, t = 11 s (a "1000 / r" would be 0 and divide by zero).
        {3600000, 2000, 19200, 11000},
        {30000, 2000, 19200, 11000},
        // 1 Hz keeps the whole span.
        {3600000, 1, 19200, 3600000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPointBudget::HistorySpan(c.span, c.rate, c.columns), c.effective)
            << c.span << " ms at " << c.rate << " Hz";
    int max = 0;
    int del = 0;
    // A 30-s page is not shortened at this rate, so the result is the live pair for id 0, 9500 and
    // 1500, with both numbers multiplied by four for scrolling.
    CPointBudget::History(30000, 0, 250, 19200, true, max, del);
    EXPECT_EQ(max, 4 * 9500);
    EXPECT_EQ(del, 4 * 1500);
}

namespace {

constexpr std::uint32_t kEeg = 1025;
constexpr std::uint32_t kFlow = 6;

// A realtime window with a 30-s page and one curve per protocol channel. The channel set and
// window are declared before the controller, so they are destroyed after it and the pointers given
// to InitCurve stay valid for its whole life.
class LiveControllerTest : public testing::Test {
protected:
    void SetUp() override {
        // The set knows 65, 66 and 67 as well, but the protocol below leaves them out. They
        // therefore have no curve until AddVtlt asks for them.
        m_set.LoadChannels({Definition(kEeg, 250), Definition(16, 10), Definition(21, 1), Definition(19, 1),
                            Definition(kFlow, 25), Definition(65, 25), Definition(66, 1),
                            Definition(67, 25)});
        const std::uint32_t protocol[] = {kEeg, 16, 21, 19, kFlow};
        m_set.FilterChannelByProtocol(protocol, 5);
        const QEL::VY7::Curve::CKXRect rect(0, 0, 1160, 600);
        m_window.SetDrawRect(&rect);
        m_window.SetDrawMode(CKXContainer::Realtime);
        // The page span has to be set before InitCurve: the tests expect curves sized for these 30
        // s without a call to SetCurveSpan.
        m_window.SetHAxisRange(0, 30000);
        m_window.SetRefreshLine(0);
        m_controller.InitCurve(&m_window, &m_set);
    }
    CVY7ChannelHistory m_set;
    CKXContainer m_window;
    CCurveController m_controller;
};

} // namespace

TEST_F(LiveControllerTest, BuildsOneCurveOfTheRightKindPerProtocolChannel) {
    ASSERT_EQ(m_window.GetCurveCount(), 5);
    EXPECT_EQ(m_window.GetUserData(), reinterpret_cast<std::uintptr_t>(&m_controller));
    // Curve ids follow the protocol order, so index 0 is the EEG and index 4 the flow.
    const int codes[] = {static_cast<int>(kEeg), 16, 21, 19, static_cast<int>(kFlow)};
    for (unsigned id = 0; id < 5; ++id) {
        CKXCurve* curve = m_window.GetCurveByID(id);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(CCurveController::ChannelOf(curve)->WaveNumber, codes[id]);
        EXPECT_EQ(curve->GetTitleColor(), CCurveController::kTitleColor);
        EXPECT_FALSE(curve->IsAddEventEnabled(CKXCurve::EventGroup0));
        EXPECT_FALSE(curve->IsChangeEventEnabled(CKXCurve::EventGroup1));
        int max = 0;
        int del = 0;
        curve->GetMaxPoints(max, del);
        int expectedMax = 0;
        int expectedDel = 0;
        // The id is part of the formula, so two channels with the same rate still get different
        // limits: at 1 Hz, id 2 trims 12 points and id 3 trims 15.
        CPointBudget::Live(30000, id, CCurveController::ChannelOf(curve)->WaveSampleFrequency, expectedMax,
                           expectedDel);
        EXPECT_EQ(max, expectedMax);
        EXPECT_EQ(del, expectedDel);
    }
    EXPECT_TRUE(m_window.GetCurveByID(0)->IsZoomEnabled());
    EXPECT_EQ(m_window.GetCurveByID(0)->GetTitlePrecision(), -1);
    EXPECT_FALSE(m_window.GetCurveByID(1)->IsZoomEnabled());
    EXPECT_DOUBLE_EQ(m_window.GetCurveByID(1)->GetValueRatio(), 0.1);
    EXPECT_EQ(m_window.GetCurveByID(2)->GetTitlePrecision(), 0);
    // Channel 19 has to come out as a discrete curve with named levels; the cast gives null for
    // any other curve kind.
    auto* position = dynamic_cast<QEL::VY7::Curve::CKXCurveDiscrete*>(m_window.GetCurveByID(3));
    ASSERT_NE(position, nullptr);
    std::vector<int> levels;
    for (const auto& level : position->GetScales())
        levels.push_back(level.value);
    // Level 3 is absent on purpose of this check: the values are codes and need not be
    // consecutive.
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 2, 4, 5}));
    EXPECT_TRUE(position->IsDrawBackgroundEnabled());
}

TEST_F(LiveControllerTest, ASecondSetOfTheSameSpanChangesNothingAndANewSpanResizesEveryCurve) {
    CKXCurve* eeg = m_window.GetCurveByID(0);
    // 123 and 4 cannot come from the budget at 250 Hz, where both numbers are multiples of 250. If
    // they survive the next call, the curve was not resized.
    eeg->SetMaxPoints(123, 4);
    m_controller.SetCurveSpan(30000);
    int max = 0;
    int del = 0;
    eeg->GetMaxPoints(max, del);
    EXPECT_EQ(max, 123);
    EXPECT_EQ(del, 4);

    // A new span starts the page at the refresh line, so 12000 plus 60000 ms gives the axis 12000
    // to 72000.
    m_window.SetRefreshLine(12000);
    m_controller.SetCurveSpan(60000);
    eeg->GetMaxPoints(max, del);
    EXPECT_EQ(max, (60 + 2 + 12) * 250);
    EXPECT_EQ(del, 12 * 250);
    EXPECT_EQ(m_window.GetHAxisMin(), 12000);
    EXPECT_EQ(m_window.GetHAxisMax(), 72000);
    EXPECT_EQ(m_controller.GetCurveSpan(), 60000);
}

TEST_F(LiveControllerTest, VentilatorCurvesAreCreatedOnceHiddenAndShownAgainAtTheBottom) {
    EXPECT_EQ(m_controller.GetCurveByDataID(65), nullptr);
    m_controller.AddVtlt();
    // The second call must find the three curves already there: 5 + 3 makes 8, not 11.
    m_controller.AddVtlt();
    ASSERT_EQ(m_window.GetCurveCount(), 8);
    CKXCurve* flow = m_controller.GetCurveByDataID(65);
    ASSERT_NE(flow, nullptr);
    EXPECT_DOUBLE_EQ(flow->GetValueRatio(), 0.1);
    EXPECT_EQ(m_controller.GetCurveByDataID(67)->GetCurveTextPrecision(), 1);

    m_controller.DelVtlt();
    // Hiding keeps the curves in the window, which is why they can still be looked up by channel
    // code.
    for (int code : {65, 66, 67})
        EXPECT_FALSE(m_controller.GetCurveByDataID(code)->IsVisible());
    // The EEG goes last; the ventilator curves come back below it.
    m_window.MoveCurve(0, static_cast<unsigned>(m_window.GetBottomCurveID()));
    m_controller.AddVtlt();
    EXPECT_EQ(m_window.GetCurveCount(), 8);
    int count = 0;
    // The array is read as the order from top to bottom, so a larger index means lower on the
    // page.
    CKXCurve* const* order = m_window.GetAllCurves(count);
    std::vector<int> tail;
    for (int i = 0; i < count; ++i)
        if (order[i]->IsVisible())
            tail.push_back(CCurveController::ChannelOf(order[i])->WaveNumber);
    // All eight curves must be visible before positions are compared, because hidden ones are left
    // out of the list.
    ASSERT_EQ(tail.size(), 8u);
    for (int code : {65, 66, 67}) {
        EXPECT_TRUE(m_controller.GetCurveByDataID(code)->IsVisible());
        const auto at = std::find(tail.begin(), tail.end(), code) - tail.begin();
        const auto eegAt = std::find(tail.begin(), tail.end(), static_cast<int>(kEeg)) - tail.begin();
        EXPECT_GT(at, eegAt) << code;
    }
}

// An empty protocol is not an error: InitCurve returns 1 and adds nothing. The second half offers
// 70 channels, of which the first 64 get curves, and the return value is 1 there too.
TEST(LiveController, AnEmptyProtocolGivesAnEmptyWindowAndExtraChannelsStopAtSixtyFour) {
    CVY7ChannelHistory empty;
    CKXContainer window;
    CCurveController controller;
    EXPECT_EQ(controller.InitCurve(&window, &empty), 1);
    EXPECT_EQ(window.GetCurveCount(), 0);

    CVY7ChannelHistory many;
    std::vector<ChannelInfo> definitions;
    std::vector<std::uint32_t> protocol;
    for (int code = 1; code <= 70; ++code) {
        // Code 19, which gets a discrete curve in the test above, is replaced by 200. The protocol
        // line needs the same swap, or its entry would name a channel without a definition.
        definitions.push_back(Definition(code == 19 ? 200 : code, 10));
        protocol.push_back(static_cast<std::uint32_t>(code == 19 ? 200 : code));
    }
    many.LoadChannels(definitions);
    many.FilterChannelByProtocol(protocol.data(), static_cast<int>(protocol.size()));
    CKXContainer full;
    CCurveController fullController;
    EXPECT_EQ(fullController.InitCurve(&full, &many), 1);
    EXPECT_EQ(full.GetCurveCount(), 64);
    // Ids count from 0 and codes from 1, so code 64 sits at id 63 and code 65 is the first one
    // past the limit.
    EXPECT_EQ(fullController.GetCurveByDataID(64)->GetID(), 63u);
    EXPECT_EQ(fullController.GetCurveByDataID(65), nullptr);
}

TEST_F(LiveControllerTest, BiocalibrationStepsGetThreeElementTypesEach) {
    Scratch scratch;
    // The system database is set up before UpdateElementAttr is called, and the test stops here if
    // it is not ready.
    SystemDatabase system(scratch.Root());
    ASSERT_TRUE(system.IsReady());
    m_controller.UpdateElementAttr();
    // Step 2 (eyes open) of main type 9: items 4, 5 (passed, green) and 6 (failed, red).
    const auto& plain = m_window.GetElementAttr(0x904);
    const auto& passed = m_window.GetElementAttr(0x905);
    const auto& failed = m_window.GetElementAttr(0x906);
    EXPECT_EQ(plain.name, "BIO_CALIBRATION_EYES_OPEN");
    EXPECT_EQ(plain.color, 0u);
    EXPECT_EQ(passed.name, "BIO_CALIBRATION_EYES_OPEN----------daq_biological_calibration_pass");
    // Colours keep red in the lowest byte, so 0xFF00 is green and 0xFF is red.
    EXPECT_EQ(passed.color, 0xFF00u);
    EXPECT_EQ(failed.name, "BIO_CALIBRATION_EYES_OPEN----------daq_biological_calibration_fail");
    EXPECT_EQ(failed.color, 0xFFu);
}

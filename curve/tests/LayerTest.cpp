// The realtime sweep (timer 1) and auto-scroll (timer 2) of a curve window.

#include "CurveWindowFixture.h"

namespace QEL::VY7::Curve::Test {
namespace {

struct PeriodCase {
    int spanMs;
    int plotWidthPx;
    int periodMs;
};

class RealtimePeriodTest : public testing::TestWithParam<PeriodCase> {};

TEST_P(RealtimePeriodTest, KeepsAboutOnePixelPerTickAndNeverBelow41Ms) {
    EXPECT_EQ(CKXContainer::RealtimePeriod(GetParam().spanMs, GetParam().plotWidthPx), GetParam().periodMs);
}

// The period is the span divided by the plot width: 120000 / 1000 = 120 ms for one pixel. 30000 /
// 1000 = 30 is raised to the floor of 41, and a plot without width gives 0, which means no timer.
INSTANTIATE_TEST_SUITE_P(Sweep, RealtimePeriodTest,
                         testing::Values(PeriodCase{30000, 1000, 41}, PeriodCase{120000, 1000, 120},
                                         PeriodCase{41000, 1000, 41}, PeriodCase{30000, 0, 0}));

struct StepCase {
    int spanMs;
    int direction;
    int stepMs;
};

class AutoScrollStepTest : public testing::TestWithParam<StepCase> {};

TEST_P(AutoScrollStepTest, IsThreeThirtySecondsOfThePageInWholeSecondsUpTo30s) {
    EXPECT_EQ(CKXContainer::AutoScrollStep(GetParam().spanMs, GetParam().direction), GetParam().stepMs);
}

// 30000 * 3 / 32 is about 2812 and goes up to 3000; 120000 gives 11250 and goes up to 12000. One
// hour would give 337500 and is cut to 30000. A page of 10 ms gives less than 1 ms and ends as 0,
// not as a full second. The direction only sets the sign.
INSTANTIATE_TEST_SUITE_P(AutoScroll, AutoScrollStepTest,
                         testing::Values(StepCase{30000, 1, 3000}, StepCase{30000, -1, -3000},
                                         StepCase{3600000, 1, 30000}, StepCase{120000, 1, 12000},
                                         StepCase{10, 1, 0}));

class TimerTest : public testing::Test, public CurveWindowFixture {
protected:
    // The window asks this function for the time, so a test moves the clock by setting m_now
    // before it fires a timer by hand. No test has to wait for real time to pass.
    void UseClock() {
        m_window.SetClock([this] { return m_now; });
    }
    std::uint32_t m_now = 0;
};

// The expected periods follow from a plot 1000 pixels wide: the 120 second range needs 120 ms for
// each pixel. Both range checks call AdjustRefreshFrequency first, while the change of the title
// width has to reach the timer without that call.
TEST_F(TimerTest, RealtimeTimerPeriodFollowsSpanAndPlotWidth) {
    Build();
    m_window.SetDrawMode(CBaseCurve::Realtime);
    m_window.AdjustRefreshFrequency();
    EXPECT_EQ(m_window.GetTimerPeriod(1), 41);
    m_window.SetHAxisRange(0, 120000);
    m_window.AdjustRefreshFrequency();
    EXPECT_EQ(m_window.GetTimerPeriod(1), 120);
    // A title column that leaves no plot stops the sweep at once.
    m_window.SetTitleWidth(1160);
    EXPECT_EQ(m_window.GetTimerPeriod(1), 0);
}

// The second start comes while the first scroll still runs and must turn it round without a stop
// in between. The step of 3000 is the one AutoScrollStep gives for a page of 30 seconds.
TEST_F(TimerTest, StartAutoScrollForwardStepsEvery125MsAndStopsWithReason0) {
    Build();
    m_window.StartAutoScroll(1);
    EXPECT_EQ(m_window.GetTimerPeriod(2), 125);
    EXPECT_EQ(m_window.GetAutoScrollStep(), 3000);
    EXPECT_EQ(m_window.GetAutoScrollState(), 1);
    m_window.StartAutoScroll(-1);
    EXPECT_EQ(m_window.GetAutoScrollStep(), -3000);
    EXPECT_EQ(m_window.GetAutoScrollState(), -1);
    // Drops what the two starts logged, so that the comparison below sees the stop alone:
    // direction -1, then reason 0.
    m_handler.log.clear();
    m_window.StopAutoScroll();
    EXPECT_EQ(m_window.GetAutoScrollState(), 0);
    EXPECT_EQ(m_window.GetTimerPeriod(2), 0);
    EXPECT_EQ(m_handler.log, std::vector<std::string>{"AutoScrollStop -1 0"});
    // A step of 0 would never move the page, so the start is refused with 0.
    EXPECT_EQ(m_window.StartAutoScroll(125, 0), 0);
}

// The page starts at 0 to 30000. The first tick moves it by 3000; a second full step would end at
// 36000, past the data end at 34000, so just the remaining 1000 are moved. The third tick has
// nothing left to move and stops with reason 1.
TEST_F(TimerTest, AutoScrollMovesByStepsThenByTheRestAndStopsAtTheDataEnd) {
    Build();
    m_handler.dataLimit = 1;
    m_handler.dataEnd = 34000;
    ASSERT_EQ(m_window.StartAutoScroll(125, 3000), 1);
    m_handler.log.clear();
    m_window.OnTimerEvent(2);
    m_window.OnTimerEvent(2);
    m_window.OnTimerEvent(2);
    EXPECT_EQ(m_handler.log, (std::vector<std::string>{"AutoScroll 3000 33000", "AutoScrollRequireData 1",
                                                       "AutoScroll 4000 34000", "AutoScrollRequireData 1",
                                                       "AutoScrollStop 1 1"}));
    EXPECT_EQ(m_window.GetAutoScrollState(), 0);
    EXPECT_EQ(m_window.GetHAxisMin(), 4000);
}

// With dataAnswer 0 the handler says that no more data will come. A single tick then asks, stops
// and still moves the page by the 1000 ms left up to 31000. The log fixes this order: the stop is
// reported before the last move.
TEST_F(TimerTest, RefusedDataEndsAutoScrollAfterOneLastUndrawnStep) {
    Build();
    m_handler.dataLimit = 1;
    m_handler.dataEnd = 31000;
    m_handler.dataAnswer = 0;
    ASSERT_EQ(m_window.StartAutoScroll(125, 3000), 1);
    m_handler.log.clear();
    m_window.OnTimerEvent(2);
    EXPECT_EQ(m_handler.log, (std::vector<std::string>{"AutoScrollRequireData 1", "AutoScrollStop 1 1",
                                                       "AutoScroll 1000 31000"}));
    EXPECT_EQ(m_window.GetHAxisMax(), 31000);
}

// The data starts a full page before the visible range, so the data limit cannot shorten the step
// here. The grown step replaces the one given to StartAutoScroll, which is why GetAutoScrollStep
// no longer returns -1000.
TEST_F(TimerTest, BackwardAutoScrollGrowsTooSmallStepsToMoreThanFivePixels) {
    Build(3600000);
    m_handler.dataLimit = 1;
    m_handler.dataStart = -3600000;
    ASSERT_EQ(m_window.StartAutoScroll(125, -1000), 1);
    m_window.OnTimerEvent(2);
    // 1000 ms are 0.3 px on a one-hour page: the step grows by whole seconds
    // until it moves the picture by 6 px.
    EXPECT_EQ(m_window.GetAutoScrollStep(), -24000);
    EXPECT_EQ(m_window.GetHAxisMin(), -24000);
    m_window.StopAutoScroll();
}

TEST_F(TimerTest, SweepWaitsAtTheRightEdgeUntilDataIsTwoSecondsAhead) {
    UseClock();
    Build();
    m_window.SetDrawMode(CBaseCurve::Realtime);
    m_window.SetHAxisRange(0, 30000);
    m_window.AdjustRefreshFrequency();
    m_now = 15000;
    m_window.OnTimerEvent(1);
    EXPECT_EQ(m_window.GetRefreshLine(), 15000);
    m_handler.log.clear();
    // The clock is now past the right edge at 30000, but no data is there yet. Both ticks report
    // the end again, and the line is held at 30000 instead of running off the page.
    m_now = 30500;
    m_window.OnTimerEvent(1);
    m_now = 30541;
    m_window.OnTimerEvent(1);
    EXPECT_EQ(m_handler.log, (std::vector<std::string>{"RefreshLineReachEnd", "RefreshLineReachEnd"}));
    EXPECT_EQ(m_window.GetRefreshLine(), 30000);
    EXPECT_EQ(m_window.GetHAxisMin(), 0);

    // The page may turn once data reaches 30000 + 2000; this point at 32500 is enough. The new
    // page starts exactly where the old one ended, so the deviation stays 0.
    m_first->AddPoint(32500, 0, 1);
    m_window.OnTimerEvent(1);
    EXPECT_EQ(m_window.GetHAxisMin(), 30000);
    EXPECT_EQ(m_window.GetHAxisMax(), 60000);
    EXPECT_EQ(m_window.GetDeviation(), 0);
}

TEST_F(TimerTest, SweepJumpsToTheNewestDataWhenFarBehind) {
    UseClock();
    Build();
    m_window.SetDrawMode(CBaseCurve::Realtime);
    m_window.SetHAxisRange(0, 30000);
    m_second->AddPoint(34000, 0, 1);
    m_now = 31000;
    m_window.OnTimerEvent(1);
    // The new page does not start at the old right edge. 31500 is 2500 ms before the newest point
    // at 34000 and 1500 ms past the old edge at 30000, and that 1500 is also the expected
    // deviation.
    EXPECT_EQ(m_window.GetHAxisMin(), 31500);
    EXPECT_EQ(m_window.GetRefreshLine(), 31500);
    EXPECT_EQ(m_window.GetDeviation(), 1500);
}

// The clock keeps its value of 10000 between the two ticks. The line therefore jumps to 10000 on
// the first tick after Unfreeze: the sweep follows the clock and does not resume from where it was
// frozen.
TEST_F(TimerTest, FrozenSweepDoesNothing) {
    UseClock();
    Build();
    m_window.SetDrawMode(CBaseCurve::Realtime);
    m_window.Freeze();
    m_now = 10000;
    m_window.OnTimerEvent(1);
    EXPECT_EQ(m_window.GetRefreshLine(), 0);
    m_window.Unfreeze();
    m_window.OnTimerEvent(1);
    EXPECT_EQ(m_window.GetRefreshLine(), 10000);
}

TEST_F(TimerTest, NeverSizedWindowHasNoLayersUntilItsFirstSize) {
    CKXCurveControl fresh;
    fresh.AddCurve(0, CKXCurve::TypeWaveform, 1);
    EXPECT_TRUE(fresh.GetWindowImage().isNull());
    // Qt holds back the resize event of a hidden widget until it is shown, so the image is checked
    // after show() and not between the two calls. The single curve then fills the whole height of
    // 120.
    fresh.resize(400, 120);
    fresh.show();
    EXPECT_EQ(fresh.GetWindowImage().size(), QSize(400, 120));
    EXPECT_EQ(fresh.GetCurveByID(0)->GetTitleRect()->bottom, 120);
}

} // namespace
} // namespace QEL::VY7::Curve::Test

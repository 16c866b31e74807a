// Page position and time base: the plain functions of the edits and the
// paging commands with what they tell the window and the main frame.

#include "analysis/shell/AnalysisMessages.h"
#include "analysis/view/CPagePosition.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::View;
namespace PP = QEL::VY7::Analysis::View::PagePosition;

namespace {

// Checks the arithmetic of page positions, then the commands that move the page. The plain
// functions are called directly with worked numbers. The commands run through a CPageMover that
// works on a shared PageState and reports to a host, which here writes each call down as text. A
// test sets the state, issues a command, and reads the new position from the state and the effects
// from the host. Positions are seconds from the start of the night, whereas pages are loaded from
// 2 seconds later.
TEST(PagePosition, LastPageStartNeverLeavesAnEmptyPage) {
    // The start is the largest multiple of the screen length that is still below the duration.
    // With 3601 s and 30 s that is 3600, a page holding one second; with 3600 s it is 3570, since
    // a page at 3600 would be empty. A recording shorter than the screen, or of length 0, gives 0.
    struct Case {
        int duration;
        int screen;
        int start;
    } cases[] = {{3600, 30, 3570}, {3601, 30, 3600}, {3599, 30, 3570},
                 {100, 3600, 0},   {0, 30, 0},       {7200, 3600, 3600}};
    for (const Case& c : cases)
        EXPECT_EQ(PP::LastPageStart(c.duration, c.screen), c.start) << c.duration << "/" << c.screen;
}

TEST(PagePosition, EpochTextsAreReadWithoutThousandsSeparators) {
    EXPECT_EQ(PP::ParseEpochText("1,200"), 1200);
    EXPECT_EQ(PP::ParseEpochText("12"), 12);
    EXPECT_EQ(PP::ParseEpochText(" 7"), 7);
    // Commas are dropped wherever they stand, with no check that they group thousands.
    EXPECT_EQ(PP::ParseEpochText("1,2,3"), 123);
    EXPECT_EQ(PP::ParseEpochText("abc"), std::nullopt);
    EXPECT_EQ(PP::ParseEpochText(""), std::nullopt);
    // Epochs last 30 s and count from 1: 59 / 30 + 1 = 2.
    EXPECT_EQ(PP::EpochOf(0), 1);
    EXPECT_EQ(PP::EpochOf(59), 2);
}

TEST(PagePosition, ClockEditsCrossMidnightOnlyForTheHour) {
    // The recording's length decides whether an hour edit crosses midnight. From 23:00 to 01:00
    // the plain difference is -22 h, more than eight hours, so a day is added and +2 h results.
    // From 23:00 to 22:00 it is -1 h, which fits and stays. From 02:00 to 23:00 it is +21 h, so a
    // day is taken off, leaving -3 h.
    const int eightHours = 8 * 3600;
    // Started 23:00:00; typing hour 01 means the next day's 01:00.
    EXPECT_EQ(PP::ClockDelta(1, 0, 0, 23, 0, 0, eightHours, true), 2 * 3600);
    // Typing 22 is an hour before the shown time, within the recording's length.
    EXPECT_EQ(PP::ClockDelta(22, 0, 0, 23, 0, 0, eightHours, true), -3600);
    // From 02:00 (next day) back to hour 23 of the evening before.
    EXPECT_EQ(PP::ClockDelta(23, 0, 0, 2, 0, 0, eightHours, true), -3 * 3600);
    // Minute and second edits never wrap.
    EXPECT_EQ(PP::ClockDelta(23, 5, 30, 23, 0, 0, eightHours, false), 330);
    // 1:00:30 is 3630 s, less the current 600 s.
    EXPECT_EQ(PP::ElapsedDelta(1, 0, 30, 600), 3030);
}

TEST(PagePosition, TimeBasesAndTimeTexts) {
    EXPECT_EQ(PP::TimeBaseSeconds(1034), 1);
    EXPECT_EQ(PP::TimeBaseSeconds(1040), 30);
    EXPECT_EQ(PP::TimeBaseSeconds(1050), 3600);
    // An id just past the last time base gives 0, which SetTimeBase refuses further down.
    EXPECT_EQ(PP::TimeBaseSeconds(1051), 0);
    // 45 s after 23:59:30 wraps past midnight to 00:00:15 and not to hour 24.
    const PP::TimeTexts clock = PP::ClockTextsAt(23, 59, 30, 45);
    EXPECT_EQ(clock.hour + ":" + clock.minute + ":" + clock.second, "00:00:15");
    const PP::TimeTexts elapsed = PP::ElapsedTextsAt(3 * 3600 + 5);
    EXPECT_EQ(elapsed.hour + ":" + elapsed.minute + ":" + elapsed.second, "03:00:05");
    // 3723456 ms is 1 h 2 min 3.456 s. The hour is dropped, the fraction is cut to tenths and
    // nothing is padded.
    EXPECT_EQ(PP::MsTextToMinuteSecond("3723456"), "2:3.4");
    // 90061 s is 86400 + 3600 + 60 + 1, so each field comes out as 1.
    const PP::TimeSpan span = PP::MsTextToTimeSpan("90061000");
    EXPECT_EQ(span.days, 1);
    EXPECT_EQ(span.hours, 1);
    EXPECT_EQ(span.minutes, 1);
    EXPECT_EQ(span.seconds, 1);
}

// Records every call as one text.
class RecordingHost : public CIPageHost {
public:
    std::vector<std::string> calls;
    std::vector<QEL::Win32::UINT> messages;

    void SendToMainWindow(QEL::Win32::UINT message) override {
        messages.push_back(message);
        calls.push_back("message " + std::to_string(message));
    }
    void SeekVideo(int ms) override { calls.push_back("video " + std::to_string(ms)); }
    // Left out of the record, as is InvalidateCurveWindow below, so no test notices whether or
    // when these are called.
    void ClearCurveSelection() override {}
    void MoveRefreshLine(int ms) override { calls.push_back("line " + std::to_string(ms)); }
    void LoadPage(int start, int length) override {
        calls.push_back("load " + std::to_string(start) + " " + std::to_string(length));
    }
    void SetEpochText(const std::string& text) override { calls.push_back("epoch " + text); }
    void RefreshTimeEdits(int p) override { calls.push_back("times " + std::to_string(p)); }
    void RestoreTimeEdits() override { calls.push_back("restore"); }
    void ShowEpochRangeWarning(int count) override { calls.push_back("warning " + std::to_string(count)); }
    void SelectEventById(int id) override { calls.push_back("event " + std::to_string(id)); }
    void SelectLabelById(int id) override { calls.push_back("label " + std::to_string(id)); }
    void InvalidateCurveWindow() override {}
    void SetContainerRefreshLine(int ms) override { calls.push_back("container line " + std::to_string(ms)); }
    void TimeBaseChanged(int seconds) override { calls.push_back("timebase " + std::to_string(seconds)); }

    // Matches the whole text anywhere in the record, so it says nothing about the order of calls.
    bool Has(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // Counts by prefix. No other text recorded here begins with "load", so a new one must not
    // either.
    int Loads() const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [](const std::string& c) { return c.rfind("load", 0) == 0; }));
    }
};

class PageMoverTest : public testing::Test {
protected:
    RecordingHost m_host;
    // Position 0, a 30 s screen, 3600 s of recording and 120 epochs. The mover below works on this
    // very object, so it has to be declared first, and tests may change it between commands.
    PageState m_state{0, 30, 3600, 120};
    CPageMover m_mover{m_host, m_state};
};

TEST(PageMoverEndTest, NextPageAtOrPastTheEndKeepsThePositionAndStopsAutoForward) {
    // 3570 + 30 starts a page at the very end of the night: it would show nothing.
    for (const int position : {3580, 3570}) {
        // Each position gets its own host, because the messages are compared as a complete list.
        RecordingHost host;
        PageState state{position, 30, 3600, 120};
        CPageMover mover{host, state};
        mover.NextPage();
        EXPECT_EQ(state.position, position);
        EXPECT_EQ(host.messages, std::vector<QEL::Win32::UINT>{UWM_STOP_AUTO_FORWARD}) << position;
        EXPECT_EQ(host.Loads(), 0) << position;
    }
}

TEST_F(PageMoverTest, NextPageLoadsFromTwoSecondsLaterAndUpdatesNavigation) {
    m_state.position = 60;
    m_mover.NextPage();
    EXPECT_EQ(m_state.position, 90);
    // The page and the video use device time, 90 + 2 = 92 s, while the refresh line stays at the
    // position, 90000 ms. Mixing the two would shift the picture against the line by 2 seconds.
    EXPECT_TRUE(m_host.Has("load 92 30"));
    EXPECT_TRUE(m_host.Has("epoch 4"));
    EXPECT_TRUE(m_host.Has("line 90000"));
    EXPECT_TRUE(m_host.Has("video 92000"));
    EXPECT_EQ(m_host.messages, std::vector<QEL::Win32::UINT>{UWM_UPDATE_NAVIGATION_STATE});
}

TEST_F(PageMoverTest, PreviousPageOnTheFirstPageShowsItAgainAndStopsAutoBackward) {
    m_mover.PreviousPage();
    EXPECT_EQ(m_state.position, 0);
    EXPECT_TRUE(m_host.Has("load 2 30"));
    EXPECT_TRUE(m_host.Has("epoch 1"));
    ASSERT_FALSE(m_host.messages.empty());
    // Only the last message is checked, as showing the page again may send others before it.
    EXPECT_EQ(m_host.messages.back(), UWM_STOP_AUTO_BACKWARD);
}

TEST_F(PageMoverTest, LastPageOfWholePagesIsTheLastFullPage) {
    m_mover.LastPage();
    EXPECT_EQ(m_state.position, 3570);
    EXPECT_TRUE(m_host.Has("load 3572 30"));
    EXPECT_TRUE(m_host.Has("epoch 120"));
}

TEST_F(PageMoverTest, EpochEditGoesToTheEpochOrWarnsAndShowsTheFirstPage) {
    // Count and duration are raised together, 2000 * 30 = 60000, so that epoch 1200 lies within
    // the recording.
    m_state.epochCount = 2000;
    m_state.durationSeconds = 60000;
    m_mover.GotoEpochText("1,200");
    EXPECT_EQ(m_state.position, 1199 * 30);
    EXPECT_TRUE(m_host.Has("epoch 1200"));
    // Cleared so that the checks after it see only the second jump.
    m_host.calls.clear();
    m_mover.GotoEpochText("2001");
    EXPECT_TRUE(m_host.Has("warning 2000"));
    EXPECT_EQ(m_state.position, 0);
}

TEST_F(PageMoverTest, RefusedClockMoveRestoresTheEdits) {
    // The first texts are the edited time, the second the one shown before. The move of 59 min,
    // 3540 s, stays inside the 3600 s recording.
    m_mover.ClockEdit(PP::kCmdClockMinute, {"23", "59", "00"}, {"23", "00", "00"});
    EXPECT_EQ(m_state.position, 3540);
    // From 23:59 to 05:00 is about five hours forward across midnight, far beyond this one-hour
    // recording, so the position stays.
    m_mover.ClockEdit(PP::kCmdClockHour, {"05", "00", "00"}, {"23", "59", "00"});
    EXPECT_TRUE(m_host.Has("restore"));
    EXPECT_EQ(m_state.position, 3540);
}

TEST_F(PageMoverTest, WheelTimeBaseAndNavigatorMoves) {
    m_state.position = 300;
    // With 1 as the second argument the wheel moves by a whole screen, here 30 s. With 0, as in
    // the next call, it moves by the third argument, 5 s.
    m_mover.Wheel(static_cast<QEL::Win32::WPARAM>(-1), 1, 5);
    EXPECT_EQ(m_state.position, 330) << "a negative wParam moves forward";
    m_mover.Wheel(1, 0, 5);
    EXPECT_EQ(m_state.position, 325);
    m_host.calls.clear();
    EXPECT_TRUE(m_mover.SetTimeBase(1050));
    EXPECT_EQ(m_state.screenSeconds, 3600);
    EXPECT_EQ(m_state.position, 325) << "a time base never moves the page";
    EXPECT_TRUE(m_host.Has("load 327 3600"));
    EXPECT_FALSE(m_mover.SetTimeBase(1051));
    // Both times are in milliseconds, and the page goes to the second one: 400000 / 1000 = 400.
    m_mover.GotoPosition(325000, 400000);
    EXPECT_EQ(m_state.position, 400);
    EXPECT_TRUE(m_host.Has("container line 400000"));
}

TEST_F(PageMoverTest, EventAndMarkerJumpsGoToTheirEpoch) {
    // Epoch 5 starts at (5 - 1) * 30 = 120 s.
    m_mover.GotoEvent(17, 5);
    EXPECT_EQ(m_state.position, 120);
    EXPECT_TRUE(m_host.Has("event 17"));
    // A marker comes with its time instead: 95 s lies in the epoch that starts at 90 s, and the
    // page starts there rather than at the marker.
    m_mover.GotoMarker(3, 95000);
    EXPECT_EQ(m_state.position, 90);
    EXPECT_TRUE(m_host.Has("label 3"));
    EXPECT_TRUE(m_host.Has("load 92 30"));
}

} // namespace

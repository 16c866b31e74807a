/*
 * Checks how the review controller pages through a stored recording: which time range it accepts,
 * what each jump or scroll loads, and when only the tail of a page is read. The first test drives
 * CLoadRange alone with pairs of requests. The others share a fixture whose Open writes a
 * recording, opens it and hands it to the controller with a channel set and two containers, so
 * Open has to run before any controller call. SetReviewRange then fixes the limits that jumps and
 * scrolls are held to. Results are read back from the containers' axes and from GetLastLoad, whose
 * count shows whether a call loaded anything at all. Integer times are milliseconds from the start
 * of the recording.
 */
#include "suitecommon/review/CHisCurveController.h"

#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "suitecommon/review/internal/CLoadRange.h"
#include "suitecommon/review/tests/ReviewTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace ChannelTest;
using QEL::VY7::Common::CHisCurveController;
using QEL::VY7::Common::CLoadRange;
using ReviewTest::Study;

// A request counts as a tail when it starts inside the loaded range, before its end, and also ends
// later. Loaded 0..32000 and asked for 30000..62000, only 32000..62000 is read. In every other
// case from and to are the request itself.
TEST(IncrementalLoad, OnlyARequestThatGrowsTheLoadedRangeAtItsEndReadsJustTheTail) {
    struct Case {
        int loadedStart, loadedEnd;
        int start, end;
        int tail, from, to;
    };
    const Case cases[] = {
        {0, 0, 0, 32000, 0, 0, 32000},               // nothing loaded yet
        {0, 32000, 0, 40000, 1, 32000, 40000},       // the same page grew
        {0, 32000, 30000, 62000, 1, 32000, 62000},   // next page overlapping the old end
        {0, 32000, 32000, 64000, 0, 32000, 64000},   // starts at the old end: nothing to join
        {10000, 32000, 5000, 40000, 0, 5000, 40000}, // starts before the loaded range
        {0, 32000, 0, 32000, 0, 0, 32000},           // nothing new
        {0, 32000, 0, 20000, 0, 0, 20000},           // shorter
    };
    for (const Case& c : cases) {
        CLoadRange range;
        int from = 0;
        int to = 0;
        // A fresh range has nothing loaded, so this first call only seeds the loaded range. Its
        // from and to are overwritten by the second call, the one under test.
        range.Apply(c.loadedStart, c.loadedEnd, from, to);
        EXPECT_EQ(range.Apply(c.start, c.end, from, to), c.tail)
            << c.loadedStart << ".." << c.loadedEnd << " then " << c.start << ".." << c.end;
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
        // The range takes over the request as it stands, even a shorter one: after 0..32000 and
        // then 0..20000 it ends at 20000.
        EXPECT_EQ(range.Start(), c.start);
        EXPECT_EQ(range.End(), c.end);
    }
}

namespace {

constexpr std::uint32_t kFlow = 6;

// The values climb from 30000 to 30499 and start again, which at 25 Hz is one cycle every 20 s.
std::uint16_t Ramp(std::int64_t i) {
    return static_cast<std::uint16_t>(30000 + (i % 500));
}

// A stored recording of Flow at 25 Hz with its study, channel set and both containers.
class ReviewPageTest : public testing::Test {
protected:
    // Returns void because the fatal ASSERT macros of GoogleTest can only be used in such
    // functions. The stored length is given in seconds from 0, so Open(10) stores the seconds 0 to
    // 9.
    void Open(int seconds, int live = 0, bool ventilator = false) {
        ASSERT_TRUE(m_study.IsReady());
        MakeRecording(m_scratch.Root() / "rec", kFlow, 25, SecondsFrom(0, seconds), Ramp);
        ASSERT_TRUE(m_recording.Open(m_scratch.Root() / "rec", CKXBuffer::kModeRead, nullptr, 0));
        // Without a ventilator m_vent is never opened, yet Init still receives its address, so the
        // controller has to tell the two cases apart by the buffer's state.
        if (ventilator) {
            MakeRecording(m_scratch.Root() / "vent", 65, 25, SecondsFrom(0, seconds), Ramp);
            ASSERT_TRUE(m_vent.Open(m_scratch.Root() / "vent", CKXBuffer::kModeRead, nullptr, 0));
        }
        m_set.LoadChannels({Definition(kFlow, 25)});
        const std::uint32_t protocol[] = {kFlow};
        m_set.FilterChannelByProtocol(protocol, 1);
        ReviewTest::MakeSignalWindow(m_signal, 30000);
        ReviewTest::MakeHypnogram(m_hypnogram);
        m_controller.SetScreenWidth(1920);
        m_controller.Init(live, &m_set, &m_signal, &m_hypnogram, &m_recording, &m_vent);
    }
    Scratch m_scratch;
    // Members are built in declaration order, and the study needs the scratch folder's path, so
    // m_scratch has to stay above it.
    Study m_study{m_scratch.Root()};
    CKXBuffer m_recording{1806, 0, 0};
    CKXBuffer m_vent{1806, 0, 0};
    CVY7ChannelHistory m_set;
    CKXContainer m_signal;
    CKXContainer m_hypnogram;
    // Declared last and therefore destroyed first, while the set, containers and recordings whose
    // addresses Init received still exist.
    CHisCurveController m_controller;
};

} // namespace

TEST_F(ReviewPageTest, TheReviewRangeStartsAtTheThirdStoredSecond) {
    Open(10);
    EXPECT_EQ(m_controller.SetReviewRange(0, INT_MAX), 1);
    EXPECT_EQ(m_controller.GetReviewMin(), 2000);
    EXPECT_EQ(m_controller.GetReviewMax(), INT_MAX);
    // A maximum below the minimum is raised to it: 5000 and 1000 give the empty range 5000..5000,
    // and the call still returns 1.
    EXPECT_EQ(m_controller.SetReviewRange(5000, 1000), 1);
    EXPECT_EQ(m_controller.GetReviewMin(), 5000);
    EXPECT_EQ(m_controller.GetReviewMax(), 5000);
}

TEST_F(ReviewPageTest, ALiveRecordingEndsASecondBeforeItsSecondLastStoredSecond) {
    Open(10, 1);
    m_controller.SetReviewRange(0, INT_MAX);
    // The stored seconds are 0 to 9, the second last begins at 8000, and one second less gives
    // 7000.
    EXPECT_EQ(m_controller.GetReviewMax(), 7000);
    EXPECT_EQ(m_controller.GetTotalPage(), 1);
    // The end of the range does not belong to it, so a jump to 7000 is refused while the minimum
    // of 2000 is accepted.
    EXPECT_EQ(m_controller.JumpToTime(7000), 0);
    EXPECT_EQ(m_controller.JumpToTime(2000), 1);
    EXPECT_EQ(m_signal.GetHAxisMin(), 2000);
    // A 30 s page from 2000 would load up to 34000, but the load is cut at the review maximum.
    EXPECT_EQ(m_controller.GetLastLoad().to, 7000);
}

// With a single stored second no time is left to show: the range collapses to its minimum, page
// and epoch counts are 0, and a jump is refused without a load.
TEST_F(ReviewPageTest, ALiveRecordingWithOneStoredSecondHasNoPages) {
    Open(1, 1);
    EXPECT_EQ(m_controller.SetReviewRange(0, INT_MAX), 0);
    EXPECT_EQ(m_controller.GetReviewMax(), m_controller.GetReviewMin());
    EXPECT_EQ(m_controller.GetTotalPage(), 0);
    EXPECT_EQ(m_controller.GetTotalEpoch(), 0);
    EXPECT_EQ(m_controller.JumpToTime(0), 0);
    EXPECT_EQ(m_controller.GetLastLoad().count, 0);
}

TEST_F(ReviewPageTest, PagesShowExactlyTheirSpanAndNoJumpRunsPastTheEnd) {
    Open(302);
    m_controller.SetReviewRange(0, INT_MAX);
    m_controller.SetReviewRange(0, 301000);
    // 2000 .. 301000: 299 s, ten pages of 30 s (the last one short).
    EXPECT_EQ(m_controller.GetTotalPage(), 10);
    EXPECT_EQ(m_controller.GetTotalEpoch(), 10);
    m_controller.JumpToFirstPage();
    for (int page = 0; page < 10; ++page) {
        EXPECT_EQ(m_controller.GetCurPage(), page);
        EXPECT_EQ(m_signal.GetHAxisMin(), 2000 + page * 30000);
        // The axis keeps the full span even on the short last page, which shows 272000..302000
        // although the review ends at 301000.
        EXPECT_EQ(m_signal.GetHAxisMax(), 32000 + page * 30000);
        // Each load runs 2 s past the page end but not past the review maximum. Page 8 loads up to
        // 274000; page 9 would need 304000 and stops at 301000.
        EXPECT_EQ(m_controller.GetLastLoad().to, std::min(34000 + page * 30000, 301000));
        m_controller.JumpToNextPage();
    }
    // Past the last page nothing moves.
    EXPECT_EQ(m_controller.GetCurPage(), 9);
    // The count is kept to prove that the two refused jumps, one at the excluded end and one just
    // below the minimum, load nothing.
    const int loads = m_controller.GetLastLoad().count;
    EXPECT_EQ(m_controller.JumpToTime(301000), 0);
    EXPECT_EQ(m_controller.JumpToTime(1999), 0);
    EXPECT_EQ(m_controller.GetLastLoad().count, loads);

    m_controller.JumpToPrePage();
    EXPECT_EQ(m_controller.GetCurPage(), 8);
    m_controller.JumpToEpoch(3);
    EXPECT_EQ(m_controller.GetCurEpoch(), 3);
    // Epochs are counted from 0 at the review minimum: 2000 + 3 * 30000 = 92000.
    EXPECT_EQ(m_signal.GetHAxisMin(), 92000);
    m_controller.JumpToLastPage();
    EXPECT_EQ(m_signal.GetHAxisMin(), 272000);
    // The hypnogram's marker follows the page, on epochs counted from the review minimum.
    EXPECT_EQ(m_hypnogram.GetCurveByID(0)->GetUniqueEvent()->GetStart(), 272000);
    EXPECT_EQ(m_hypnogram.GetCurveByID(0)->GetUniqueEvent()->GetSpan(), 30000);
}

TEST_F(ReviewPageTest, DatesAndOffsetsRoundToWholeSeconds) {
    Open(60);
    m_signal.SetHAxisBase(45000.5);
    m_controller.SetReviewRange(0, INT_MAX);
    EXPECT_DOUBLE_EQ(m_controller.GetBaseTime(), 45000.5);
    // Dates are in days, so a second is 1 / 86400. The offset goes to the nearest second on both
    // sides of the base: 12.4 s gives 12000, 12.6 s gives 13000 and -12.6 s gives -13000.
    EXPECT_EQ(m_controller.GetOffsetTime(45000.5 + 12.4 / 86400.0), 12000);
    EXPECT_EQ(m_controller.GetOffsetTime(45000.5 + 12.6 / 86400.0), 13000);
    EXPECT_EQ(m_controller.GetOffsetTime(45000.5 - 12.6 / 86400.0), -13000);
    // The argument's type picks the meaning: a double is a date, an int an offset in milliseconds.
    // Here 20.2 s after the base lands on 20000.
    EXPECT_EQ(m_controller.JumpToTime(45000.5 + 20.2 / 86400.0), 1);
    EXPECT_EQ(m_signal.GetHAxisMin(), 20000);
    // This offset is counted from the review minimum and not from the base: 20000 - 2000 is 18 s,
    // expressed in days.
    EXPECT_NEAR(m_controller.GetCurOffsetTime(), 18.0 / 86400.0, 1e-12);
}

namespace {

// The host knew 20 s when it showed the first page, later 60 s.
void ExpectTailLoad(CHisCurveController& controller, CKXContainer& signal, int back) {
    // The low maximum cuts the first load at 20000. Raising it afterwards makes the same page
    // reach 34000, so the second jump has a tail of 20000..34000 to fetch.
    controller.SetReviewRange(0, 20000);
    ASSERT_EQ(controller.JumpToTime(2000), 1);
    EXPECT_EQ(controller.GetLastLoad().to, 20000);
    controller.SetReviewRange(0, INT_MAX);
    ASSERT_EQ(controller.JumpToTime(2000), 1);
    const auto& load = controller.GetLastLoad();
    EXPECT_EQ(load.tail, 1);
    EXPECT_EQ(load.from, 20000);
    EXPECT_EQ(load.to, 34000);
    // The repainted strip begins a little before the first new sample, by `back` milliseconds and
    // one pixel more, and runs to the right edge of the drawing area.
    EXPECT_EQ(load.stripLeft, signal.HAxisValueToPoint(20000 - back) - 1);
    EXPECT_EQ(load.stripRight, signal.GetDrawRect()->right);
    // The tail continues the line: one point per 40 ms from the page start on.
    const auto& points = signal.GetCurveByID(0)->GetPoints();
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front().GetHAxisValue(), 2000);
    EXPECT_EQ(points.back().GetHAxisValue(), 33960);
    // The loaded span 2000..34000 is 32000 ms, at 40 ms a point 800 points. A gap or a doubled
    // sample at the join at 20000 would change this number.
    EXPECT_EQ(points.size(), 800u);
    // Nothing new: the whole page again, repainted.
    ASSERT_EQ(controller.JumpToTime(2000), 1);
    // The request now equals the loaded range, so it has no tail and everything from 2000 is read
    // again. A right edge of 0 stands for no strip.
    EXPECT_EQ(controller.GetLastLoad().tail, 0);
    EXPECT_EQ(controller.GetLastLoad().from, 2000);
    EXPECT_EQ(controller.GetLastLoad().stripRight, 0);
}

} // namespace

TEST_F(ReviewPageTest, AJumpToTheCurrentPageWithNewDataLoadsOnlyTheTailAndRedrawsAStrip) {
    Open(60);
    ExpectTailLoad(m_controller, m_signal, 1500);
}

// Only the opened ventilator recording differs from the test before it; the strip then starts 2500
// ms before the new data and not 1500 ms.
TEST_F(ReviewPageTest, WithAVentilatorRecordingTheTailStripStartsEarlier) {
    Open(60, 0, true);
    ExpectTailLoad(m_controller, m_signal, 2500);
}

TEST_F(ReviewPageTest, AutoScrollRequestsStopAtTheEdgesOfTheReviewRange) {
    Open(400);
    m_controller.SetReviewRange(0, INT_MAX);
    m_controller.SetReviewRange(0, 399000);
    m_controller.JumpToFirstPage();
    ASSERT_TRUE(m_signal.GetCurveByID(0)->HasPoints());

    // A step of 0 starts nothing and leaves the page as it is.
    m_controller.StartAutoScroll(125, 0);
    EXPECT_EQ(m_controller.GetScrollDirection(), 0);
    EXPECT_TRUE(m_signal.GetCurveByID(0)->HasPoints());
    int edge = 0;
    // No scroll is running, so the request is answered with 0.
    EXPECT_EQ(m_controller.AutoScrollRequireData(1, edge), 0);

    // Towards the start from the review minimum: nothing to load.
    m_controller.StartAutoScroll(125, -3000);
    EXPECT_EQ(m_controller.GetScrollDirection(), -1);
    // The first page already begins at the review minimum of 2000. The request finds nothing
    // earlier, returns 0 and ends the scroll itself, without StopAutoScroll.
    EXPECT_EQ(m_controller.AutoScrollRequireData(-1, edge), 0);
    EXPECT_EQ(m_controller.GetScrollDirection(), 0);

    // Towards the end: three pages ahead, in whole seconds.
    m_controller.StartAutoScroll(125, 3000);
    // Starting a real scroll empties the curve; the request that follows fills it from the page
    // start.
    EXPECT_FALSE(m_signal.GetCurveByID(0)->HasPoints());
    EXPECT_EQ(m_controller.AutoScrollRequireData(1, edge), 1);
    // The page ends at 32000, and three spans of 30000 more give 122000.
    EXPECT_EQ(edge, 122000);
    EXPECT_EQ(m_controller.GetLastLoad().from, 2000);
    EXPECT_EQ(m_controller.GetLastLoad().to, 122000);
    EXPECT_EQ(m_controller.GetScrollDirection(), 1);
    // Near the end the request stops at it and the scroll ends.
    m_signal.SetHAxisRange(350000, 380000);
    EXPECT_EQ(m_controller.AutoScrollRequireData(1, edge), 1);
    EXPECT_EQ(edge, 399000);
    EXPECT_EQ(m_controller.GetLastLoad().to, 399000);
    EXPECT_EQ(m_controller.GetScrollDirection(), 0);
    m_controller.StopAutoScroll();

    // Backwards from the middle: from three pages back, aligned down.
    m_controller.StartAutoScroll(125, -3000);
    m_signal.SetHAxisRange(200500, 230500);
    EXPECT_EQ(m_controller.AutoScrollRequireData(-1, edge), 1);
    // The edge is the exact time 200500 - 90000 = 110500, while the load starts at the whole
    // second below it, 110000. At the other end 230500 with the 2 s margin, rounded up, gives
    // 233000.
    EXPECT_EQ(edge, 110500);
    EXPECT_EQ(m_controller.GetLastLoad().from, 110000);
    EXPECT_EQ(m_controller.GetLastLoad().to, 233000);
    m_controller.StopAutoScroll();

    // The container stopping by itself towards later times arms the jump to the last page.
    m_controller.OnAutoScrollStop(1, 1);
    m_signal.SetHAxisRange(2000, 32000);
    // Asking also clears the mark, so one stop allows a single jump and the second question gets
    // 0.
    EXPECT_EQ(m_controller.CanJumpToLastPage(), 1);
    EXPECT_EQ(m_controller.CanJumpToLastPage(), 0);
}

TEST_F(ReviewPageTest, ANewSpanReloadsThePageInFull) {
    Open(200);
    m_controller.SetReviewRange(0, INT_MAX);
    m_controller.JumpToPage(2);
    EXPECT_EQ(m_signal.GetHAxisMin(), 62000);
    m_controller.SetCurveSpan(60000);
    EXPECT_EQ(m_signal.GetHAxisMax(), 122000);
    // Going from 62000..94000 to 62000..124000 would by itself count as a tail. The changed span
    // has to force a full load all the same.
    EXPECT_EQ(m_controller.GetLastLoad().tail, 0);
    EXPECT_EQ(m_controller.GetLastLoad().from, 62000);
    EXPECT_EQ(m_controller.GetLastLoad().to, 124000);
    int max = 0;
    int del = 0;
    m_signal.GetCurveByID(0)->GetMaxPoints(max, del);
    // Room for 60 s of page, the 2 s loaded past it and 12 s more, at 25 samples a second: 1850
    // points.
    EXPECT_EQ(max, (60 + 2 + 12) * 25);
    // The same span again still reloads (a display change).
    const int loads = m_controller.GetLastLoad().count;
    m_controller.OnDispalyChange();
    EXPECT_EQ(m_controller.GetLastLoad().count, loads + 1);
}

TEST_F(ReviewPageTest, NewDisplayFiltersReloadOnlyThatCurveForWhatThePageHolds) {
    Open(200);
    m_controller.SetReviewRange(0, INT_MAX);
    m_controller.JumpToPage(1);
    const int loads = m_controller.GetLastLoad().count;
    const double low = 5.0;
    const double high = 0.1;
    m_controller.OnViewFilterChange(m_signal.GetCurveByID(0), &low, &high, 1, 50);
    EXPECT_TRUE(m_set.GetChannelByID(kFlow)->handler.IsDisplayFilterOn());
    EXPECT_EQ(m_controller.GetLastLoad().count, loads + 1);
    // The reload covers what the page holds, including the 2 s past its end at 62000.
    EXPECT_EQ(m_controller.GetLastLoad().from, 32000);
    EXPECT_EQ(m_controller.GetLastLoad().to, 64000);
    // The page's loaded range stays what the jump loaded.
    EXPECT_EQ(m_controller.GetLoadedRange().Start(), 32000);
    EXPECT_EQ(m_controller.GetLoadedRange().End(), 64000);
}

TEST_F(ReviewPageTest, AnAnalysisIsCreatedOnlyAsANewPlainFolderOfTheRecord) {
    Open(10);
    auto& paths = m_study.Paths();
    // The study already has the analysis "Default", so creating it again is refused. The refusal
    // also clears the analysis name that the study had set.
    EXPECT_EQ(m_controller.CreateDefaultAnalysis(kDeviceJ8Pro), 0);
    EXPECT_TRUE(paths.GetAnalysisName().empty());
    // Covers relative names, separators, a control character, the empty name and one plain name
    // that is refused as well. No name may be left selected after any of them.
    for (const char* name : {"..", ".", "../outside", "a/b", "PC_RawData", "tab\there", ""}) {
        EXPECT_EQ(m_controller.CreateAnalysis(name, kDeviceJ8Pro), 0) << name;
        EXPECT_TRUE(paths.GetAnalysisName().empty()) << name;
    }
    // The link sits inside the record folder but leads to the scratch folder above it. Following
    // it would create SingleAnalysis there, which the check below rules out.
    std::filesystem::create_directory_symlink(m_scratch.Root(), paths.GetUsrDataDir() / "link");
    EXPECT_EQ(m_controller.CreateAnalysis("link", kDeviceJ8Pro), 0);
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Root() / "SingleAnalysis"));

    EXPECT_EQ(m_controller.CreateAnalysis("Second", kDeviceJ8Pro), 1);
    EXPECT_EQ(paths.GetAnalysisName(), "Second");
    EXPECT_TRUE(std::filesystem::exists(paths.GetUsrDataDir() / "Second" / "SingleAnalysis"));
}

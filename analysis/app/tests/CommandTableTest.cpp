/*
 * Drives the ribbon's command table through ticks, tools, model changes and automatic page
 * turning, and checks which commands are ticked or enabled afterwards. Most tests start from
 * OpenedTable, a table that has had a model's ribbon applied as when a study opens. The turning
 * tests hand the table a FakeClock in place of real timers: the table starts and kills timers on
 * it, Advance delivers the due ticks, and the test's callback plays the view that turns the page.
 */
#include "analysis/app/CCommandTable.h"
#include "analysis/app/RibbonLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace QEL::VY7::Analysis::App;

namespace {

// Timers on a clock the test moves by hand.
class FakeClock : public CITurnTimers {
public:
    // Setting a running id replaces its timer, and the first tick comes one full period from now,
    // not at once.
    void SetTimer(UINT id, int periodMs) override { m_timers[id] = {periodMs, m_now + periodMs}; }
    void KillTimer(UINT id) override { m_timers.erase(id); }

    // Moves the clock; each due tick runs `tick` with its timer id.
    template <class Tick>
    void Advance(int ms, Tick tick) {
        // Ticks run in time order up to and including `end`: `at` starts at end + 1, so a tick due
        // exactly at `end` still counts. With a period of 1000, Advance(4000) from 0 ticks at
        // 1000, 2000, 3000 and 4000.
        const long long end = m_now + ms;
        for (;;) {
            UINT due = 0;
            long long at = end + 1;
            // The search starts afresh each round, since a tick may have set or killed timers. On
            // equal times the lower id wins, as the map is sorted and the comparison is strict.
            for (const auto& [id, timer] : m_timers)
                if (timer.next < at) {
                    at = timer.next;
                    due = id;
                }
            // 0 stands for "nothing due", so a timer with id 0 would never tick here.
            if (due == 0)
                break;
            m_now = at;
            // The next tick is scheduled before the callback runs. Done afterwards, operator[]
            // would bring back a timer that the callback has just killed.
            m_timers[due].next += m_timers[due].period;
            tick(due, m_now);
        }
        m_now = end;
    }
    bool Running(UINT id) const { return m_timers.count(id) != 0; }
    // at() throws for a timer that is not running, so tests check Running first.
    int Period(UINT id) const { return m_timers.at(id).period; }

private:
    struct Timer {
        int period;
        long long next;
    };
    long long m_now = 0;
    std::map<UINT, Timer> m_timers;
};

CCommandTable OpenedTable(const std::string& model) {
    CCommandTable table;
    table.ApplyModel(model, AllItemIds(StudyRibbon(model)));
    return table;
}

} // namespace

// Select-all has no tick of its own to set here: it stays off through thirteen ticks, comes on
// with the fourteenth, and follows a single box off and on again.
TEST(CommandTable, SelectAllFollowsTheFourteenTicks) {
    CCommandTable table = OpenedTable("J8 Pro");
    for (UINT id : CCommandTable::JobOrder()) {
        EXPECT_FALSE(table.IsTicked(ID_SELECT_ALL));
        table.ToggleAnalysisCheck(id);
    }
    EXPECT_TRUE(table.IsTicked(ID_SELECT_ALL));
    table.ToggleAnalysisCheck(ID_CHECK_SNORE);
    EXPECT_FALSE(table.IsTicked(ID_SELECT_ALL));
    table.ToggleAnalysisCheck(ID_CHECK_SNORE);
    EXPECT_TRUE(table.IsTicked(ID_SELECT_ALL));
}

// The first SelectAll ticks the boxes of the model and the second clears them again.
TEST(CommandTable, SelectAllOnAModelTouchesItsBoxesOnly) {
    struct Case {
        const char* model;
        std::size_t boxes;
    };
    for (const Case& c : {Case{"J8 Pro", 14}, Case{"J8 Elite", 14}, Case{"J8 Plus", 8}, Case{"J8", 4},
                          Case{"RQ-600A", 4}, Case{"RQ-1000C", 4}}) {
        CCommandTable table = OpenedTable(c.model);
        ASSERT_TRUE(table.SelectAll(c.model));
        std::size_t ticked = 0;
        for (UINT id : CCommandTable::JobOrder())
            ticked += table.IsTicked(id) ? 1 : 0;
        EXPECT_EQ(ticked, c.boxes) << c.model;
        // Complete means all boxes of the model, not all fourteen: on a J8, 4 ticked boxes are
        // enough.
        EXPECT_TRUE(table.IsTicked(ID_SELECT_ALL)) << c.model;
        ASSERT_TRUE(table.SelectAll(c.model));
        for (UINT id : CCommandTable::JobOrder())
            EXPECT_FALSE(table.IsTicked(id)) << c.model;
        EXPECT_FALSE(table.IsTicked(ID_SELECT_ALL));
    }
    CCommandTable unknown;
    EXPECT_FALSE(unknown.SelectAll("X9"));
    EXPECT_FALSE(unknown.IsTicked(ID_SELECT_ALL));
}

TEST(CommandTable, TheJobFollowsTheTableOrderAndIsSentEmptyToo) {
    CCommandTable table = OpenedTable("J8 Pro");
    auto fields = [](const QEL::VY7::Analysis::Auto::AutoAnalysisJob& job) {
        // Reads the job as 14 adjacent ints starting at bBadData. The flags must stay ints in
        // table order with bBadData first; a field inserted between them would shift the expected
        // positions.
        return std::vector<int>(&job.bBadData, &job.bBadData + 14);
    };
    EXPECT_EQ(fields(table.BuildJob()), std::vector<int>(14, 0));
    table.ToggleAnalysisCheck(ID_CHECK_SPO2);        // field 5
    table.ToggleAnalysisCheck(ID_CHECK_EYEMOVEMENT); // field 13
    table.ToggleAnalysisCheck(ID_CHECK_PLM);         // field 7
    const auto job = table.BuildJob();
    EXPECT_EQ(job.bSpO2, 1);
    EXPECT_EQ(job.bEyeMove, 1);
    EXPECT_EQ(job.bLeg, 1);
    // The boxes were ticked in the order 5, 13, 7, yet the flags land at their table positions 5,
    // 7 and 13.
    EXPECT_EQ(fields(job), (std::vector<int>{0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1}));
}

// ToggleTool returns the tool's new state, 1 for on and 0 for off. Switching one on clears the one
// before it, and switching the last one off leaves none.
TEST(CommandTable, TheThreeToolsExcludeEachOther) {
    CCommandTable table;
    EXPECT_EQ(table.ToggleTool(ID_TOOL_CALLIPERS), 1);
    EXPECT_EQ(table.ToggleTool(ID_TOOL_MAGNIFIER), 1);
    EXPECT_EQ(table.GetTool(ID_TOOL_CALLIPERS), 0);
    EXPECT_EQ(table.ToggleTool(ID_TOOL_STRAIGHTEDGE), 1);
    EXPECT_EQ(table.GetTool(ID_TOOL_MAGNIFIER), 0);
    EXPECT_EQ(table.ToggleTool(ID_TOOL_STRAIGHTEDGE), 0);
    EXPECT_EQ(table.GetTool(ID_TOOL_STRAIGHTEDGE) + table.GetTool(ID_TOOL_CALLIPERS) +
                  table.GetTool(ID_TOOL_MAGNIFIER),
              0);
}

TEST(CommandTable, StudyOpeningDisablesOpenAndBackwardAndClearsTheState) {
    CCommandTable table;
    EXPECT_TRUE(table.IsEnabled(ID_OPEN_STUDY));
    EXPECT_FALSE(table.IsEnabled(ID_AUTO_BACKWARD));
    // One tick, one tool and the bad-data display are set first, so that the checks after
    // ApplyModel show that it resets all three.
    table.ToggleAnalysisCheck(ID_CHECK_BADDATA);
    table.ToggleTool(ID_TOOL_MAGNIFIER);
    table.ToggleBadDataDisplay();
    table.ApplyModel("J8", AllItemIds(StudyRibbon("J8")));
    EXPECT_FALSE(table.IsEnabled(ID_OPEN_STUDY));
    EXPECT_FALSE(table.IsEnabled(ID_AUTO_BACKWARD));
    EXPECT_TRUE(table.IsEnabled(ID_AUTO_FORWARD));
    EXPECT_FALSE(table.IsTicked(ID_CHECK_BADDATA));
    EXPECT_EQ(table.GetTool(ID_TOOL_MAGNIFIER), 0);
    EXPECT_EQ(table.GetBadDataDisplay(), 0);
}

TEST(CommandTable, TurnPeriodDependsOnTheStep) {
    struct Case {
        int byScreen;
        int step;
        int screen;
        int period;
    };
    // The limit is 1200 seconds: 1199 gives 1000 ms and 1200 gives 2000 ms. When turning by screen
    // the screen length counts instead of the step, so step 5 with a 1200-second screen gives 2000
    // ms, and step 5000 with a 30-second screen gives 1000 ms.
    for (const Case& c : {Case{0, 1199, 30, 1000}, Case{0, 1200, 30, 2000}, Case{1, 5, 1200, 2000},
                          Case{1, 5000, 30, 1000}}) {
        FakeClock clock;
        CCommandTable table = OpenedTable("J8 Pro");
        TurnSettings settings;
        settings.forwardByScreen = c.byScreen;
        settings.forwardSecondStep = c.step;
        settings.secondsPerScreen = c.screen;
        table.AutoForwardCommand(settings, clock);
        ASSERT_TRUE(clock.Running(TIMER_AUTO_FORWARD));
        EXPECT_EQ(clock.Period(TIMER_AUTO_FORWARD), c.period) << c.step;
        std::vector<long long> ticks;
        clock.Advance(4000, [&](UINT id, long long at) {
            EXPECT_EQ(CCommandTable::TurnDirectionOfTimer(id), 1);
            ticks.push_back(at);
        });
        // 4000 ms hold 4 ticks of 1000 or 2 of 2000, the last one exactly at the end of the
        // advance.
        EXPECT_EQ(ticks.size(), static_cast<std::size_t>(4000 / c.period));
        EXPECT_EQ(ticks.front(), c.period);
    }
}

TEST(CommandTable, ForwardTurningStopsAtTheEndOfTheNight) {
    FakeClock clock;
    CCommandTable table = OpenedTable("J8 Pro");
    TurnSettings settings;
    settings.forwardByScreen = 1;
    table.AutoForwardCommand(settings, clock);
    EXPECT_TRUE(table.IsAutoForward());
    // While turning runs, paging and the start of an analysis are blocked, but colours, tools and
    // stage scoring stay usable.
    EXPECT_FALSE(table.IsEnabled(ID_NEXT_SCREEN));
    EXPECT_FALSE(table.IsEnabled(ID_START_AUTO_ANALYSIS));
    EXPECT_TRUE(table.IsEnabled(ID_WINDOW_COLOUR));
    EXPECT_TRUE(table.IsEnabled(ID_TOOL_MAGNIFIER));
    EXPECT_TRUE(table.IsEnabled(ID_STAGE_UNSCORED));
    // A view of 3 pages: it moves twice, then reports the end.
    int position = 0;
    clock.Advance(10000, [&](UINT id, long long) {
        ASSERT_EQ(CCommandTable::TurnDirectionOfTimer(id), 1);
        if (position == 2) {
            // Position goes 0, 1, 2, and the third tick stops the turning from inside the
            // callback. Advance then finds no timer left and ends early.
            table.StopAutoForward(clock);
            return;
        }
        ++position;
        table.UpdateNavigationState();
    });
    EXPECT_EQ(position, 2);
    EXPECT_FALSE(clock.Running(TIMER_AUTO_FORWARD));
    EXPECT_FALSE(table.IsAutoForward());
    // Stopping at the end leaves forward disabled, as no page follows, while backward and the page
    // commands come back.
    EXPECT_FALSE(table.IsEnabled(ID_AUTO_FORWARD));
    EXPECT_TRUE(table.IsEnabled(ID_AUTO_BACKWARD));
    EXPECT_TRUE(table.IsEnabled(ID_NEXT_SCREEN));
}

TEST(CommandTable, BackwardWhileForwardRunsSwitchesWithoutReenabling) {
    FakeClock clock;
    CCommandTable table = OpenedTable("J8 Pro");
    TurnSettings settings;
    // The two directions have separate steps: 30 lies below the 1200 limit, 3000 above it, hence
    // the 2000 ms period expected for backward.
    settings.forwardSecondStep = 30;
    settings.backwardSecondStep = 3000;
    table.AutoForwardCommand(settings, clock);
    table.AutoBackwardCommand(settings, clock);
    EXPECT_FALSE(clock.Running(TIMER_AUTO_FORWARD));
    EXPECT_TRUE(clock.Running(TIMER_AUTO_BACKWARD));
    EXPECT_EQ(clock.Period(TIMER_AUTO_BACKWARD), 2000);
    EXPECT_FALSE(table.IsAutoForward());
    EXPECT_TRUE(table.IsAutoBackward());
    // The page commands must stay disabled across the switch, because turning goes on in the other
    // direction.
    EXPECT_FALSE(table.IsEnabled(ID_FIRST_SCREEN));
    table.StopAutoBackward(clock);
    EXPECT_FALSE(table.IsEnabled(ID_AUTO_BACKWARD));
    EXPECT_TRUE(table.IsEnabled(ID_AUTO_FORWARD));
    EXPECT_TRUE(table.IsEnabled(ID_FIRST_SCREEN));
    // The same command again stops it.
    table.AutoForwardCommand(settings, clock);
    table.AutoForwardCommand(settings, clock);
    EXPECT_FALSE(clock.Running(TIMER_AUTO_FORWARD));
    EXPECT_TRUE(table.IsEnabled(ID_FIRST_SCREEN));
    // An id that is not a turning timer gives -1, distinct from the 1 for forward.
    EXPECT_EQ(CCommandTable::TurnDirectionOfTimer(999), -1);
}

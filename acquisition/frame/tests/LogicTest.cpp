// The main window's decisions without a window: record control, history
// clock and offset arithmetic, key paging, the flush cycle, calibration rows,
// impedance layout, span and stage tables.

#include "acquisition/frame/CCalibrationSteps.h"
#include "acquisition/frame/CFlushCycle.h"
#include "acquisition/frame/CHistoryKeys.h"
#include "acquisition/frame/CHistoryTime.h"
#include "acquisition/frame/CImpedanceLayout.h"
#include "acquisition/frame/CRecordControl.h"
#include "acquisition/frame/FrameIds.h"
#include "acquisition/frame/FrameTables.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/COleDate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QEL::DAq::Frame;
using QEL::Util::COleDate;

namespace {

// Builds an OLE date, a double that counts days, so one second is 1/86400. The result of
// FromFields is dropped here, so pass only real calendar dates; otherwise a test would run on
// whatever out holds.
double Date(int y, int mo, int d, int h, int mi, int s) {
    COleDate::Fields f;
    f.year = y;
    f.month = mo;
    f.day = d;
    f.hour = h;
    f.minute = mi;
    f.second = s;
    double out = 0;
    COleDate::FromFields(f, out);
    return out;
}

// Turns a date back into text so that expectations compare whole seconds as strings rather than
// doubles, which carry rounding error. Any ToFields result other than 1 gives "invalid".
std::string Clock(double date) {
    COleDate::Fields f;
    if (COleDate::ToFields(date, f) != 1)
        return "invalid";
    char text[40];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                  f.minute, f.second);
    return text;
}

// Stands in for the main window: the fields below the methods set what it answers, and the others
// record what CRecordControl asked of it. The defaults describe a ready recorder, a history that
// does not open yet and a user who declines to stop.
class CHost : public CIRecordHost {
public:
    int GetRecorderState() const override { return state; }
    // Counts each attempt, so a test can tell "tried and deferred" (opens goes up, 0 returned)
    // from "never tried" (opens stays 0).
    int OpenHistory() override {
        ++opens;
        return historyOpens;
    }
    void StartHistoryTimer() override { timer = true; }
    void KillHistoryTimer() override { timer = false; }
    void SendRecordCommand(int on) override { sent.push_back(on); }
    bool ConfirmStop() override {
        ++questions;
        return answerOk;
    }
    void ClearConfirmOnExit() override { confirmOnExit = false; }
    void CloseFrame() override { closed = true; }

    int state = kStateReady;
    int historyOpens = 0;
    bool timer = false;
    int opens = 0;
    // Keeps the commands in call order, 1 for record and 0 for stop, so one comparison checks both
    // the values and that nothing extra was sent.
    std::vector<int> sent;
    int questions = 0;
    bool answerOk = false;
    bool confirmOnExit = true;
    bool closed = false;
};

} // namespace

TEST(RecordControl, TimeContinuityByGapsAgeAndCount) {
    const double now = Date(2026, 12, 14, 23, 0, 0);
    const double sec = 1.0 / 86400.0;
    const struct {
        std::vector<int> times;
        double age; // seconds the newest stored second is old
        int expected;
    } cases[] = {
        {{0, 1000, 2000}, 0.0, 1},       // gaps 1000/1000 open at once
        {{0, 1000, 2001}, 0.0, 0},       // 1001 defers
        {{0, 1001, 2001}, 0.0, 0},       // the second-last gap counts too
        {{0, 5000, 6000, 7000}, 0.0, 1}, // older gaps do not count
        {{0, 1000, 2000}, 1.5, 0},       // newest second 1.5 s old
        {{0, 1000, 2000}, 0.9, 1},
        {{0, 1000}, 0.0, 1}, // two stored times: the one gap
        {{0, 1001}, 0.0, 0},
        {{0}, 0.0, 0},
        {{}, 0.0, 0},
    };
    for (const auto& c : cases) {
        // Guard cells on both sides: nothing outside the stored times may matter.
        std::vector<int> padded{-100000};
        // The guards would change the answer if they were read. For {0, 1000}, taking a second gap
        // would use 0 - (-100000) = 100000 ms and turn the expected 1 into 0.
        padded.insert(padded.end(), c.times.begin(), c.times.end());
        padded.push_back(999999);
        // Adding 1 to data() skips the front guard, so the function sees only the case's own
        // times. For the empty case the pointer lands on the back guard with a count of 0, which
        // must not be dereferenced.
        EXPECT_EQ(CRecordControl::IsTimeContinuous(padded.data() + 1, static_cast<int>(c.times.size()), now,
                                                   now - c.age * sec),
                  c.expected)
            << c.times.size() << " times, age " << c.age;
    }
}

// Each block builds a fresh CHost, so the recorded calls belong to that block alone. OnRecord
// chooses its path from GetRecorderState: ready starts, recording asks and then stops, other
// states do nothing.
TEST(RecordControl, RecordStopConfirmAndTimerTable) {
    // Ready, history opens at once: no timer, ten commands are the host's job (one call with 1).
    {
        CHost h;
        h.historyOpens = 1;
        CRecordControl::OnRecord(h);
        EXPECT_FALSE(h.timer);
        EXPECT_EQ(h.sent, std::vector<int>{1});
    }
    // Ready, history deferred: the timer runs and the record command still goes.
    {
        CHost h;
        CRecordControl::OnRecord(h);
        EXPECT_TRUE(h.timer);
        EXPECT_EQ(h.sent, std::vector<int>{1});
    }
    // Recording, stop cancelled: nothing sent, still open.
    {
        CHost h;
        h.state = kStateRecording;
        CRecordControl::OnRecord(h);
        // The question must be asked exactly once, and a refusal must leave confirmOnExit set, so
        // that a later exit still asks.
        EXPECT_EQ(h.questions, 1);
        EXPECT_TRUE(h.sent.empty());
        EXPECT_FALSE(h.closed);
        EXPECT_TRUE(h.confirmOnExit);
    }
    // Recording, stop confirmed: stop sent, the exit question cleared, closed.
    {
        CHost h;
        h.state = kStateRecording;
        h.answerOk = true;
        CRecordControl::OnRecord(h);
        EXPECT_EQ(h.sent, std::vector<int>{0});
        // Clearing the flag along with the close matters because the user has already answered
        // once; left set, it would still call for the exit question.
        EXPECT_FALSE(h.confirmOnExit);
        EXPECT_TRUE(h.closed);
    }
    // Any other state: nothing.
    for (const int state : {0, 1, 4, 5}) {
        CHost h;
        h.state = state;
        CRecordControl::OnRecord(h);
        EXPECT_TRUE(h.sent.empty());
        EXPECT_EQ(h.opens, 0);
    }
    // Timer 1 in state 2 kills itself without trying; in state 3 it retries until the review opens.
    {
        // The host starts in the ready state, so this first tick finds no recording to review and
        // drops the timer. The same host is then switched to recording for the retry steps, which
        // build on each other.
        CHost h;
        h.timer = true;
        CRecordControl::OnTimer(h, kHistoryTimer);
        EXPECT_FALSE(h.timer);
        EXPECT_EQ(h.opens, 0);
        h.state = kStateRecording;
        h.timer = true;
        CRecordControl::OnTimer(h, kHistoryTimer);
        EXPECT_TRUE(h.timer);
        h.historyOpens = 1;
        CRecordControl::OnTimer(h, kHistoryTimer);
        EXPECT_FALSE(h.timer);
        h.timer = true;
        // State and history would both allow an open here, so only the foreign timer id can
        // explain why the timer is left running.
        CRecordControl::OnTimer(h, 7);
        EXPECT_TRUE(h.timer);
    }
}

// Unlike OnRecord, this path never calls ConfirmStop. The stop command goes out only while
// recording, but the exit flag is cleared and the frame closed in all the listed states.
TEST(RecordControl, CloseRequestStopsARunningRecordingAndClosesWithoutAsking) {
    for (const int state : {0, 1, kStateReady, kStateRecording, 4, 5}) {
        CHost h;
        h.state = state;
        CRecordControl::OnCloseRequest(h);
        EXPECT_EQ(h.sent, state == kStateRecording ? std::vector<int>{0} : std::vector<int>{}) << state;
        EXPECT_EQ(h.questions, 0) << state;
        EXPECT_FALSE(h.confirmOnExit) << state;
        EXPECT_TRUE(h.closed) << state;
    }
}

// Only states 2 and 3 have their own key; the other tested values share the error key. The second
// argument of ButtonEnabled can disable the button in state 2, but cannot enable it in state 4.
TEST(RecordControl, ButtonByState) {
    EXPECT_STREQ(CRecordControl::ButtonKey(2), "daq_ribbon_button_record_start");
    EXPECT_STREQ(CRecordControl::ButtonKey(3), "daq_ribbon_button_record_stop");
    for (const int state : {0, 1, 4, 7})
        EXPECT_STREQ(CRecordControl::ButtonKey(state), "daq_ribbon_button_record_error");
    EXPECT_EQ(CRecordControl::ButtonImage(3), 2);
    EXPECT_EQ(CRecordControl::ButtonImage(4), 1);
    EXPECT_TRUE(CRecordControl::ButtonEnabled(2, true));
    EXPECT_FALSE(CRecordControl::ButtonEnabled(2, false));
    EXPECT_FALSE(CRecordControl::ButtonEnabled(4, true));
}

// One past the top is accepted only as a step from the top value: 24 works at hour 23 and rolls
// into the next day, but is refused at hour 22. Typing 0 where the field already shows 0 steps
// back one unit, so second 0 at 22:00:00 gives 21:59:59. Non-digits, empty text and a negative
// date are refused.
TEST(HistoryTime, ClockFieldsStepOverMidnightAndReplaceUnits) {
    const struct {
        double t;
        CHistoryTime::Unit unit;
        const char* text;
        const char* expected; // "refused" when no target
    } cases[] = {
        {Date(2026, 12, 14, 23, 40, 10), CHistoryTime::Hour, "24", "2026-12-15 00:40:10"},
        {Date(2026, 12, 15, 0, 40, 10), CHistoryTime::Hour, "0", "2026-12-14 23:40:10"},
        {Date(2026, 12, 14, 22, 40, 10), CHistoryTime::Hour, "24", "refused"},
        {Date(2026, 12, 14, 22, 40, 10), CHistoryTime::Hour, "25", "refused"},
        {Date(2026, 12, 14, 22, 40, 10), CHistoryTime::Hour, "3", "2026-12-14 03:40:10"},
        {Date(2026, 12, 14, 22, 59, 10), CHistoryTime::Minute, "60", "2026-12-14 23:00:10"},
        {Date(2026, 12, 14, 22, 0, 0), CHistoryTime::Second, "0", "2026-12-14 21:59:59"},
        {Date(2026, 12, 14, 22, 5, 7), CHistoryTime::Second, "30", "2026-12-14 22:05:30"},
        {Date(2026, 12, 14, 22, 5, 7), CHistoryTime::Minute, "1a", "refused"},
        {Date(2026, 12, 14, 22, 5, 7), CHistoryTime::Minute, "", "refused"},
        {Date(2026, 12, 14, 22, 5, 7), CHistoryTime::Minute, "-1", "refused"},
        {-1.0, CHistoryTime::Minute, "5", "refused"},
    };
    for (const auto& c : cases) {
        double target = 0;
        const bool ok = CHistoryTime::ClockTarget(c.t, c.unit, c.text, target);
        // The target counts only when ok is true, so a refusal is mapped to a word that no
        // formatted date can equal.
        EXPECT_EQ(ok ? Clock(target) : std::string("refused"), c.expected) << Clock(c.t) << " " << c.text;
    }
}

// A 0 typed over a 0 borrows from the larger units: 2:00:05 with minute 0 becomes 1:59:05, and
// 1:00:00 with second 0 borrows through the minutes to 0:59:59. At 0:00:00 nothing is left to
// borrow and the target stays 0. Hours are not limited to a day, so 30 is accepted.
TEST(HistoryTime, OffsetFieldsBorrowFromTheUnitAbove) {
    const auto offset = [](int h, int m, int s) { return (h * 3600 + m * 60 + s) / 86400.0; };
    // A non-zero review minimum shows that the target is an absolute position: OffsetTarget has to
    // add this value, and the check below subtracts it again.
    const int min = 7000;
    const struct {
        double offset;
        CHistoryTime::Unit unit;
        const char* text;
        int expected; // ms from review minimum, -1 refused
    } cases[] = {
        {offset(2, 0, 5), CHistoryTime::Minute, "0", (1 * 3600 + 59 * 60 + 5) * 1000},
        {offset(0, 0, 0), CHistoryTime::Second, "0", 0},
        {offset(1, 0, 0), CHistoryTime::Second, "0", (59 * 60 + 59) * 1000},
        {offset(1, 5, 0), CHistoryTime::Second, "0", (3600 + 4 * 60 + 59) * 1000},
        {offset(1, 5, 9), CHistoryTime::Hour, "30", (30 * 3600 + 5 * 60 + 9) * 1000},
        {offset(1, 5, 9), CHistoryTime::Minute, "61", -1},
        {offset(1, 5, 9), CHistoryTime::Second, "x", -1},
        {-2.0 / 86400.0, CHistoryTime::Second, "3", -1},
        {offset(0, 0, 4) + 0.49 / 86400.0, CHistoryTime::Second, "6", 6000},
    };
    for (const auto& c : cases) {
        int target = 0;
        const bool ok = CHistoryTime::OffsetTarget(c.offset, min, c.unit, c.text, target);
        // -1 can mark a refusal because accepted offsets are zero or more. The last case starts at
        // 4.49 s and expects exactly 6000 ms, so the old fraction of a second must not survive the
        // edit.
        EXPECT_EQ(ok ? target - min : -1, c.expected) << c.offset * 86400 << " " << c.text;
    }
}

TEST(HistoryTime, FieldsOfAPage) {
    const auto f =
        CHistoryTime::MakeFields(11, Date(2026, 12, 14, 23, 4, 5), (3600 + 2 * 60 + 3.6) / 86400.0);
    EXPECT_EQ(f.page, "12");
    EXPECT_EQ(f.clock[0] + ":" + f.clock[1] + ":" + f.clock[2], "23:04:05");
    EXPECT_EQ(f.offset[0] + ":" + f.offset[1] + ":" + f.offset[2], "01:02:04");
    // A date too far out to convert must still fill the clock fields, with "-1" in place of a
    // time.
    const auto bad = CHistoryTime::MakeFields(0, -1e12, 0);
    EXPECT_EQ(bad.clock[0], "-1");
}

// One object is carried through the whole sequence, so each call depends on the key held from the
// calls before it. The third argument says whether the container is already scrolling by itself.
TEST(HistoryKeys, FirstDownMovesRepeatStartsScrollUpStops) {
    CHistoryKeys keys;
    int step = 0;
    EXPECT_EQ(keys.OnKeyDown(CHistoryKeys::KeyRight, 30000, false, step), CHistoryKeys::Move);
    // The arrow step is a fixed 1000 ms and ignores the 30000 ms page length passed in; the page
    // and down keys below move by the full page length instead.
    EXPECT_EQ(step, 1000);
    EXPECT_EQ(keys.OnKeyDown(CHistoryKeys::KeyRight, 30000, false, step), CHistoryKeys::StartAutoScroll);
    EXPECT_TRUE(keys.IsKeyScrolling());
    // Further repeats change nothing while the scroll runs.
    EXPECT_EQ(keys.OnKeyDown(CHistoryKeys::KeyRight, 30000, true, step), CHistoryKeys::None);
    // Another key's up does not stop it; the held key's up does.
    EXPECT_EQ(keys.OnKeyUp(CHistoryKeys::KeyLeft), CHistoryKeys::None);
    EXPECT_EQ(keys.OnKeyUp(CHistoryKeys::KeyRight), CHistoryKeys::StopAutoScroll);
    EXPECT_FALSE(keys.IsKeyScrolling());
    // A container already auto-scrolling (auto play) takes no key move.
    EXPECT_EQ(keys.OnKeyDown(CHistoryKeys::KeyPageDown, 20000, true, step), CHistoryKeys::None);
    // The press ignored just above must not block this one: a different key counts as a first
    // press and moves by minus one page.
    EXPECT_EQ(keys.OnKeyDown(CHistoryKeys::KeyPageUp, 20000, false, step), CHistoryKeys::Move);
    EXPECT_EQ(step, -20000);
    // The key was pressed only once, so no scroll was started and its release has nothing to stop.
    EXPECT_EQ(keys.OnKeyUp(CHistoryKeys::KeyPageUp), CHistoryKeys::None);
    // Released and pressed again between two scroll steps stops the scroll.
    keys.OnKeyDown(CHistoryKeys::KeyDown, 30000, false, step);
    keys.OnKeyDown(CHistoryKeys::KeyDown, 30000, false, step);
    EXPECT_EQ(step, 30000);
    EXPECT_FALSE(keys.OnAutoScrollStep(false));
    // With true the scroll must end, and the held key is forgotten as well, so the next press
    // counts as a first press again.
    EXPECT_TRUE(keys.OnAutoScrollStep(true));
    EXPECT_EQ(keys.GetHeldKey(), CHistoryKeys::KeyOther);
    EXPECT_EQ(CHistoryKeys::StepOf(CHistoryKeys::KeyOther, 30000), 0);
}

// The target is minimum + offset + step and must be at least the minimum and below the maximum. At
// 118 s, 2000 + 118000 + 1000 = 121000 passes; at 119 s the sum is 122000, the maximum, and is
// refused. A step of 0 is no move.
TEST(HistoryKeys, MovesStayInsideTheReviewRange) {
    const struct {
        double offsetSeconds;
        int step;
        int expected; // -1 nothing
    } cases[] = {
        {60, 1000, 2000 + 61000}, {0, -1000, -1}, {0, 0, -1}, {118, 1000, 2000 + 119000},
        {119, 1000, -1}, // the review maximum itself is outside
        {-3, 1000, -1},
    };
    for (const auto& c : cases) {
        int start = -1;
        const bool ok =
            CHistoryKeys::MoveTarget(c.offsetSeconds / 86400.0, 2000, 2000 + 120000, c.step, start);
        EXPECT_EQ(ok ? start : -1, c.expected) << c.offsetSeconds << " " << c.step;
    }
}

namespace {

// Writes each flush as a short tag in call order. Recorder channels get "ch" and ventilator
// channels "v", so equal ids from the two sources stay distinguishable.
class CFlushLog : public CFlushCycle::Sink {
public:
    void FlushRecorderTime() override { files.push_back("time"); }
    void FlushRecorderChannel(std::uint32_t id) override { files.push_back("ch" + std::to_string(id)); }
    void FlushVentilatorTime() override { files.push_back("vtime"); }
    void FlushVentilatorChannel(std::uint32_t id) override { files.push_back("v" + std::to_string(id)); }
    std::vector<std::string> files;
};

} // namespace

TEST(FlushCycle, RecorderThenVentilatorOneFilePerTenSeconds) {
    // An entry packs two 16-bit halves, and only the lower one reaches the sink as the id: 0x0A02
    // is logged as "ch2562".
    const std::uint32_t rec[] = {250u << 16 | 0x0A02, 1u << 16 | 21};
    const std::uint32_t vent[] = {50u << 16 | 67, 50u << 16 | 65, 1u << 16 | 66};
    CFlushCycle cycle;
    CFlushLog log;
    // The 21 calls come at 0, 5, ... 100 s. The first flushes at once; at 10 s the gap is not yet
    // above the limit, so the next flush is at 15 s. That gives 7 flushes, one for each of the 7
    // files.
    int r = 0;
    for (int i = 0; i < 21; ++i, r += 5000)
        cycle.OnRefreshLineReachEnd(r, {rec, 2, true}, {vent, 3, true}, log);
    // A 5-second sweep flushes on every third wrap: more than 10 s must lie between two.
    EXPECT_EQ(log.files, (std::vector<std::string>{"time", "ch2562", "ch21", "vtime", "v67", "v65", "v66"}));

    // With the recorder closed the cycle starts at the ventilator time file. Wraps 30 s apart all
    // flush, so the fifth call shows the return to the start after four files.
    CFlushCycle alone;
    CFlushLog only;
    for (int i = 0; i < 5; ++i)
        alone.OnRefreshLineReachEnd(i * 30000, {nullptr, 0, false}, {vent, 3, true}, only);
    EXPECT_EQ(only.files, (std::vector<std::string>{"vtime", "v67", "v65", "v66", "vtime"}));

    CFlushCycle plain;
    CFlushLog recOnly;
    for (int i = 0; i < 4; ++i)
        plain.OnRefreshLineReachEnd(i * 30000, {rec, 2, true}, {nullptr, 0, false}, recOnly);
    EXPECT_EQ(recOnly.files, (std::vector<std::string>{"time", "ch2562", "ch21", "time"}));
}

// The cycle remembers only a position between calls, while the lists are passed in anew each time.
// A position saved for longer lists must therefore be checked against the current counts before it
// is used as an index.
TEST(FlushCycle, AShrunkConfigurationRestartsTheCycle) {
    const std::uint32_t rec[] = {250u << 16 | 1, 250u << 16 | 2, 250u << 16 | 3};
    const std::uint32_t vent[] = {50u << 16 | 67, 50u << 16 | 65};
    CFlushCycle cycle;
    CFlushLog log;
    int r = 0;
    for (int i = 0; i < 6; ++i, r += 30000) // time, 1, 2, 3, vtime, v67
        cycle.OnRefreshLineReachEnd(r, {rec, 3, true}, {vent, 2, true}, log);
    // The ventilator list shrank to nothing and the recorder's to one: no read past either.
    cycle.OnRefreshLineReachEnd(r, {rec, 1, true}, {vent, 0, true}, log);
    // Moves the clock past the ten-second limit; without it the next call would flush nothing and
    // "ch1" would be missing.
    r += 30000;
    cycle.OnRefreshLineReachEnd(r, {rec, 1, true}, {vent, 0, true}, log);
    EXPECT_EQ(log.files,
              (std::vector<std::string>{"time", "ch1", "ch2", "ch3", "vtime", "v67", "time", "ch1"}));
    // Nothing open: nothing flushed, the cycle at its start.
    CFlushLog none;
    cycle.OnRefreshLineReachEnd(r + 30000, {nullptr, 0, false}, {nullptr, 0, false}, none);
    EXPECT_TRUE(none.files.empty());
    EXPECT_EQ(cycle.GetStep(), 0);
}

// Start marks the selected row as running; End stores the result, then moves the selection on.
// With nothing selected both return -1 and change nothing.
TEST(CalibrationSteps, StartPassFailAndSelection) {
    CCalibrationSteps steps;
    for (int sub = 2; sub <= 4; ++sub)
        steps.AddRow(sub, "cal" + std::to_string(sub));
    // No selection: nothing.
    EXPECT_EQ(steps.Start(), -1);
    EXPECT_EQ(steps.End(true), -1);
    EXPECT_FALSE(steps.IsStepRunning());

    steps.Select(1);
    // The return value is the row's position counted from 1, not the number given to AddRow: index
    // 1 was added with 3, yet 2 comes back.
    EXPECT_EQ(steps.Start(), 2);
    EXPECT_TRUE(steps.IsStepRunning());
    EXPECT_EQ(steps.End(true), 2);
    EXPECT_FALSE(steps.IsStepRunning());
    EXPECT_EQ(steps.GetRows()[1].state, CCalibrationSteps::Passed);
    EXPECT_EQ(steps.GetRows()[1].color, CCalibrationSteps::kGreen);
    EXPECT_EQ(steps.GetRows()[1].stateKey, "daq_biological_calibration_pass");
    EXPECT_EQ(steps.GetSelection(), 2);
    steps.Start();
    // A failed step moves the selection on just as a passed one does. From index 2, the last row,
    // it wraps to index 0.
    EXPECT_EQ(steps.End(false), 3);
    EXPECT_EQ(steps.GetRows()[2].color, CCalibrationSteps::kRed);
    EXPECT_EQ(steps.GetRows()[2].stateKey, "daq_biological_calibration_fail");
    // Pass on the last row selected the first.
    EXPECT_EQ(steps.GetSelection(), 0);
    EXPECT_EQ(steps.GetRows()[0].color, CCalibrationSteps::kBlack);
    // A finished step may start again: its cell keeps the old mark until it ends.
    steps.Select(2);
    steps.Start();
    EXPECT_EQ(steps.GetRows()[2].stateKey, "daq_biological_calibration_fail");
}

// The colour cases sit on both sides of each limit: up to 10, 11 to 90, and above 90.
TEST(ImpedanceLayout, ColoursFillTextsAndPlaces) {
    const struct {
        int value;
        unsigned bright;
    } colours[] = {{0, 0x00FF00},  {10, 0x00FF00}, {11, 0x00FFFF},
                   {90, 0x00FFFF}, {91, 0x0000FF}, {255, 0x0000FF}};
    for (const auto& c : colours)
        EXPECT_EQ(CImpedanceLayout::ColorsOf(c.value).bright, c.bright) << c.value;
    // The bar is full at 100, and larger values are capped, so 255 still gives 200. Below that the
    // width is scaled and cut to whole pixels: 199 * 33 / 100 = 65.67 gives 65.
    EXPECT_EQ(CImpedanceLayout::FillWidth(200, 255), 200);
    EXPECT_EQ(CImpedanceLayout::FillWidth(200, 50), 100);
    EXPECT_EQ(CImpedanceLayout::FillWidth(199, 33), 65);
    EXPECT_EQ(CImpedanceLayout::ValueText(255), "255 KOhm");

    const auto none = CImpedanceLayout::Place(300, 0, 0, 60);
    EXPECT_EQ(none.rows, 0);
    EXPECT_EQ(none.saveY, 35);
    // Each set bit of the mask makes one row. 0x370000 has five, so the list ends at 20 + 26 * 5 =
    // 150.
    const auto j8 = CImpedanceLayout::Place(300, 0x370000, 40, 60);
    EXPECT_EQ(j8.rows, 5);
    EXPECT_EQ(j8.bottom, 20 + 26 * 5);
    EXPECT_TRUE(j8.values);
    EXPECT_EQ(j8.barLeft, 60);
    EXPECT_EQ(j8.barRight, 290 - 70);
    // Narrower than labels, value text and 20 px: labels only.
    EXPECT_FALSE(CImpedanceLayout::Place(120, 0x370000, 40, 60).values);
    // Here too the size follows the set bits: 3 + 2 + 4 + 0 + 4 = 13 for the digits E, 3, F, 0, F.
    EXPECT_EQ(CImpedanceLayout::Measured(0xE3F0F).size(), 13u);
}

TEST(FrameTables, SpanMenuStagePanelsAndLanguageMenu) {
    const auto menu = FrameTables::SpanMenu(60000);
    // An ASSERT rather than an EXPECT, because the fixed index 7 below would read past the end of
    // a shorter menu.
    ASSERT_EQ(menu.size(), 17u);
    int checked = 0;
    for (const auto& e : menu)
        checked += e.checked ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(menu[7].checked);
    EXPECT_EQ(menu[7].labelKey, "daq_timespan_1m");
    EXPECT_EQ(menu.front().labelKey, "daq_timespan_1s");
    EXPECT_EQ(menu.back().labelKey, "daq_timespan_1h");
    EXPECT_EQ(FrameTables::SpanLabelKey(25000), "");
    // Commands map to spans by their distance from the base id. With 17 entries, 16 is the last
    // valid distance and gives one hour in ms; 17 must give -1.
    EXPECT_EQ(FrameTables::SpanOfCommand(2124 + 16, 2124), 3600000);
    EXPECT_EQ(FrameTables::SpanOfCommand(2124 + 17, 2124), -1);

    using V = std::vector<QEL::Win32::UINT>;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. All tested devices get 32907 and 32913; the model decides what stands between
    // them, and an unknown model gets nothing there.
    EXPECT_EQ(FrameTables::StagePanel(kDeviceJ8Pro), (V{32907, 32908, 32909, 32910, 32911, 32913}));
    EXPECT_EQ(FrameTables::StagePanel(kDeviceJ8Elite), (V{32907, 32908, 32909, 32910, 32911, 32913}));
    EXPECT_EQ(FrameTables::StagePanel(kDeviceJ8), (V{32907, 32912, 32913}));
    EXPECT_EQ(FrameTables::StagePanel(kDeviceJ8Plus), (V{32907, 32912, 32913}));
    EXPECT_EQ(FrameTables::StagePanel(0x12345), (V{32907, 32913}));
    // FindStage returns a pointer that is dereferenced unchecked here, so the id has to be one the
    // table contains.
    EXPECT_EQ(FrameTables::FindStage(32909)->stage, 7);
    EXPECT_EQ(FrameTables::FindStage(32909)->elementKey, 0x207u);
    // The same hot key leads to different commands depending on the device: 4 gives 32911 on one
    // and 32912 on kDeviceJ8. A key with no stage on the device returns 0.
    EXPECT_EQ(FrameTables::StageHotKeyCommand(4, 0x60003), 32911u);
    EXPECT_EQ(FrameTables::StageHotKeyCommand(4, kDeviceJ8), 32912u);
    EXPECT_EQ(FrameTables::StageHotKeyCommand(3, kDeviceJ8), 0u);

    std::vector<std::pair<int, std::string>> langs;
    // Offers more languages than the menu takes, to reach its cap: entries stop at 101, so the
    // last one kept is index 100 with id 10100, and the other 29 are dropped.
    for (int i = 0; i < 130; ++i)
        langs.emplace_back(i, "L" + std::to_string(i));
    const auto entries = FrameTables::LanguageMenu(langs);
    ASSERT_EQ(entries.size(), 101u);
    EXPECT_EQ(entries.back().id, 10100u);
    EXPECT_EQ(entries.back().text, "L100");
}

// The worker's run (range, stage check, step order, logs, ECG block), the
// refresh of curves and panes afterwards, and the progress window that only
// the worker can close.

#include "AutoTestFixture.h"
#include "EditFixture.h"
#include "platform/log/testing/LogCapture.h"

#include "analysis/autoanalysis/CAutoAnalysisRunner.h"
#include "analysis/autoanalysis/CAutoAnalysisTipsDlg.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "platform/ui/CQtMessageLoop.h"
#include "buffer/CRecordingLock.h"
#include "buffer/tests/AnotherUser.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto;
using QEL::VY7::Curve::CKXCurve;

namespace {

// Checks the analysis worker, the refresh of the view after it, and the progress dialog, with fake
// detectors supplying the findings. Run calls the worker function directly: the passes write
// events to the study database and fill PassResults, while m_progress records what the user would
// be told. Refresh then takes the job, those results and the stored rows, and brings the curves,
// the shown channels and the pane notices into line with them. The detectors' findings are static
// and shared by the tests, so SetUp resets them first and a test fills them before it runs. The
// last tests put the worker behind the real dialog and try to close that dialog by other means.
ViewTest::Row Channel(const std::string& name, int number, int index, int rate) {
    ViewTest::Row row;
    row.name = name;
    row.number = number;
    row.index = index;
    row.rate = rate;
    return row;
}

class RunnerTest : public testing::Test {
protected:
    void SetUp() override {
        AutoTest::FakeDetectors::Reset();
        // These are the channels the study describes. Which of them hold samples is decided
        // separately by Record, so a test can have a described channel without data or data
        // without a description.
        m_auto.study.SetChannels({Channel("SpO2", 21, 21, 1), Channel("Snore", 18, 18, 10)});
    }
    // Writes 120 s, four epochs of 30 s. Code 21 gets the value 96; any other code gets 10 samples
    // a second, flat at 32768, the middle of the 16-bit range.
    void Record(std::vector<std::uint32_t> codes) {
        std::vector<ViewTest::Channel> channels;
        for (std::uint32_t code : codes)
            channels.push_back(
                code == 21 ? ViewTest::SecondValues(21, {96})
                           : ViewTest::Channel{code, 10, [](int, int) -> std::uint16_t { return 32768; }});
        m_auto.study.Record(0, 120, channels);
    }
    // Returns 1 when the run went through, even if a single pass failed, and 0 when it was refused
    // before the first pass.
    int Run(const AutoAnalysisJob& job, PassResults& results) {
        return CAutoAnalysisRunner::AutoAnalysisThreadFunc(job, m_auto.Context(), m_progress, results);
    }
    // A recorded SpO2 channel with one desaturation, and a job of the SpO2 pass alone.
    AutoAnalysisJob SpO2Job() {
        Record({21});
        // This finding comes back as the row 4|1|30000|12000|2|21|0|97|88|9 that several tests
        // expect: start 30000, length 12000, channel 21 and the three values 97, 88 and 9. The
        // 40000 does not appear in the row.
        AutoTest::FakeDetectors::spo2 = {{1, 97, 88, 9, 0, 30000, 40000, 12000}};
        AutoAnalysisJob job;
        job.bSpO2 = 1;
        return job;
    }
    std::filesystem::path LockFile() {
        return m_auto.study.Files().AnalysisFolder() / CAutoAnalysisRunner::kLockFileName;
    }
    AutoTest::AutoStudy m_auto;
    AutoTest::ProgressRecorder m_progress;
};

TEST_F(RunnerTest, EmptyJobLogsTheThreeTimesAndOnlyReloadsTheEventLists) {
    Record({21});
    LogCapture log;
    PassResults results;
    // A job with nothing selected is still a successful run: it logs, tells the user nothing and
    // closes the progress window.
    ASSERT_EQ(Run(AutoAnalysisJob{}, results), 1);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u) << log.Dump();
    // rfind with position 0 tests only the beginning of the text, so the time behind the prefix
    // may be anything.
    EXPECT_EQ(entries[0].text.rfind("Pretime: ", 0), 0u);
    EXPECT_EQ(entries[1].text.rfind("SelectedModules: ", 0), 0u);
    EXPECT_EQ(entries[2].text.rfind("Spo2: ", 0), 0u);
    EXPECT_EQ(m_progress.calls, std::vector<std::string>{"close"});

    ViewTest::EditStudy view;
    ViewAnalysisState state;
    const std::map<int, unsigned> waveCurve;
    // Set to 1 beforehand so that the reset is visible: a refresh without the ST pass brings it to
    // 0, one with the ST pass sets it to 1 again.
    m_auto.study.Context().m_nRWaveAnalysed = 1;
    View::EditSources sources = view.Sources();
    // The runner gets the map by address and writes the shown channels back into state, so both
    // must live as long as the runner.
    CAutoAnalysisRunner runner(m_auto.study.Context(), sources, &waveCurve, state);
    runner.Refresh(AutoAnalysisJob{}, results);
    EXPECT_EQ(view.notices.Messages(), std::vector<QEL::Win32::UINT>{UWM_RELOAD_EVENT_LISTS});
    EXPECT_EQ(m_auto.study.Context().m_nRWaveAnalysed, 0);
    AutoAnalysisJob st;
    st.bSt = 1;
    runner.Refresh(st, results);
    EXPECT_EQ(m_auto.study.Context().m_nRWaveAnalysed, 1);
}

TEST_F(RunnerTest, UndescribedEcgSkipsOnlyTheEcgBlock) {
    // 4882 has samples but is not among the channels set in SetUp. That is told with a message to
    // be answered, whereas the next test, with no ECG samples at all, gets by with a progress
    // text.
    Record({21, 4882});
    AutoTest::FakeDetectors::spo2 = {{1, 97, 88, 9, 0, 30000, 40000, 12000}};
    AutoAnalysisJob job;
    job.bEcg = 1;
    job.bSpO2 = 1;
    LogCapture log;
    PassResults results;
    ASSERT_EQ(Run(job, results), 1);
    EXPECT_EQ(m_progress.calls, (std::vector<std::string>{"ask ANALYSIS_NO_ECG_DATA",
                                                          "text ANALYSIS_BE_ANALYSING_SPO2", "close"}));
    // The SpO2 finding is stored although the ECG part was skipped before it.
    EXPECT_EQ(m_auto.Events(4), std::vector<std::string>{"4|1|30000|12000|2|21|0|97|88|9"});
    EXPECT_NE(log.Dump().find("SelectedModules"), std::string::npos);
}

TEST_F(RunnerTest, NoEcgChannelRecordedIsOnlyAProgressText) {
    Record({21});
    AutoAnalysisJob job;
    // HRV is worked out from the ECG, so this job alone is enough to enter the ECG block.
    job.bHrv = 1;
    PassResults results;
    ASSERT_EQ(Run(job, results), 1);
    EXPECT_EQ(m_progress.calls, (std::vector<std::string>{"text ANALYSIS_NO_ECG_DATA", "close"}));
}

// A pass that cannot read its channel is told through the progress and
// listed as failed; the passes after it still run.
TEST_F(RunnerTest, AFailedPassIsToldAndListedAndTheNextPassesRun) {
    Record({21, 18});
    // The channel stays described and recorded, but its samples can no longer be read, so the pass
    // starts, shows its text and then fails.
    m_auto.CutChannel(18, 0);
    // The detector would report a snore here. The empty event list below therefore means that the
    // pass stored nothing, not that nothing was found.
    AutoTest::FakeDetectors::snore = {{0, 1, 1000, 0}};
    AutoTest::FakeDetectors::spo2 = {{1, 97, 88, 9, 0, 30000, 40000, 12000}};
    AutoAnalysisJob job;
    job.bSnore = 1;
    job.bSpO2 = 1;
    PassResults results;
    ASSERT_EQ(Run(job, results), 1);
    EXPECT_EQ(m_progress.calls, (std::vector<std::string>{"text ANALYSIS_BE_ANALYSING_SNORE",
                                                          "ask ANALYSIS_PASS_CHANNEL_CAN_NOT_BE_READ",
                                                          "text ANALYSIS_BE_ANALYSING_SPO2", "close"}));
    // A failed pass does not turn the result of the run into 0; this list is where the caller
    // learns of it.
    EXPECT_EQ(results.failed, std::vector<AutoPass>{AutoPass::Snore});
    EXPECT_EQ(m_auto.Events(6), std::vector<std::string>{});
    EXPECT_EQ(m_auto.Events(4), std::vector<std::string>{"4|1|30000|12000|2|21|0|97|88|9"});
}

// While another program analyses the same analysis, a second analysis is
// refused with a message before any pass; afterwards it runs.
TEST_F(RunnerTest, ASecondAnalysisOfTheSameAnalysisIsRefusedWhileTheFirstRuns) {
    AutoAnalysisJob job = SpO2Job();
    // Stands in for the other program. Two lock objects refuse each other even inside one process,
    // so the test needs no second one.
    QEL::VY7::Buffer::CRecordingLock first(CAutoAnalysisRunner::kLockFileName);
    ASSERT_TRUE(first.Acquire(m_auto.study.Files().AnalysisFolder()));
    PassResults results;
    EXPECT_EQ(Run(job, results), 0);
    EXPECT_EQ(m_progress.calls, (std::vector<std::string>{"ask ANALYSIS_AUTO_ANALYSIS_RUNNING", "close"}));
    // No event row was written: the refusal came before the detector's finding could be stored.
    EXPECT_EQ(m_auto.Events(4), std::vector<std::string>{});
    first.Release();
    m_progress.calls.clear();
    EXPECT_EQ(Run(job, results), 1);
    EXPECT_EQ(m_auto.Events(4), std::vector<std::string>{"4|1|30000|12000|2|21|0|97|88|9"});
    // The lock file goes with the run, so its mere presence in the folder is not left behind as a
    // trace.
    EXPECT_FALSE(
        std::filesystem::exists(m_auto.study.Files().AnalysisFolder() / CAutoAnalysisRunner::kLockFileName));
}

// The lock file removed while the passes run: the analysis takes its lock
// again at once, so a second analysis started then is still refused; the lock
// ends with the run.
TEST_F(RunnerTest, ALockFileRemovedWhileThePassesRunIsTakenAgain) {
    AutoAnalysisJob job = SpO2Job();
    const std::filesystem::path lockFile = LockFile();
    // At the start of the SpO2 pass: the file goes, and once it is back a second analysis tries.
    struct SecondAnalysis : AutoTest::ProgressRecorder {
        // Called by the worker at the start of the pass, and the pass waits until this returns.
        // The calling thread is busy in the loop below, so the lock file can only come back
        // through another thread. The job holds the SpO2 pass alone, so this happens once.
        void ShowText(const std::string& textKey) override {
            ProgressRecorder::ShowText(textKey);
            std::filesystem::remove(lockFile);
            // Ends as soon as the file is back, looking every 10 ms and giving up after 60 s.
            // After a timeout the attempt below is still made, and a lock taken there fails the
            // test.
            for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                 !std::filesystem::exists(lockFile) && std::chrono::steady_clock::now() < end;)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            QEL::VY7::Buffer::CRecordingLock second(CAutoAnalysisRunner::kLockFileName);
            // Acquire takes the folder and adds the file name given to the constructor, hence
            // parent_path.
            took = second.Acquire(lockFile.parent_path());
            refusal = second.GetRefusal();
        }
        std::filesystem::path lockFile;
        // The starting values are those of a failed test: if ShowText were never called, took
        // would still be true and refusal None, and the checks below would report it.
        bool took = true;
        QEL::VY7::Buffer::CRecordingLock::Refusal refusal = QEL::VY7::Buffer::CRecordingLock::Refusal::None;
    } progress;
    // A local struct cannot use the variables of the function around it, so the path is handed
    // over as a member.
    progress.lockFile = lockFile;
    LogCapture log;
    PassResults results;
    // Calls the worker function directly because Run passes the fixture's own m_progress.
    EXPECT_EQ(CAutoAnalysisRunner::AutoAnalysisThreadFunc(job, m_auto.Context(), progress, results), 1);
    EXPECT_FALSE(progress.took) << "a second analysis started while the first ran";
    EXPECT_EQ(progress.refusal, QEL::VY7::Buffer::CRecordingLock::Refusal::Busy);
    // Exactly one warning: the removal is noticed and told once, not again at each later look.
    EXPECT_EQ(log.CountWarnings("was moved or removed while the analysis ran"), 1) << log.Dump();
    EXPECT_EQ(m_auto.Events(4), std::vector<std::string>{"4|1|30000|12000|2|21|0|97|88|9"});
    EXPECT_FALSE(std::filesystem::exists(lockFile)) << "the lock taken again ends with the run";
}

// A shared lab folder: the lock file a killed analysis of another user left
// (or one this user may only read) is no analysis running. Held, through a
// descriptor that only reads, it still refuses the second analysis.
TEST_F(RunnerTest, ALockFileLeftByAnotherUserRefusesNothingUnlessItIsHeld) {
    AutoAnalysisJob job = SpO2Job();
    const std::filesystem::path lockFile = LockFile();
    // Creates an empty file and closes it at once. This is the leftover: a lock file that exists
    // while nobody holds a lock on it.
    std::ofstream{lockFile};
    BufferTest::CAnotherUser::Own(m_auto.study.Files().Root());
    BufferTest::CAnotherUser::LeaveUnwritable(lockFile);
    PassResults results;
    {
        // The block bounds the life of this object; the checks after the block run when it is
        // gone.
        BufferTest::CAnotherUser user;
        // flock asks for no write access, so even a descriptor opened for reading can hold the
        // exclusive lock. A check that relied on being able to write the file would miss this
        // holder.
        const int other = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        // LOCK_NB makes the call fail at once instead of blocking the test if something else
        // already holds the lock.
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(Run(job, results), 0);
        EXPECT_EQ(m_progress.calls,
                  (std::vector<std::string>{"ask ANALYSIS_AUTO_ANALYSIS_RUNNING", "close"}));
        ::close(other); // killed: its file stays
        // Closing the only descriptor gave up the lock but left the file. From here on the path
        // exists without a holder, and the same job that was just refused has to run.
        ASSERT_TRUE(std::filesystem::exists(lockFile));
        m_progress.calls.clear();
        EXPECT_EQ(Run(job, results), 1);
        EXPECT_EQ(m_progress.calls, (std::vector<std::string>{"text ANALYSIS_BE_ANALYSING_SPO2", "close"}));
    }
    EXPECT_EQ(m_auto.Events(4), std::vector<std::string>{"4|1|30000|12000|2|21|0|97|88|9"});
    EXPECT_FALSE(std::filesystem::exists(lockFile)) << "the lock the analysis held ends with it";
}

// What stands at the lock's path and cannot be opened is told as what it is,
// not as a folder that cannot be written.
TEST_F(RunnerTest, ALockPathThatCannotBeOpenedIsToldAsSuch) {
    Record({21});
    AutoAnalysisJob job;
    job.bSpO2 = 1;
    const std::filesystem::path lockFile = LockFile();
    // A directory in the lock file's place cannot be opened as one. The user gets a message key
    // different from the one for a running analysis, and the log names the path and the reason.
    std::filesystem::create_directory(lockFile);
    LogCapture log;
    PassResults results;
    EXPECT_EQ(Run(job, results), 0);
    EXPECT_EQ(m_progress.calls,
              (std::vector<std::string>{"ask ANALYSIS_AUTO_ANALYSIS_LOCK_CANNOT_BE_OPENED", "close"}));
    EXPECT_NE(log.Dump().find(lockFile.string() + " is no plain file"), std::string::npos) << log.Dump();
    // The run is refused but leaves the foreign object where it is; nothing is cleared away to
    // make room for the lock.
    EXPECT_TRUE(std::filesystem::is_directory(lockFile));
    EXPECT_EQ(m_auto.Events(4), std::vector<std::string>{});
}

TEST_F(RunnerTest, PassesNeedingStagesStopTheRunBeforeAnyPass) {
    Record({21});
    AutoAnalysisJob job;
    job.bArousal = 1;
    // SpO2 needs no stages, yet it does not run either: the stage check comes before the first
    // pass and stops the whole job, so no SpO2 text appears among the calls.
    job.bSpO2 = 1;
    PassResults results;
    EXPECT_EQ(Run(job, results), 0);
    EXPECT_EQ(m_progress.calls,
              (std::vector<std::string>{"ask ANALYSIS_PLEASE_EXECUTE_SLEEPSTAGE", "close"}));
    // Staging in the same job: no check.
    m_progress.calls.clear();
    // The stages will be made by this very run, so the arousal pass can rely on them and the job
    // is let through.
    job.bSleepStage = 1;
    EXPECT_EQ(Run(job, results), 1);
}

TEST_F(RunnerTest, RefreshRedrawsTheKindsThatRan) {
    // Three rows, one for each kind in the job: event 1 of type 1 on channel 770, event 2 of type
    // 6 on channel 18, event 3 of type 4 on channel 21. The checks at the end look for these IDs
    // on the matching curves.
    m_auto.study.Exec("INSERT INTO EventsLogTable VALUES (1, 0, 1, 1, 1000, 2000, '', 0, 1, 770)");
    m_auto.study.Exec("INSERT INTO EventsLogTable VALUES (2, 0, 1, 1, 5000, 800, '', 0, 6, 18)");
    m_auto.study.Exec("INSERT INTO EventsLogTable VALUES (3, 0, 1, 1, 9000, 12000, '97|88|9', 0, 4, 21)");
    // The comparison yields 1 or 0 for each row, so one statement flags channel 18 and clears the
    // flag on the others.
    m_auto.study.Exec("UPDATE EventTypeNumberToWaveNumberTable SET CurrentAnalysedMainWaveFlag = "
                      "(WaveNameNumber = 18) WHERE EventTypeNumber = 6");
    ViewTest::EditStudy view;
    auto& container = view.study.Container();
    // Maps channel codes to curve IDs. They need not be equal: channel 770 is drawn by curve 3, so
    // a check on curve 3 is about channel 770.
    std::map<int, unsigned> waveCurve{{770, 3}, {18, 18}, {27, 27}, {21, 21}};
    for (const auto& [code, id] : waveCurve)
        container.AddCurve(id, CKXCurve::TypeWaveform, 1);
    // Marks 99 and 98 have no row in the database. They stand for what was drawn before the run,
    // and the refresh has to take them off.
    container.GetCurveByID(27)->AddEvent(CKXCurve::EventGroup0, 0x601, 99, 0, 500);
    container.GetCurveByID(21)->AddEvent(CKXCurve::EventGroup1, 0x101, 98, 0, 500);
    ViewAnalysisState state;
    state.shownSnoreWave = 27;
    View::EditSources sources = view.Sources();
    sources.view.context = &m_auto.study.Context();
    CAutoAnalysisRunner runner(m_auto.study.Context(), sources, &waveCurve, state);
    AutoAnalysisJob job;
    job.bBadData = job.bSnore = job.bSpO2 = 1;
    PassResults results;
    // The view showed snores on channel 27 and the pass analysed 18, so the marks have to change
    // curves, not just be redrawn.
    results.analysedSnoreWave = 18;
    runner.Refresh(job, results);

    EXPECT_TRUE(container.GetCurveByID(27)->GetEvents(CKXCurve::EventGroup0).empty());
    // The old curve also stops taking new snore events; otherwise the user could go on adding them
    // to a channel no longer shown for snores.
    EXPECT_EQ(container.GetCurveByID(27)->IsAddEventEnabled(CKXCurve::EventGroup0), 0);
    EXPECT_NE(container.GetCurveByID(18)->GetEventByID(2), nullptr);
    // The event type holds the kind in the high byte and the sub-type in the low byte: 0x601 is
    // type 6, sub-type 1, as in row 2.
    EXPECT_EQ(container.GetCurveByID(18)->GetDefaultEventType(), 0x601u);
    EXPECT_EQ(state.shownSnoreWave, 18);
    EXPECT_NE(container.GetCurveByID(3)->GetEventByID(1), nullptr);
    EXPECT_EQ(container.GetCurveByID(21)->GetEventByID(98), nullptr);
    EXPECT_NE(container.GetCurveByID(21)->GetEventByID(3), nullptr);
    // The event lists are told first, then the trend panes. The bad data pass ran as well but adds
    // no notice of its own.
    EXPECT_EQ(view.notices.Messages(),
              (std::vector<QEL::Win32::UINT>{UWM_RELOAD_EVENT_LISTS, UWM_TREND_UPDATE_SNORE,
                                             UWM_TREND_UPDATE_SPO2}));
}

TEST_F(RunnerTest, RefreshTellsThePanesOfEachKind) {
    using Messages = std::vector<QEL::Win32::UINT>;
    struct Case {
        const char* name;
        std::vector<int> channels; // curves shown
        AutoAnalysisJob job;
        Messages messages;
        // For legs, wParam answers for channel 3342 and lParam for 3856: 1 and 2 when the curve is
        // there, -1 for the one that is missing. With neither curve the leg notice is not sent at
        // all, so the 0, 0 of that case are read from the reload notice.
        long long wParam, lParam; // of the last notice
    } cases[] = {
        {"legs, both curves",
         {3342, 3856},
         {.bLeg = 1},
         {UWM_RELOAD_EVENT_LISTS, UWM_TREND_UPDATE_LEG},
         1,
         2},
        {"legs, first curve", {3342}, {.bLeg = 1}, {UWM_RELOAD_EVENT_LISTS, UWM_TREND_UPDATE_LEG}, 1, -1},
        {"legs, second curve", {3856}, {.bLeg = 1}, {UWM_RELOAD_EVENT_LISTS, UWM_TREND_UPDATE_LEG}, -1, 2},
        {"legs, no curve", {}, {.bLeg = 1}, {UWM_RELOAD_EVENT_LISTS}, 0, 0},
        {"stages",
         {},
         {.bSleepStage = 1},
         {UWM_RELOAD_EVENT_LISTS, UWM_STAGES_CHANGED, UWM_TREND_STAGES_CHANGED},
         0,
         0},
        {"respiration",
         {6},
         {.bRespiration = 1},
         {UWM_RELOAD_EVENT_LISTS, UWM_TREND_UPDATE_RESPIRATION},
         0,
         0},
        {"ST", {}, {.bSt = 1}, {UWM_RELOAD_EVENT_LISTS, UWM_UPDATE_TREND_WND_ST_WAVES}, 0, 0},
    };
    for (const Case& c : cases) {
        ViewTest::EditStudy view;
        std::map<int, unsigned> waveCurve;
        for (int code : c.channels) {
            // Gives small and distinct curve IDs: 3342 % 60 = 42, 3856 % 60 = 16 and 6 % 60 = 6.
            waveCurve[code] = static_cast<unsigned>(code % 60);
            view.study.Container().AddCurve(waveCurve[code], CKXCurve::TypeWaveform, 1);
        }
        ViewAnalysisState state;
        // Set for each case, but only the respiration case has a curve for channel 6.
        state.respirationWave = 6;
        View::EditSources sources = view.Sources();
        sources.view.context = &m_auto.study.Context();
        CAutoAnalysisRunner(m_auto.study.Context(), sources, &waveCurve, state).Refresh(c.job, PassResults{});
        EXPECT_EQ(view.notices.Messages(), c.messages) << c.name;
        EXPECT_EQ(view.notices.notices.back().wParam, c.wParam) << c.name;
        EXPECT_EQ(view.notices.notices.back().lParam, c.lParam) << c.name;
    }
}

TEST_F(RunnerTest, KComplexesMoveToTheAnalysedChannel) {
    // Removes the rows the study came with, so the one inserted next is the only source for the
    // K-complex channel.
    m_auto.study.Exec("DELETE FROM CharacteristicWaveToWaveNumber");
    m_auto.study.Exec(
        "INSERT INTO CharacteristicWaveToWaveNumber VALUES ('K', 10, 1, 'C4', 1025, 1, 0, 1, 0, 1)");
    m_auto.study.Exec("INSERT INTO EventsLogTable VALUES (5, 0, 1, 1, 1000, 800, '', 0, 10, 1025)");
    ViewTest::EditStudy view;
    std::map<int, unsigned> waveCurve{{770, 3}, {1025, 4}};
    // AddCurve returns the new curve, so the old mark is put on it in the same statement. Mark 4
    // has no row and must be gone afterwards.
    view.study.Container()
        .AddCurve(3, CKXCurve::TypeWaveform, 1)
        ->AddEvent(CKXCurve::EventGroup2, 0xA01, 4, 0, 900);
    view.study.Container().AddCurve(4, CKXCurve::TypeWaveform, 1);
    ViewAnalysisState state;
    state.shownKComplexWave = 770;
    View::EditSources sources = view.Sources();
    sources.view.context = &m_auto.study.Context();
    PassResults results;
    // Differs from the 770 shown so far; this is what makes the marks, and the shown channel in
    // state, move to 1025.
    results.analysedKComplexWave = 1025;
    CAutoAnalysisRunner(m_auto.study.Context(), sources, &waveCurve, state).Refresh({.bJudgeK = 1}, results);
    EXPECT_TRUE(view.study.Container().GetCurveByID(3)->GetEvents(CKXCurve::EventGroup2).empty());
    EXPECT_NE(view.study.Container().GetCurveByID(4)->GetEventByID(5), nullptr);
    EXPECT_EQ(state.shownKComplexWave, 1025);
}

// Each EEG kind reloads only its own marks, from the rows as the passes
// leave them, and moves them from the shown channel to the analysed one.
// The curves hold marks of deleted rows whose IDs the new rows reuse.
TEST_F(RunnerTest, RefreshReloadsEachEegKindOnItsChannels) {
    m_auto.study.Exec("DELETE FROM SleepStageLogTable");
    // Stages 7 and 8 come back in the expected text as 519 and 520, that is 0x200 + 7 and 0x200 +
    // 8, at 0 and 30000 ms. At 60000 ms, after the second epoch, the drawn stages end with -1.
    m_auto.study.Exec("INSERT INTO SleepStageLogTable VALUES (0, 1, 7, 0), (0, 2, 8, 0)");
    m_auto.study.Exec("DELETE FROM EventTypeNumberToWaveNumberTable WHERE EventTypeNumber IN (3, 11)");
    // The flag decides which channels count: for eye movements 2306 and 2562 are flagged and 1025
    // is not, which is why event 13 on 1025 must not be drawn.
    m_auto.study.Exec("INSERT INTO EventTypeNumberToWaveNumberTable (EventTypeNumber, WaveNameNumber, "
                      "CurrentAnalysedMainWaveFlag) VALUES (3, 770, 0), (3, 1025, 1), (11, 2306, 1), "
                      "(11, 2562, 1), (11, 1025, 0)");
    m_auto.study.Exec("DELETE FROM CharacteristicWaveToWaveNumber");
    m_auto.study.Exec(
        "INSERT INTO CharacteristicWaveToWaveNumber VALUES ('K', 10, 1, 'C4', 1025, 1, 0, 1, 0, "
        "1), ('S', 10, 2, 'C4', 1025, 1, 0, 1, 0, 1)");
    // Events 8 and 9 are both of type 10 and differ only in the sub-type: 1 is the K-complex, 2
    // the spindle, as in the two rows above. A refresh that went by type alone would mix them up.
    m_auto.study.Exec(
        "INSERT INTO EventsLogTable VALUES (7, 0, 1, 1, 4000, 3000, '', 0, 3, 1025), "
        "(8, 0, 1, 1, 10000, 800, '', 0, 10, 1025), (9, 0, 1, 2, 20000, 1500, '', 0, 10, 1025), "
        "(11, 0, 2, 1, 30000, 600, '', 0, 11, 2306), (12, 0, 2, 2, 31000, 700, '', 0, 11, 2562), "
        "(13, 0, 2, 1, 32000, 500, '', 0, 11, 1025)");

    using Messages = std::vector<QEL::Win32::UINT>;
    struct Mark {
        int channel;
        unsigned id;
        int start; // -1: not on the curve
    };
    struct Case {
        const char* name;
        AutoAnalysisJob job;
        PassResults results;
        std::vector<Mark> marks;
        Messages messages;
        ViewAnalysisState after;
        // False leaves the view's own context null. The stages must still be redrawn, which shows
        // that the runner reads them through the context given to it.
        bool viewHasContext = true;
    };
    // Only the named field is set. The others keep their default of -1, meaning the channel was
    // not analysed.
    const PassResults arousal{.analysedArousalWave = 1025};
    const PassResults kcomplex{.analysedKComplexWave = 1025};
    const PassResults spindle{.analysedSpindleWave = 1025};
    const ViewAnalysisState before{
        .shownArousalWave = 770, .shownKComplexWave = 770, .shownSpindleWave = 770};
    // Each case lists marks that must change and marks that must stay. For arousals, 50 vanishes
    // and 7 moves from 770 to 1025 at 4000, while K-complex 8 remains at 500. With the arousal
    // channel not analysed, even the outdated marks stay where they were.
    const Case cases[] = {
        {"stages, the view without context",
         {.bSleepStage = 1},
         {},
         {{770, 50, 100}, {770, 8, 500}},
         {UWM_RELOAD_EVENT_LISTS, UWM_STAGES_CHANGED, UWM_TREND_STAGES_CHANGED},
         before,
         false},
        {"arousals move and old sub-types go",
         {.bArousal = 1},
         arousal,
         {{770, 50, -1}, {770, 7, -1}, {1025, 7, 4000}, {770, 8, 500}},
         {UWM_RELOAD_EVENT_LISTS, UWM_TREND_UPDATE_AROUSAL},
         {.shownArousalWave = 1025, .shownKComplexWave = 770, .shownSpindleWave = 770}},
        {"arousal channel not analysed",
         {.bArousal = 1},
         {},
         {{770, 50, 100}, {1025, 7, 100}},
         {UWM_RELOAD_EVENT_LISTS},
         before},
        {"K-complexes",
         {.bJudgeK = 1},
         kcomplex,
         {{770, 8, -1}, {770, 51, 600}, {1025, 8, 10000}, {1025, 9, -1}, {770, 50, 100}},
         {UWM_RELOAD_EVENT_LISTS},
         {.shownArousalWave = 770, .shownKComplexWave = 1025, .shownSpindleWave = 770}},
        {"spindles",
         {.bJudgeSpindle = 1},
         spindle,
         {{770, 51, -1}, {770, 8, 500}, {1025, 9, 20000}},
         {UWM_RELOAD_EVENT_LISTS},
         {.shownArousalWave = 770, .shownKComplexWave = 770, .shownSpindleWave = 1025}},
        {"eye movements on the two EOG channels only",
         {.bEyeMove = 1},
         {},
         {{2306, 53, -1}, {2306, 11, 30000}, {2562, 12, 31000}, {1025, 13, -1}},
         {UWM_RELOAD_EVENT_LISTS},
         before},
    };
    for (const Case& c : cases) {
        ViewTest::EditStudy view;
        auto& container = view.study.Container();
        std::map<int, unsigned> waveCurve{{770, 3}, {1025, 4}, {2306, 6}, {2562, 7}};
        for (const auto& [code, id] : waveCurve)
            container.AddCurve(id, CKXCurve::TypeWaveform, 1);
        CKXCurve* shown = container.GetCurveByID(3);
        // The old marks start at 0, 100, 200, 500 and 600, the rows at 4000 and later. With the
        // IDs reused, only the start tells a reloaded mark from an outdated one.
        shown->AddEvent(CKXCurve::EventGroup0, 0x302, 7, 0, 90);
        shown->AddEvent(CKXCurve::EventGroup0, 0x301, 50, 100, 200);
        shown->AddEvent(CKXCurve::EventGroup2, 0xA01, 8, 500, 550);
        shown->AddEvent(CKXCurve::EventGroup2, 0xA02, 51, 600, 650);
        container.GetCurveByID(4)->AddEvent(CKXCurve::EventGroup0, 0x302, 7, 100, 150);
        container.GetCurveByID(4)->AddEvent(CKXCurve::EventGroup2, 0xA01, 8, 200, 250);
        container.GetCurveByID(6)->AddEvent(CKXCurve::EventGroup0, 0xB01, 53, 0, 50);
        // An old stage in the eleventh epoch (300000 / 30000 = 10 epochs before it). It has no
        // row, so a staging refresh must remove it and any other refresh must keep it.
        container.AddOrUpdateStage(300000, 330000, 0x208);
        // Puts the stages into one string of time:stage pairs, so that a single comparison covers
        // their number, order and values.
        const auto stagesOf = [&container] {
            std::string stages;
            for (const auto& stage : container.GetStages())
                stages += std::to_string(stage.GetTime()) + ":" + std::to_string(stage.GetStage()) + " ";
            return stages;
        };
        // Taken before the refresh, so the cases without staging are compared with what was really
        // drawn and not with a fixed text.
        const std::string stagesBefore = stagesOf();
        ViewAnalysisState state = before;
        View::EditSources sources = view.Sources();
        sources.view.context = c.viewHasContext ? &m_auto.study.Context() : nullptr;
        CAutoAnalysisRunner(m_auto.study.Context(), sources, &waveCurve, state).Refresh(c.job, c.results);

        for (const Mark& mark : c.marks) {
            // at throws for a channel missing from the map, where the index operator would add it
            // with curve 0. A mark that is absent counts as start -1, so one comparison serves
            // both kinds of expectation.
            const auto* event = container.GetCurveByID(waveCurve.at(mark.channel))->GetEventByID(mark.id);
            EXPECT_EQ(event == nullptr ? -1 : event->GetStart(), mark.start)
                << c.name << ": channel " << mark.channel << ", event " << mark.id;
        }
        EXPECT_EQ(view.notices.Messages(), c.messages) << c.name;
        EXPECT_EQ(state.shownArousalWave, c.after.shownArousalWave) << c.name;
        EXPECT_EQ(state.shownKComplexWave, c.after.shownKComplexWave) << c.name;
        EXPECT_EQ(state.shownSpindleWave, c.after.shownSpindleWave) << c.name;
        // Only where the arousals really moved: the old curve stops taking new ones, and the new
        // curve takes them with 0x301, type 3 and sub-type 1, as its default.
        if (c.job.bArousal != 0 && c.results.analysedArousalWave != -1) {
            EXPECT_EQ(shown->IsAddEventEnabled(CKXCurve::EventGroup0), 0) << c.name;
            EXPECT_EQ(container.GetCurveByID(4)->IsAddEventEnabled(CKXCurve::EventGroup0), 1) << c.name;
            EXPECT_EQ(container.GetCurveByID(4)->GetDefaultEventType(), 0x301u) << c.name;
        }
        // Epoch 1 (N1) and epoch 2 (N2) replace the stage drawn before.
        EXPECT_EQ(stagesOf(),
                  c.job.bSleepStage != 0 ? "0:519 30000:520 60000:-1 2147483647:-1 " : stagesBefore)
            << c.name;
    }
}

TEST_F(RunnerTest, StartRunsTheWorkerBehindTheDialogThenRefreshes) {
    Record({21});
    AutoTest::FakeDetectors::spo2 = {{1, 97, 88, 9, 0, 30000, 40000, 12000}};
    // The refresh finds the curve for SpO2 events through this flag; here it is set on channel 21
    // alone.
    m_auto.study.Exec("UPDATE EventTypeNumberToWaveNumberTable SET CurrentAnalysedMainWaveFlag = "
                      "(WaveNameNumber = 21) WHERE EventTypeNumber = 4");
    QEL::UI::CQtMessageLoop loop;
    ViewTest::EditStudy view;
    view.study.Container().AddCurve(21, CKXCurve::TypeWaveform, 1);
    const std::map<int, unsigned> waveCurve{{21, 21}};
    ViewAnalysisState state;
    View::EditSources sources = view.Sources();
    sources.view.context = &m_auto.study.Context();
    CAutoAnalysisRunner runner(m_auto.study.Context(), sources, &waveCurve, state);
    AutoAnalysisJob job;
    job.bSpO2 = 1;
    // The whole path in one call: dialog, worker and refresh. It returns after the refresh, so the
    // stored row, the drawn event and the notices can be checked at once without waiting.
    ASSERT_EQ(runner.OnStartAutoAnalysis(job, nullptr, loop, AutoTest::FakeDetectors::Apis()), 1);
    EXPECT_EQ(m_auto.Events(4), std::vector<std::string>{"4|1|30000|12000|2|21|0|97|88|9"});
    EXPECT_EQ(view.study.Container().GetCurveByID(21)->GetEvents(CKXCurve::EventGroup0).size(), 1u);
    EXPECT_EQ(view.notices.Messages(),
              (std::vector<QEL::Win32::UINT>{UWM_RELOAD_EVENT_LISTS, UWM_TREND_UPDATE_SPO2}));
}

TEST(TipsDialogTest, OnlyTheWorkerClosesTheDialog) {
    QEL::UI::CQtMessageLoop loop;
    ViewTest::MessageRecorder messages;
    CAutoAnalysisTipsDlg dialog(&messages);
    CDialogProgress progress(dialog.AttachProgressHandle(loop));
    // Declared out here because it is started inside the timer callback but joined after exec has
    // returned.
    std::thread worker;
    bool stillOpen = false;
    // A timer of 0 ms fires once exec runs its event loop. Only then is the dialog on screen, so
    // the attempts to close it and the visibility check mean something.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.reject(); // Escape
        dialog.close();  // the window's close request
        stillOpen = dialog.isVisible();
        // Captures by reference; that holds because the join below ends the thread before progress
        // goes out of scope.
        worker = std::thread([&] {
            progress.ShowText("ANALYSIS_BE_ANALYSING_SPO2");
            progress.Ask({"ANALYSIS_NO_ECG_DATA", "", StudyMessageButtons::Ok, StudyMessageIcon::Error, {}});
            progress.Close();
        });
    });
    // Accepted comes from the worker's Close. Had the reject or the close request got through,
    // exec would have returned Rejected.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // Needed before the test ends: destroying a std::thread that is still joinable terminates the
    // program.
    worker.join();
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(dialog.IsClosedByWorker());
    // Only the question reached the message recorder; the text shown before it went to the dialog
    // itself.
    EXPECT_EQ(messages.keys, std::vector<std::string>{"ANALYSIS_NO_ECG_DATA"});
}

} // namespace

/*
 * Runs one automatic analysis on a worker thread and then redraws curves and panes from the stored
 * events. The GUI thread copies the study's facts and channel table into a PassContext, starts the
 * worker and waits in the modal dialog. The worker opens the recording, takes the lock, fixes the
 * range, runs the chosen passes in a fixed order and closes the progress, which ends the dialog.
 * PassResults is written by the worker and read by the refresh only after the join. It carries
 * failures and analysed channels, where -1 means none; the events themselves are read back from
 * the database.
 */
#include "analysis/autoanalysis/CAutoAnalysisRunner.h"

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/AutoPasses.h"
#include "analysis/autoanalysis/CAutoAnalysisTipsDlg.h"
#include "analysis/autoanalysis/EegEventPasses.h"
#include "analysis/autoanalysis/EyeMovePass.h"
#include "analysis/autoanalysis/StagingPass.h"
#include "analysis/autoanalysis/EcgPasses.h"
#include "analysis/autoanalysis/LegPass.h"
#include "analysis/autoanalysis/RespirationPass.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/CStudyDatabase.h"
#include "analysis/view/CCurveBuilders.h"
#include "analysis/view/CEventDisplay.h"
#include "analysis/view/CStageTables.h"
#include "buffer/CKXBuffer.h"
#include "buffer/CRecordingLock.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXCurveHeart.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "studystore/CEventWaveSelectDao.h"
#include "studystore/CEventsLogDao.h"

#include <QApplication>
#include <QCursor>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace QEL::VY7::Analysis::Auto {

using Curve::CKXCurve;

namespace {

constexpr int kReadCacheSeconds = 3602;
// The order counts: EcgBlock takes its sample rate from the first of these that has one in the
// channel table, so 4882 goes before 4370 and 5650.
constexpr int kEcgChannels[] = {4882, 4370, 5650};

// Wall time of a step. The steady clock keeps a change of the system time during a long run out of
// the figures.
class Stopwatch {
public:
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    void Restart() { m_start = std::chrono::steady_clock::now(); }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// The ECG family needs an ECG channel recorded and described; the passes
// of the family come with the ECG analysis.
void EcgBlock(Buffer::CKXBuffer& recording, CStudyDatabase& db, const PassContext& passContext,
              CIAutoAnalysisProgress& progress, const AutoAnalysisJob& job, const AnalysedRange& range,
              PassResults& results) {
    // One recorded channel of the three is enough; once one is found, the short circuit asks the
    // recording no further.
    bool recorded = false;
    for (int code : kEcgChannels)
        recorded = recorded || recording.HasChannel(static_cast<std::uint32_t>(code)) == 1;
    if (!recorded) {
        progress.ShowText("ANALYSIS_NO_ECG_DATA");
        return;
    }
    // -1 stands for no rate yet, and the first rate found is kept: if 4882 gives -1 and 4370 gives
    // 500, the rate is 500 and 5650 is not looked up. A database that does not open leaves -1 too
    // and ends in the same message as an undescribed channel.
    int rate = -1;
    if (db.OpenAnalysisDb(passContext.analysisFolder) == 1)
        for (int code : kEcgChannels)
            if (rate == -1)
                rate = db.GetWaveSampleFrequency("ChannelInfoTable", code);
    db.CloseAnalysisDb();
    if (rate == -1) {
        // Only the ECG block is skipped: the SpO2 pass and the total still follow.
        progress.Ask({"ANALYSIS_NO_ECG_DATA",
                      "PublicText_Error",
                      StudyMessageButtons::Ok,
                      StudyMessageIcon::Error,
                      {}});
        return;
    }
    // This block gets `results` itself; unlike the other passes, it has no outcome that the caller
    // notes.
    EcgAutoAnalysisBlock(
        EcgBlockJobs{job.bEcg != 0, job.bHrv != 0, job.bPtt != 0, job.bSt != 0}, range, recording, db,
        passContext, [&progress](const std::string& key) { progress.ShowText(key); }, results);
}

// The analysis's lock kept while the passes run, as the acquisition keeps a
// night's: a lock file moved or removed meanwhile is taken again at once, so
// that a second analysis started then is still refused.
class CLockKeeper {
public:
    static constexpr std::chrono::milliseconds kPeriod{100};

    // The thread starts inside the constructor and uses the lock by reference, so the lock must
    // already be acquired and must outlive the keeper.
    explicit CLockKeeper(Buffer::CRecordingLock& lock) : m_lock(lock), m_thread([this] { Run(); }) {}
    ~CLockKeeper() {
        {
            // The flag changes under the mutex so that it cannot slip in between the thread's test
            // and its wait. The wake-up would then be missed and the end delayed by up to a
            // period.
            std::lock_guard guard(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        // After the join no Keep() can be running, so the owner may release the lock.
        m_thread.join();
    }
    CLockKeeper(const CLockKeeper&) = delete;
    CLockKeeper& operator=(const CLockKeeper&) = delete;

private:
    void Run() {
        // True while a loss already logged lasts, so that a lock gone for a minute does not write
        // some 600 errors.
        bool lost = false;
        std::unique_lock guard(m_mutex);
        // The wait gives false when a period passes without a stop, which runs the body, and true
        // as soon as the stop is set, which ends the loop. The mutex is held again during Keep(),
        // so the destructor waits for a call in progress.
        while (!m_wake.wait_for(guard, kPeriod, [this] { return m_stop; })) {
            using Hold = Buffer::CRecordingLock::Hold;
            const Hold hold = m_lock.Keep();
            if (hold == Hold::TakenAgain) {
                QEL_LOG_WARN("Automatic analysis: %s was moved or removed while the analysis ran; it is held "
                             "again",
                             CAutoAnalysisRunner::kLockFileName);
                // A later loss is news again: Lost, Lost, TakenAgain, Lost logs an error, nothing,
                // a warning and an error.
                lost = false;
            } else if (hold == Hold::Lost && !lost) {
                // Told once; every period tries to take it again.
                lost = true;
                QEL_LOG_ERROR("Automatic analysis: %s cannot be held any more (%s); another analysis of this "
                              "analysis may start",
                              CAutoAnalysisRunner::kLockFileName, m_lock.GetProblem().c_str());
            }
        }
    }

    Buffer::CRecordingLock& m_lock;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    // Declared last because members are built in this order: the mutex, the condition and the flag
    // must exist before Run() touches them.
    std::thread m_thread;
};

} // namespace

// Copies the values out of the context so that the worker need not read it while the GUI thread
// may change it. Call it before the worker starts.
PassContext CAutoAnalysisRunner::Snapshot(AnalysisContext& context, const DetectorApis& detectors) {
    PassContext pass;
    pass.analysisFolder = context.m_strPatientFolder / context.m_strAnalysisName;
    pass.rawDataPath = context.m_strRawDataPath;
    pass.deviceType = context.m_nDeviceType;
    pass.deviceModel = context.m_strDeviceModel;
    // atoi gives 0 for a text that is empty or does not begin with a number, here and for the
    // start time below.
    pass.notchFrequency = std::atoi(context.m_strNotchFrequency.c_str());
    pass.detectors = detectors;
    pass.startHour = std::atoi(context.m_strStartHour.c_str());
    pass.startMinute = std::atoi(context.m_strStartMinute.c_str());
    pass.startSecond = std::atoi(context.m_strStartSecond.c_str());
    pass.wakeupSbp = context.m_nWakeupSBP;
    pass.wakeupDbp = context.m_nWakeupDBP;
    pass.bedtimeSbp = context.m_nHsSBP;
    pass.bedtimeDbp = context.m_nHsDBP;
    // A local accessor, not the context's own. If the database does not open, the channel list
    // stays empty and the snapshot is returned all the same.
    CStudyDatabase db;
    if (db.OpenAnalysisDb(pass.analysisFolder) == 1)
        db.SelectChannelInfo("SELECT * FROM ChannelInfoTable ORDER BY WaveIndex ASC", {}, pass.channels);
    db.CloseAnalysisDb();
    return pass;
}

// `passContext` comes by value because the lost time and the message sink are added to it here.
// Every return closes the progress first, since the caller's dialog waits for that; an exception
// leaves the closing to the caller.
int CAutoAnalysisRunner::AutoAnalysisThreadFunc(const AutoAnalysisJob& job, PassContext passContext,
                                                CIAutoAnalysisProgress& progress, PassResults& results) {
    Stopwatch clock;
    Buffer::CKXBuffer recording(kReadCacheSeconds, 1, 0);
    if (recording.Open(passContext.rawDataPath, Buffer::CKXBuffer::kModeRead, nullptr, 0) != 1) {
        QEL_LOG_ERROR("Automatic analysis: the recording cannot be opened: %s",
                      recording.GetErrorText().c_str());
        progress.Close();
        return 0;
    }
    // What a cut file lacks is analysed as missing, and said so.
    for (const Buffer::CKXBuffer::ShortFile& file : recording.GetShortFiles())
        QEL_LOG_WARN("Automatic analysis: %s", Buffer::CKXBuffer::DescribeShortFile(file).c_str());
    // Two analyses of one analysis at once would each replace the other's
    // events in turn and meet the other's transactions: the second is refused.
    // A lock file another user or a killed analysis left is no analysis
    // running: only a lock held refuses.
    Buffer::CRecordingLock running(kLockFileName);
    if (!running.Acquire(passContext.analysisFolder)) {
        using Refusal = Buffer::CRecordingLock::Refusal;
        // The reason decides the text: Busy means another run holds the lock, CannotOpen has a
        // text of its own, and any other refusal is reported as a read-only folder. The lock's own
        // problem text goes along only with CannotOpen.
        const Refusal refusal = running.GetRefusal();
        QEL_LOG_WARN("Automatic analysis: %s; refused",
                     refusal == Refusal::Busy ? "another automatic analysis of this analysis is running"
                                              : running.GetProblem().c_str());
        const char* key = refusal == Refusal::Busy         ? "ANALYSIS_AUTO_ANALYSIS_RUNNING"
                          : refusal == Refusal::CannotOpen ? "ANALYSIS_AUTO_ANALYSIS_LOCK_CANNOT_BE_OPENED"
                                                           : "ANALYSIS_AUTO_ANALYSIS_FOLDER_READ_ONLY";
        progress.Ask({key, "PublicText_Error", StudyMessageButtons::Ok, StudyMessageIcon::Error,
                      refusal == Refusal::CannotOpen ? running.GetProblem() : std::string()});
        progress.Close();
        return 0;
    }
    // Declared after `running`, so it is destroyed first on every way out: the keeper's thread has
    // ended before the lock object goes.
    const CLockKeeper keeper(running);
    // Worked out once here and handed to the passes in the context. The total is in milliseconds,
    // hence the division for the log: 90000 is told as 90 s.
    passContext.lost = Buffer::CLostTime::Of(recording);
    if (!passContext.lost.IsEmpty())
        QEL_LOG_INFO("Automatic analysis: %lld s of the recording hold no data (%zu stretches); nothing is "
                     "scored there",
                     static_cast<long long>(passContext.lost.Total() / 1000),
                     passContext.lost.Stretches().size());
    CStudyDatabase db;
    if (db.OpenAnalysisDb(passContext.analysisFolder) != 1) {
        QEL_LOG_ERROR("Automatic analysis: the analysis database cannot be opened");
        progress.Close();
        return 0;
    }
    // Read once, so that the passes of a run all work over the same range.
    const AnalysedRange range = ReadAnalysedRange(recording, db);
    // Arousals and K-complexes need scored stages. When staging is chosen too, it runs before them
    // and the check is left out. Otherwise missing stages stop the whole run: with arousal and
    // snore chosen and nothing scored, snore is not analysed either.
    if (job.bSleepStage != 1 && (job.bArousal == 1 || job.bJudgeK == 1) && !StagesScored(db, range)) {
        progress.Ask({"ANALYSIS_PLEASE_EXECUTE_SLEEPSTAGE",
                      "",
                      StudyMessageButtons::Ok,
                      StudyMessageIcon::Information,
                      {}});
        db.CloseAnalysisDb();
        progress.Close();
        return 0;
    }
    // The accessor is handed on closed; EcgBlock, for one, opens and closes it itself.
    db.CloseAnalysisDb();

    // Message boxes of the passes go through the progress (GUI thread).
    struct ProgressMessages : CIStudyMessageSink {
        explicit ProgressMessages(CIAutoAnalysisProgress& p) : progress(p) {}
        StudyMessageAnswer Ask(const StudyMessage& message) override { return progress.Ask(message); }
        CIAutoAnalysisProgress& progress;
    } messages(progress);
    // Points to a local object, valid until this function returns; the context copy that holds the
    // pointer ends then as well.
    passContext.messages = &messages;

    const double pretime = clock.Seconds();
    QEL_LOG_INFO("Pretime: %.2f Second", pretime);
    // Grows by the time of each block down to the ECG one: 2 s of preparation, 5 s of bad data and
    // 30 s of staging make 37 s. A new block must restart the clock first, or the time before it
    // is counted twice.
    double total = pretime;
    // A pass that failed has told the user; the tools learn it from `results`.
    const auto ran = [&results](AutoPass pass, PassOutcome outcome) { results.Note(pass, outcome); };
    if (job.bBadData != 0) {
        clock.Restart();
        progress.ShowText("ANALYSIS_BE_ANALYSING_BAD_DATA");
        ran(AutoPass::BadData, BadDataAutoAnalysis(range, recording, db, passContext));
        total += clock.Seconds();
        QEL_LOG_INFO("BadDataTime:%.2f Second", clock.Seconds());
    }
    // Must stay ahead of the K-complex and arousal passes, which the check above lets through
    // without stored stages on the strength of this one.
    if (job.bSleepStage != 0) {
        clock.Restart();
        progress.ShowText("ANALYSIS_BE_ANALYSING_SLEEPSTAGE");
        ran(AutoPass::SleepStage, SleepStageAutoAnalysis(range, recording, db, passContext));
        total += clock.Seconds();
        QEL_LOG_INFO("SleepStage: %.2f Second", clock.Seconds());
    }
    // The two share one clock, so the JudgeK line in the log holds the time of both when both are
    // chosen.
    if (job.bJudgeK != 0 || job.bJudgeSpindle != 0) {
        clock.Restart();
        if (job.bJudgeK != 0) {
            progress.ShowText("ANALYSIS_BE_ANALYSING_JUDGE_K");
            ran(AutoPass::JudgeK, JudgeKAutoAnalysis(range, recording, db, passContext, results));
        }
        if (job.bJudgeSpindle != 0) {
            progress.ShowText("ANALYSIS_BE_ANALYSING_JUDGE_SPINDLE");
            ran(AutoPass::Spindle, JudgeSpindleAutoAnalysis(range, recording, db, passContext, results));
        }
        total += clock.Seconds();
        QEL_LOG_INFO("JudgeK: %.2f Second", clock.Seconds());
    }
    if (job.bArousal != 0) {
        clock.Restart();
        progress.ShowText("ANALYSIS_BE_ANALYSING_AROUSAL");
        ran(AutoPass::Arousal, ArousalAutoAnalysis(range, recording, db, passContext, results));
        total += clock.Seconds();
        QEL_LOG_INFO("Arousal: %.2f Second", clock.Seconds());
    }
    if (job.bEyeMove != 0) {
        clock.Restart();
        progress.ShowText("ANALYSIS_BE_ANALYSING_EYEMOVE");
        ran(AutoPass::EyeMove, EyeMoveAutoAnalysis(range, recording, db, passContext));
        total += clock.Seconds();
        QEL_LOG_INFO("EyeMovement: %.2f Second", clock.Seconds());
    }
    if (job.bSnore != 0) {
        clock.Restart();
        progress.ShowText("ANALYSIS_BE_ANALYSING_SNORE");
        ran(AutoPass::Snore, SnoreEventAutoAnalysis(range, recording, db, passContext, results));
        total += clock.Seconds();
        QEL_LOG_INFO("Snore: %.2f Second", clock.Seconds());
    }
    if (job.bRespiration != 0) {
        clock.Restart();
        progress.ShowText("ANALYSIS_BE_ANALYSING_RESPIRAITON");
        ran(AutoPass::Respiration, RespirationEventAutoAnalysis(range, recording, db, passContext));
        total += clock.Seconds();
        QEL_LOG_INFO("RespirationEvents: %.2f Second", clock.Seconds());
    }
    if (job.bLeg != 0) {
        clock.Restart();
        // One leg channel is enough. With neither, the user only sees a text and no outcome is
        // noted, so the pass does not count as failed.
        if (recording.HasChannel(kFirstLegChannel) == 1 || recording.HasChannel(kSecondLegChannel) == 1) {
            progress.ShowText("ANALYSIS_BE_ANALYSING_LEG_MOVEMENTS");
            ran(AutoPass::Leg, PLMEventAutoAnalysis(range, recording, db, passContext));
        } else {
            progress.ShowText("ANALYSIS_NO_LEG_DATA_CAN_NOT_ANALYSE_LEG_EVENTS");
        }
        total += clock.Seconds();
        QEL_LOG_INFO("PLMS:%.2f Second", clock.Seconds());
    }
    if (job.bEcg != 0 || job.bHrv != 0 || job.bPtt != 0 || job.bSt != 0) {
        clock.Restart();
        EcgBlock(recording, db, passContext, progress, job, range, results);
        total += clock.Seconds();
    }
    // Logged before the SpO2 pass, whose time is therefore not in the total but in a line of its
    // own.
    QEL_LOG_INFO("SelectedModules: %.2f Second", total);
    clock.Restart();
    if (job.bSpO2 != 0) {
        progress.ShowText("ANALYSIS_BE_ANALYSING_SPO2");
        ran(AutoPass::SpO2, SpO2EventAutoAnalysis(range, recording, db, passContext));
    }
    if (!results.failed.empty())
        QEL_LOG_ERROR("Automatic analysis: failed passes: %s", results.FailedNames(", ").c_str());
    QEL_LOG_INFO("Spo2: %.2f Second", clock.Seconds());
    // The dialog may end from here on while the recording is still being closed; the join in
    // OnStartAutoAnalysis covers that gap.
    progress.Close();
    recording.Close();
    return 1;
}

// Null is the normal answer for a channel that is not shown: code -1, no curve map or container,
// or a code the map lacks. Callers must test for it.
CKXCurve* CAutoAnalysisRunner::CurveOf(int channelCode) const {
    if (m_waveCurve == nullptr || m_view.view.container == nullptr || channelCode < 0)
        return nullptr;
    const auto it = m_waveCurve->find(channelCode);
    return it == m_waveCurve->end() ? nullptr : m_view.view.container->GetCurveByID(it->second);
}

// Without a pane sink this does nothing, so the refresh needs no test of its own.
void CAutoAnalysisRunner::Notify(View::NoticeTarget target, Win32::UINT message, long long wParam,
                                 long long lParam) {
    if (m_view.notices != nullptr)
        m_view.notices->Notify({target, message, wParam, lParam, {}});
}

// The group is emptied before the stored events are drawn, so that repeated refreshes do not pile
// up marks.
void CAutoAnalysisRunner::ReloadKind(CKXCurve* curve, int channelCode, int type, unsigned defaultEvent) {
    if (curve == nullptr)
        return;
    curve->RemoveEventByGroup(CKXCurve::EventGroup0);
    // 0 leaves the curve's adding of events as it was; respiration and SpO2 pass it. Otherwise the
    // type is in the high byte and the sub-type in the low one: 0x802 is type 8, sub-type 2.
    if (defaultEvent != 0) {
        curve->EnableAddEvent(1);
        curve->SetDefaultEvent(CKXCurve::EventGroup0, defaultEvent);
    }
    View::CEventDisplay(m_view, m_state.respirationWave).LoadCurveEventsOfType(curve, channelCode, type);
}

void CAutoAnalysisRunner::RefreshBadData() {
    Curve::CKXContainer* container = m_view.view.container;
    if (container == nullptr)
        return;
    std::vector<EventsLogRow> rows;
    CStudyDatabase& db = m_context.m_db;
    if (db.OpenAnalysisDb(m_context.m_strPatientFolder / m_context.m_strAnalysisName) == 1)
        db.SelectEventsLog("SELECT * FROM EventsLogTable WHERE EventsLog_EventTypeNum = 1", {}, rows);
    db.CloseAnalysisDb();
    int count = 0;
    CKXCurve* const* curves = container->GetAllCurves(count);
    // Every curve is cleared, not only those with rows: a channel that has lost its last bad-data
    // event has no row left to lead to its old marks.
    for (int i = 0; i < count; ++i)
        curves[i]->RemoveEventByGroup(CKXCurve::EventGroup1);
    for (const EventsLogRow& row : rows) {
        CKXCurve* curve = CurveOf(std::atoi(row.EventsLog_WaveNumber.c_str()));
        if (curve == nullptr)
            continue;
        const int start = std::atoi(row.StartTime.c_str());
        // Type 1 in the high byte, sub-type in the low one: sub-type 1 gives 0x101, and the mask
        // keeps a larger number out of the type. The row holds a duration, the curve wants an end:
        // start 5000 with duration 2000 is drawn from 5000 to 7000.
        curve->AddEvent(
            CKXCurve::EventGroup1, 0x100 | (std::atoi(row.EventsLog_EventSubtypeNum.c_str()) & 0xFF),
            static_cast<unsigned>(std::atoi(row.ID.c_str())), start, start + std::atoi(row.Duration.c_str()));
    }
    container->InvalRect();
}

void CAutoAnalysisRunner::RefreshSleepStages() {
    CStudyDatabase& db = m_context.m_db;
    // The stages are read over the connection opened here, whatever context the view names.
    View::ViewSources sources = m_view.view;
    // `sources` is a copy, so the view keeps the context it had.
    sources.context = &m_context;
    if (db.OpenAnalysisDb(m_context.m_strPatientFolder / m_context.m_strAnalysisName) == 1)
        View::CStageTables(sources, m_view.messages).LoadSleepStages();
    db.CloseAnalysisDb();
    Notify(View::NoticeTarget::NavigatorPane, UWM_STAGES_CHANGED);
    Notify(View::NoticeTarget::TrendPane, UWM_TREND_STAGES_CHANGED);
}

// -1 means that no channel was analysed; the marks and the shown channel then stay as they are.
void CAutoAnalysisRunner::RefreshArousals(int analysed) {
    if (analysed == -1)
        return;
    // Every arousal mark goes, not only those of the sub-types still stored:
    // a mark of a deleted row would stay on the curve and hide a new row
    // that reuses its ID.
    const auto removeArousals = [](CKXCurve* curve) {
        // Covers 0x300 to 0x3FF, all the codes of type 3. Removal goes by type and not by group,
        // so other marks in group 0 of the curve stay.
        for (int subtype = 0; subtype <= 0xFF; ++subtype)
            curve->RemoveEventByType(CKXCurve::EventGroup0, 0x300 | subtype);
    };
    // The old curve is cleared and barred from new events before the new one is set up. When both
    // are the same channel, the reverse order would wipe the fresh marks and leave adding off.
    if (CKXCurve* shown = CurveOf(m_state.shownArousalWave)) {
        removeArousals(shown);
        shown->EnableAddEvent(0);
    }
    if (CKXCurve* curve = CurveOf(analysed)) {
        removeArousals(curve);
        curve->EnableAddEvent(1);
        curve->SetDefaultEvent(CKXCurve::EventGroup0, 0x301);
        View::CEventDisplay(m_view, m_state.respirationWave).LoadCurveEventsOfType(curve, analysed, 3);
    }
    m_state.shownArousalWave = analysed;
    Notify(View::NoticeTarget::TrendPane, UWM_TREND_UPDATE_AROUSAL);
}

// Type 11 can have two analysed channels, and the database is asked which ones they are, as
// PassResults is not passed in here.
void CAutoAnalysisRunner::RefreshEyeMovements() {
    DAL::CEventWaveSelectDao select(m_context.m_strAnalysisDbPath);
    int waves[2] = {-1, -1};
    int count = 0;
    if (select.GetCurrentAnalysedWaveByEvent(11, waves, 2, count) != 1)
        return;
    // The second bound keeps the index inside `waves` whatever count comes back.
    for (int i = 0; i < count && i < 2; ++i)
        if (CKXCurve* curve = CurveOf(waves[i]))
            curve->RemoveEventByGroup(CKXCurve::EventGroup0);
    DAL::CEventsLogDao events(m_context.m_strAnalysisDbPath);
    std::vector<Entity::EventsLog> rows;
    if (events.GetAllEventLog(rows, 11, -1) != 1)
        return;
    for (const Entity::EventsLog& row : rows) {
        // Rows of other channels are passed over, because only the listed curves were cleared
        // above. Testing the count keeps the -1 of an unfilled place from matching a row.
        const bool listed =
            (count > 0 && row.WaveNumber == waves[0]) || (count > 1 && row.WaveNumber == waves[1]);
        CKXCurve* curve = listed ? CurveOf(row.WaveNumber) : nullptr;
        // 0xB00 is type 11 in the high byte: sub-type 3 becomes 0xB03.
        if (curve != nullptr)
            curve->AddEvent(CKXCurve::EventGroup0, 0xB00 + (row.EventSubtypeNum & 0xFF),
                            static_cast<unsigned>(row.ID), row.StartTime, row.StartTime + row.Duration);
    }
}

// Sub-type 1 is the K-complex, 2 the spindle. Both lie in group 2, so only the code 0xA01 or 0xA02
// is removed; clearing the group would take the other kind's marks too. `shown` refers to the
// view's own member for the kind and is moved at the end.
void CAutoAnalysisRunner::RefreshCharacteristicWaves(int subtype, int& shown, int analysed) {
    if (analysed == -1)
        return;
    if (CKXCurve* curve = CurveOf(shown))
        curve->RemoveEventByType(CKXCurve::EventGroup2, 0xA00 | subtype);
    // Marks the analysed curve still holds would keep IDs the rerun reuses.
    if (CKXCurve* curve = CurveOf(analysed)) {
        curve->RemoveEventByType(CKXCurve::EventGroup2, 0xA00 | subtype);
        View::CEventDisplay(m_view, m_state.respirationWave).AddCharacteristicWaveEvents(subtype, curve);
    }
    shown = analysed;
}

void CAutoAnalysisRunner::RefreshSnore(int analysed) {
    // A snore pass that did not finish changed nothing stored: nothing to redraw.
    if (analysed == -1)
        return;
    // Comes before the new curve is set up, since the channel may be the same one: ReloadKind then
    // turns adding on again.
    if (CKXCurve* shown = CurveOf(m_state.shownSnoreWave)) {
        shown->RemoveEventByGroup(CKXCurve::EventGroup0);
        shown->EnableAddEvent(0);
    }
    if (CKXCurve* curve = CurveOf(analysed)) {
        ReloadKind(curve, analysed, 6, 0x601);
        // Moves only when the analysed channel has a curve.
        m_state.shownSnoreWave = analysed;
        Notify(View::NoticeTarget::TrendPane, UWM_TREND_UPDATE_SNORE);
    }
}

void CAutoAnalysisRunner::RefreshEcgCurves(int analysed) {
    if (analysed == -1)
        return;
    if (CKXCurve* shown = CurveOf(m_state.shownEcgWave)) {
        // The R-wave tags are kept apart from the events, so clearing group 0 does not remove
        // them. Only a heart curve has them, hence the cast.
        if (auto* heart = dynamic_cast<Curve::CKXCurveHeart*>(shown))
            heart->RemoveAllTag();
        shown->RemoveEventByGroup(CKXCurve::EventGroup0);
        shown->EnableAddEvent(0);
    }
    if (CKXCurve* curve = CurveOf(analysed)) {
        ReloadKind(curve, analysed, 7, 0x701);
        // Comes after the old tags were removed above, so a rerun on the same channel does not
        // start from leftover tags.
        View::CCurveBuilders(m_view.view, m_view.messages).AddRWaveTags(curve);
        m_state.shownEcgWave = analysed;
    }
}

// Call it on the GUI thread once the worker has ended. It goes by the chosen passes and reads the
// stored events again, so a failed pass that kept its earlier events gets those redrawn.
void CAutoAnalysisRunner::Refresh(const AutoAnalysisJob& job, const PassResults& results) {
    Notify(View::NoticeTarget::EventPane, UWM_RELOAD_EVENT_LISTS);
    if (job.bBadData != 0)
        RefreshBadData();
    if (job.bSleepStage != 0)
        RefreshSleepStages();
    if (job.bArousal != 0)
        RefreshArousals(results.analysedArousalWave);
    if (job.bEyeMove != 0)
        RefreshEyeMovements();
    if (job.bJudgeK != 0)
        RefreshCharacteristicWaves(1, m_state.shownKComplexWave, results.analysedKComplexWave);
    if (job.bJudgeSpindle != 0)
        RefreshCharacteristicWaves(2, m_state.shownSpindleWave, results.analysedSpindleWave);
    if (job.bSnore != 0)
        RefreshSnore(results.analysedSnoreWave);
    if (job.bRespiration != 0) {
        // Uses the view's respiration channel, as the pass reports none in `results`.
        ReloadKind(CurveOf(m_state.respirationWave), m_state.respirationWave, 5, 0);
        Notify(View::NoticeTarget::TrendPane, UWM_TREND_UPDATE_RESPIRATION);
    }
    if (job.bSpO2 != 0) {
        if (CKXCurve* spo2 = CurveOf(21)) {
            ReloadKind(spo2, 21, 4, 0);
            Notify(View::NoticeTarget::TrendPane, UWM_TREND_UPDATE_SPO2);
        }
    }
    if (job.bLeg != 0) {
        CKXCurve* first = CurveOf(3342);
        CKXCurve* second = CurveOf(3856);
        ReloadKind(first, 3342, 8, 0x801);
        ReloadKind(second, 3856, 8, 0x802);
        // The pane learns which legs are shown: 1 and 2 for both, -1 and 2 when only the second
        // has a curve. With neither it is not told.
        if (first != nullptr || second != nullptr)
            Notify(View::NoticeTarget::TrendPane, UWM_TREND_UPDATE_LEG, first != nullptr ? 1 : -1,
                   second != nullptr ? 2 : -1);
    }
    // ECG, HRV and PTT share one curve, which is redrawn once. With ECG and HRV chosen and channel
    // 4370 analysed, the ECG step redraws it and the HRV step only tells its pane; with HRV alone,
    // that step does the redrawing.
    bool ecgRefreshed = false;
    if (job.bEcg != 0 && results.analysedEcgWave != -1) {
        RefreshEcgCurves(results.analysedEcgWave);
        ecgRefreshed = true;
        Notify(View::NoticeTarget::TrendPane, UWM_TREND_UPDATE_ECG);
    }
    if (job.bHrv != 0) {
        if (!ecgRefreshed)
            RefreshEcgCurves(results.analysedEcgWave);
        ecgRefreshed = true;
        Notify(View::NoticeTarget::HrvPane, UWM_HRV_UPDATED);
    }
    if (job.bPtt != 0) {
        if (!ecgRefreshed)
            RefreshEcgCurves(results.analysedEcgWave);
        ecgRefreshed = true;
        Notify(View::NoticeTarget::TrendPane, UWM_UPDATE_TREND_WND_PTT);
    }
    if (job.bSt != 0)
        Notify(View::NoticeTarget::TrendPane, UWM_UPDATE_TREND_WND_ST_WAVES);
    m_context.m_nRWaveAnalysed = job.bEcg != 0 || job.bHrv != 0 || job.bPtt != 0 || job.bSt != 0 ? 1 : 0;
}

int CAutoAnalysisRunner::OnStartAutoAnalysis(const AutoAnalysisJob& job, QWidget* parent,
                                             UI::CQtMessageLoop& loop, const DetectorApis& detectors) {
    // Taken before the thread exists, while this thread alone uses the context.
    PassContext passContext = Snapshot(m_context, detectors);
    CAutoAnalysisTipsDlg dialog(m_view.messages, parent);
    // Needed before the worker starts, because its reports are sent to this handle.
    const Win32::HWND handle = dialog.AttachProgressHandle(loop);
    if (handle == nullptr) {
        QEL_LOG_ERROR("The progress window of the analysis has no message handle; nothing analysed");
        return 0;
    }
    CDialogProgress progress(handle);
    // Filled by the worker through a reference, like the other locals the lambda captures, so this
    // function must not return before the join.
    PassResults results;
    std::thread worker;
    try {
        worker = std::thread([&] {
            // Two layers: an exception that left the thread's function would end the whole
            // program, so it is caught inside the thread, while the outer catch handles only a
            // thread that could not be started.
            try {
                AutoAnalysisThreadFunc(job, passContext, progress, results);
            } catch (const std::exception& error) {
                // The dialog must still end: only the worker closes it.
                QEL_LOG_ERROR("The automatic analysis stopped: %s", error.what());
                progress.Close();
            }
        });
    } catch (const std::system_error& error) {
        QEL_LOG_ERROR("The analysis thread cannot be started: %s", error.what());
        if (m_view.messages != nullptr)
            m_view.messages->Ask({"ANALYSIS_CHILD_THREAD_START_FAILED",
                                  "PublicText_Error",
                                  StudyMessageButtons::Ok,
                                  StudyMessageIcon::Error,
                                  {}});
        return 0;
    }
    // Blocks until the progress is closed, and meanwhile handles the messages the worker waits on;
    // joining first would leave both threads waiting for each other.
    dialog.exec();
    // Must come before the refresh: it makes sure that the recording is closed and that `results`
    // is complete and visible to this thread.
    worker.join();
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    Refresh(job, results);
    QApplication::restoreOverrideCursor();
    return 1;
}

} // namespace QEL::VY7::Analysis::Auto

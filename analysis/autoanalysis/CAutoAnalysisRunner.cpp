#include "analysis/autoanalysis/CAutoAnalysisRunner.h"

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/AutoPasses.h"
#include "analysis/autoanalysis/CAutoAnalysisTipsDlg.h"
#include "analysis/autoanalysis/EegEventPasses.h"
#include "analysis/autoanalysis/EyeMovePass.h"
#include "analysis/autoanalysis/StagingPass.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/CStudyDatabase.h"
#include "analysis/view/CEventDisplay.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/win32/WindowFunctions.h"

#include <QApplication>
#include <QCursor>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

namespace QEL::VY7::Analysis::Auto {

using Curve::CKXCurve;

namespace {

constexpr int kReadCacheSeconds = 3602;
constexpr int kEcgChannels[] = {4882, 4370, 5650};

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
              CIAutoAnalysisProgress& progress) {
    bool recorded = false;
    for (int code : kEcgChannels)
        recorded = recorded || recording.HasChannel(static_cast<std::uint32_t>(code)) == 1;
    if (!recorded) {
        progress.ShowText("ANALYSIS_NO_ECG_DATA");
        return;
    }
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
    QEL_LOG_WARN("The ECG passes are not part of this analysis yet; the ECG block is skipped");
}

} // namespace

PassContext CAutoAnalysisRunner::Snapshot(AnalysisContext& context, const DetectorApis& detectors) {
    PassContext pass;
    pass.analysisFolder = context.m_strPatientFolder / context.m_strAnalysisName;
    pass.rawDataPath = context.m_strRawDataPath;
    pass.deviceType = context.m_nDeviceType;
    pass.notchFrequency = std::atoi(context.m_strNotchFrequency.c_str());
    pass.detectors = detectors;
    CStudyDatabase db;
    if (db.OpenAnalysisDb(pass.analysisFolder) == 1)
        db.SelectChannelInfo("SELECT * FROM ChannelInfoTable ORDER BY WaveIndex ASC", {}, pass.channels);
    db.CloseAnalysisDb();
    return pass;
}

int CAutoAnalysisRunner::RunWorker(const AutoAnalysisJob& job, PassContext passContext,
                                   CIAutoAnalysisProgress& progress, PassResults& results) {
    Stopwatch clock;
    Buffer::CKXBuffer recording(kReadCacheSeconds, 1, 0);
    if (recording.Open(passContext.rawDataPath, Buffer::CKXBuffer::kModeRead, nullptr, 0) != 1) {
        QEL_LOG_ERROR("Automatic analysis: the recording cannot be opened: %s",
                      recording.GetErrorText().c_str());
        progress.Close();
        return 0;
    }
    CStudyDatabase db;
    if (db.OpenAnalysisDb(passContext.analysisFolder) != 1) {
        QEL_LOG_ERROR("Automatic analysis: the analysis database cannot be opened");
        progress.Close();
        return 0;
    }
    const AnalysedRange range = ReadAnalysedRange(recording, db);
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
    db.CloseAnalysisDb();

    // Message boxes of the passes go through the progress (GUI thread).
    struct ProgressMessages : CIStudyMessageSink {
        explicit ProgressMessages(CIAutoAnalysisProgress& p) : progress(p) {}
        StudyMessageAnswer Ask(const StudyMessage& message) override { return progress.Ask(message); }
        CIAutoAnalysisProgress& progress;
    } messages(progress);
    passContext.messages = &messages;

    const double pretime = clock.Seconds();
    QEL_LOG_INFO("Pretime: %.2f Second", pretime);
    double total = pretime;
    if (job.bBadData != 0) {
        clock.Restart();
        progress.ShowText("ANALYSIS_BE_ANALYSING_BAD_DATA");
        BadDataAutoAnalysis(range, recording, db, passContext);
        total += clock.Seconds();
        QEL_LOG_INFO("BadDataTime:%.2f Second", clock.Seconds());
    }
    if (job.bSleepStage != 0) {
        clock.Restart();
        progress.ShowText("ANALYSIS_BE_ANALYSING_SLEEPSTAGE");
        SleepStageAutoAnalysis(range, recording, db, passContext);
        total += clock.Seconds();
        QEL_LOG_INFO("SleepStage: %.2f Second", clock.Seconds());
    }
    if (job.bJudgeK != 0 || job.bJudgeSpindle != 0) {
        clock.Restart();
        if (job.bJudgeK != 0) {
            progress.ShowText("ANALYSIS_BE_ANALYSING_JUDGE_K");
            JudgeKAutoAnalysis(range, recording, db, passContext, results);
        }
        if (job.bJudgeSpindle != 0) {
            progress.ShowText("ANALYSIS_BE_ANALYSING_JUDGE_SPINDLE");
            JudgeSpindleAutoAnalysis(range, recording, db, passContext, results);
        }
        total += clock.Seconds();
        QEL_LOG_INFO("JudgeK: %.2f Second", clock.Seconds());
    }
    if (job.bArousal != 0) {
        clock.Restart();
        progress.ShowText("ANALYSIS_BE_ANALYSING_AROUSAL");
        ArousalAutoAnalysis(range, recording, db, passContext, results);
        total += clock.Seconds();
        QEL_LOG_INFO("Arousal: %.2f Second", clock.Seconds());
    }
    if (job.bEyeMove != 0) {
        clock.Restart();
        progress.ShowText("ANALYSIS_BE_ANALYSING_EYEMOVE");
        EyeMoveAutoAnalysis(range, recording, db, passContext);
        total += clock.Seconds();
        QEL_LOG_INFO("EyeMovement: %.2f Second", clock.Seconds());
    }
    if (job.bSnore != 0) {
        clock.Restart();
        progress.ShowText("ANALYSIS_BE_ANALYSING_SNORE");
        SnoreEventAutoAnalysis(range, recording, db, passContext, results);
        total += clock.Seconds();
        QEL_LOG_INFO("Snore: %.2f Second", clock.Seconds());
    }
    const bool otherPasses = job.bRespiration != 0 || job.bLeg != 0;
    if (otherPasses)
        QEL_LOG_WARN("Respiration and leg passes are not part of this analysis yet; skipped");
    if (job.bEcg != 0 || job.bHrv != 0 || job.bPtt != 0 || job.bSt != 0) {
        clock.Restart();
        EcgBlock(recording, db, passContext, progress);
        total += clock.Seconds();
    }
    QEL_LOG_INFO("SelectedModules: %.2f Second", total);
    clock.Restart();
    if (job.bSpO2 != 0) {
        progress.ShowText("ANALYSIS_BE_ANALYSING_SPO2");
        SpO2EventAutoAnalysis(range, recording, db, passContext);
    }
    QEL_LOG_INFO("Spo2: %.2f Second", clock.Seconds());
    progress.Close();
    recording.Close();
    return 1;
}

CKXCurve* CAutoAnalysisRunner::CurveOf(int channelCode) const {
    if (m_waveCurve == nullptr || m_view.view.container == nullptr)
        return nullptr;
    const auto it = m_waveCurve->find(channelCode);
    return it == m_waveCurve->end() ? nullptr : m_view.view.container->GetCurveByID(it->second);
}

void CAutoAnalysisRunner::Refresh(const AutoAnalysisJob& job, const PassResults& results) {
    auto notify = [this](View::NoticeTarget target, Win32::UINT message) {
        if (m_view.notices != nullptr)
            m_view.notices->Notify({target, message, 0, 0, {}});
    };
    notify(View::NoticeTarget::EventPane, UWM_RELOAD_EVENT_LISTS);
    Curve::CKXContainer* container = m_view.view.container;
    View::CEventDisplay display(m_view, m_state.respirationWave);

    if (job.bBadData != 0 && container != nullptr) {
        std::vector<EventsLogRow> rows;
        CStudyDatabase& db = m_context.m_db;
        if (db.OpenAnalysisDb(m_context.m_strPatientFolder / m_context.m_strAnalysisName) == 1)
            db.SelectEventsLog("SELECT * FROM EventsLogTable WHERE EventsLog_EventTypeNum = 1", {}, rows);
        db.CloseAnalysisDb();
        int count = 0;
        CKXCurve* const* curves = container->GetAllCurves(count);
        for (int i = 0; i < count; ++i)
            curves[i]->RemoveEventByGroup(CKXCurve::EventGroup1);
        for (const EventsLogRow& row : rows) {
            CKXCurve* curve = CurveOf(std::atoi(row.EventsLog_WaveNumber.c_str()));
            if (curve == nullptr)
                continue;
            const int start = std::atoi(row.StartTime.c_str());
            curve->AddEvent(CKXCurve::EventGroup1,
                            0x100 | (std::atoi(row.EventsLog_EventSubtypeNum.c_str()) & 0xFF),
                            static_cast<unsigned>(std::atoi(row.ID.c_str())), start,
                            start + std::atoi(row.Duration.c_str()));
        }
        container->InvalRect();
    }
    if (job.bSnore != 0 && results.analysedSnoreWave != -1) {
        if (CKXCurve* shown = m_state.shownSnoreWave != -1 ? CurveOf(m_state.shownSnoreWave) : nullptr) {
            shown->RemoveEventByGroup(CKXCurve::EventGroup0);
            shown->EnableAddEvent(0);
        }
        if (CKXCurve* analysed = CurveOf(results.analysedSnoreWave)) {
            analysed->EnableAddEvent(1);
            analysed->SetDefaultEvent(CKXCurve::EventGroup0, 0x601);
            analysed->RemoveEventByGroup(CKXCurve::EventGroup0);
            display.LoadCurveEventsOfType(analysed, results.analysedSnoreWave, 6);
            m_state.shownSnoreWave = results.analysedSnoreWave;
            notify(View::NoticeTarget::TrendPane, UWM_TREND_UPDATE_SNORE);
        }
    }
    if (job.bSpO2 != 0) {
        if (CKXCurve* spo2 = CurveOf(21)) {
            spo2->RemoveEventByGroup(CKXCurve::EventGroup0);
            display.LoadCurveEventsOfType(spo2, 21, 4);
            notify(View::NoticeTarget::TrendPane, UWM_TREND_UPDATE_SPO2);
        }
    }
    m_context.m_nRWaveAnalysed = job.bEcg != 0 || job.bHrv != 0 || job.bPtt != 0 || job.bSt != 0 ? 1 : 0;
}

int CAutoAnalysisRunner::Start(const AutoAnalysisJob& job, QWidget* parent, UI::CQtMessageLoop& loop,
                               const DetectorApis& detectors) {
    PassContext passContext = Snapshot(m_context, detectors);
    CAutoAnalysisTipsDlg dialog(m_view.messages, parent);
    const Win32::HWND handle = dialog.AttachProgressHandle(loop);
    if (handle == nullptr) {
        QEL_LOG_ERROR("The progress window of the analysis has no message handle; nothing analysed");
        return 0;
    }
    CDialogProgress progress(handle);
    PassResults results;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                RunWorker(job, passContext, progress, results);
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
    dialog.exec();
    worker.join();
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    Refresh(job, results);
    QApplication::restoreOverrideCursor();
    return 1;
}

} // namespace QEL::VY7::Analysis::Auto

/*
 * Turns a manually chosen sleep stage into confirmed rows of SleepStageLogTable and carries the
 * result to the screen. The page position becomes a run of 30-second epochs numbered from 1,
 * written in one transaction; only a successful write leads on to drawing, notices and the
 * advance. Database and drawing use the same run, so both cover the same time.
 */
#include "analysis/view/CStageScoring.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "curve/CKXContainer.h"

#include "platform/log/CQelLog.h"

#include <algorithm>

namespace QEL::VY7::Analysis::View {

namespace {
constexpr int kEpochMs = PagePosition::kEpochSeconds * 1000;
} // namespace

int CStageScoring::StageCodeOfCommand(int command) {
    switch (command) {
        case 32866:
            return 2;
        case 32867:
            return 6;
        case 32868:
            return 7;
        case 32869:
            return 8;
        case 32870:
            return 4;
        case 32871:
            return 1;
        case 32872:
            return 4;
        default:
            return -1;
    }
}

// A negative position counts as 0. At p = 45 and S = 60 the page covers seconds 45 to 104, so
// first = 45 / 30 + 1 = 2, last = 104 / 30 + 1 = 4 and count = 3.
ScoredEpochs CStageScoring::EpochsOfPage(int positionSeconds, int screenSeconds) {
    const int p = std::max(positionSeconds, 0);
    const int s = std::max(screenSeconds, 1);
    ScoredEpochs epochs;
    epochs.first = p / PagePosition::kEpochSeconds + 1;
    // A page shorter than an epoch scores the epoch holding its position only,
    // even when the page reaches into the next one.
    if (s < PagePosition::kEpochSeconds)
        return epochs;
    const int last = (p + s - 1) / PagePosition::kEpochSeconds + 1;
    epochs.count = last - epochs.first + 1;
    return epochs;
}

int CStageScoring::StoreStages(const ScoredEpochs& epochs, int stageCode, int markerType) {
    AnalysisContext* context = m_sources.view.context;
    if (context == nullptr || epochs.count <= 0)
        return 0;
    CStudyDatabase& db = context->m_db;
    if (db.OpenAnalysisDb(AnalysisFolderOf(*context)) != 1)
        return 0;
    // ok carries the first failure to the end: a transaction that did not begin skips the loop, a
    // failed row stops it, and both lead to the rollback.
    int ok = db.BeginTransaction();
    for (int i = 0; ok == 1 && i < epochs.count; ++i) {
        const int frame = epochs.first + i;
        // Counting first decides between insert and update, so scoring an epoch again changes its
        // row instead of adding a second one.
        const int rows =
            db.QueryInt("SELECT COUNT(*) FROM SleepStageLogTable WHERE SleepLog_FrameIndex = ?", {frame});
        if (rows < 0)
            ok = 0;
        else if (rows == 0)
            ok = db.ExecuteSql("INSERT INTO SleepStageLogTable (SleepLog_ConfirmedFlag, SleepLog_FrameIndex, "
                               "SleepLog_SleepStage, SleepLog_MarkerType) VALUES (1, ?, ?, ?)",
                               {frame, stageCode, markerType});
        else
            ok = db.ExecuteSql(
                "UPDATE SleepStageLogTable SET SleepLog_ConfirmedFlag = 1, SleepLog_SleepStage = ?, "
                "SleepLog_MarkerType = ? WHERE SleepLog_FrameIndex = ?",
                {stageCode, markerType, frame});
    }
    if (ok == 1)
        ok = db.CommitTransaction();
    else
        db.RollbackTransaction();
    db.CloseAnalysisDb();
    return ok == 1 ? 1 : 0;
}

int CStageScoring::ScoreCurrentPage(int stageCode, int markerType, const PageState& state,
                                    CPageMover& mover) {
    const ScoredEpochs epochs = EpochsOfPage(state.position, state.screenSeconds);
    if (StoreStages(epochs, stageCode, markerType) != 1) {
        QEL_LOG_ERROR("The stage of epochs %d-%d was not stored", epochs.first,
                      epochs.first + epochs.count - 1);
        if (m_sources.messages != nullptr)
            m_sources.messages->Ask({"ANALYSIS_EDIT_NOT_STORED",
                                     "MD_Dlg_MessageBox_Title_Warning",
                                     StudyMessageButtons::Ok,
                                     StudyMessageIcon::Error,
                                     {}});
        return 0;
    }
    // Epochs count from 1 but the axis starts at 0 ms: epochs 3 and 4 are drawn from 2 * 30000 =
    // 60000 to 4 * 30000 = 120000.
    if (m_sources.view.container != nullptr)
        m_sources.view.container->AddOrUpdateStage((epochs.first - 1) * kEpochMs,
                                                   (epochs.first - 1 + epochs.count) * kEpochMs,
                                                   0x200 | (stageCode & 0xFF));
    Send(NoticeTarget::EventPane, UWM_RELOAD_EVENT_LISTS);
    // The advance is one epoch whatever the page length, so on a 60-second page the next scoring
    // overlaps this one. A move refused at the end is no failure here, since the stages are
    // already stored.
    mover.MoveBySeconds(PagePosition::kEpochSeconds);
    Send(NoticeTarget::NavigatorPane, UWM_STAGES_CHANGED);
    Send(NoticeTarget::TrendPane, UWM_TREND_STAGES_CHANGED);
    return 1;
}

void CStageScoring::Send(NoticeTarget target, Win32::UINT message) {
    if (m_sources.notices != nullptr)
        m_sources.notices->Notify({target, message, 0, 0, std::nullopt});
}

} // namespace QEL::VY7::Analysis::View

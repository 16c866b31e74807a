#pragma once
// What the staging, EEG-event and eye-movement passes share inside the
// library: the analysis database held open for one pass, the message box
// of a pass, the stages of the epochs and the channel's stored rate.

#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/autoanalysis/internal/AnalysisDbScope.h"

#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/CStudyDatabase.h"
#include "platform/log/CQelLog.h"

#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

namespace QEL::VY7::Analysis::Auto::EegPass {

// A table with a function missing is no library: the pass leaves its
// results as they were.
template <typename Api>
bool Bound(const Api& api, const char* pass) {
    if (api.CreateObject != nullptr && api.GoAnalyze != nullptr && api.GetResult != nullptr &&
        api.DestroyObject != nullptr)
        return true;
    QEL_LOG_ERROR("%s: the detection library is not bound; nothing analysed", pass);
    return false;
}

template <typename Detector>
using Owner = std::unique_ptr<Detector, void (*)(Detector*)>;

inline void ShowError(const PassContext& context, const char* textKey) {
    QEL_LOG_WARN("Automatic analysis: %s", textKey);
    if (context.messages != nullptr)
        context.messages->Ask(
            {textKey, "PublicText_Error", StudyMessageButtons::Ok, StudyMessageIcon::Error, {}});
}

// The stored rate of a channel: -1 unless it has exactly one row.
inline int StoredRate(const PassContext& context, int channel) {
    const ChannelInfoRow* row = ChannelRow(context, channel);
    return row != nullptr ? row->WaveSampleFrequency : -1;
}

// The stage of every epoch that has a row, read once for all of a pass's
// events (a query per event would cost with the square of the night).
class EpochStages {
public:
    explicit EpochStages(CStudyDatabase& db) {
        std::vector<SleepStageLogRow> rows;
        db.SelectSleepStageLog(StudyDb::Analysis, "SELECT * FROM SleepStageLogTable", {}, rows);
        // Of several rows of one epoch the first stored decides.
        for (const SleepStageLogRow& row : rows)
            m_stages.emplace(std::atoi(row.SleepLog_FrameIndex.c_str()),
                             std::atoi(row.SleepLog_SleepStage.c_str()));
    }
    // The stage of the epoch of a stored time; -1 when it has no row.
    int Stage(int storedStartTime) const {
        const auto it = m_stages.find(FrameIndexOf(storedStartTime));
        return it == m_stages.end() ? -1 : it->second;
    }
    // Events count only in scored sleep: a stage row that is neither W (2)
    // nor unscored (1).
    bool InScoredSleep(int storedStartTime) const {
        const int stage = Stage(storedStartTime);
        return stage != -1 && stage != 1 && stage != 2;
    }

private:
    std::unordered_map<int, int> m_stages;
};

} // namespace QEL::VY7::Analysis::Auto::EegPass

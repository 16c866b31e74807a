#pragma once
// One builder per kind of trend: each adds one curve to the trend area under
// the row's WaveIndex as id and fills it from the recording or the analysis
// database. The reload steps of the pane use the same functions, so a
// reloaded trend lies exactly where the built one lay.

#include "analysis/panes/TrendRules.h"
#include "analysis/panes/analysispanes_export.h"
#include "analysis/shell/StudyDatabaseRows.h"

#include <functional>
#include <vector>

namespace QEL::VY7::Buffer {
class CKXBuffer;
}
namespace QEL::VY7::Curve {
class CKXContainer;
class CKXCurve;
} // namespace QEL::VY7::Curve

namespace QEL::VY7::Analysis {
class CStudyDatabase;
}

namespace QEL::VY7::Analysis::Panes {

// What every builder is given: the recording's device times and the time base.
struct TrendSpan {
    int first = 0; // first device time at or after 2000 ms
    int last = 0;  // last device time
    int chunkSeconds = 3600;
    TrendTimeBase time; // from the first stored second
};

// Walks a 1-per-second channel: each usable second as (device ms, first sample
// of the second), then the closing point of the chunk with closing = true.
// Returns false when the channel has no bytes per second.
ANALYSISPANES_EXPORT bool
ForEachSecond(Buffer::CKXBuffer& buffer, int code, const TrendSpan& span,
              const std::function<void(int deviceMs, int value, bool closing)>& visit);

// The stage levels and the stage list (clear, then each epoch of SleepStageLogTable).
ANALYSISPANES_EXPORT void SetStageLevels(Curve::CKXContainer& area, CStudyDatabase& db, int adultMarker,
                                         std::vector<SleepStageTypeRow>& levels);
ANALYSISPANES_EXPORT void LoadStages(Curve::CKXContainer& area, CStudyDatabase& db,
                                     const TrendTimeBase& time);
ANALYSISPANES_EXPORT Curve::CKXCurve* AddStageTrend(Curve::CKXContainer& area, const TrendInfoRow& row,
                                                    CStudyDatabase& db, int adultMarker,
                                                    const TrendTimeBase& time,
                                                    std::vector<SleepStageTypeRow>& levels);

ANALYSISPANES_EXPORT Curve::CKXCurve* AddPositionTrend(Curve::CKXContainer& area, const TrendInfoRow& row,
                                                       Buffer::CKXBuffer& buffer, const TrendSpan& span);
ANALYSISPANES_EXPORT Curve::CKXCurve* AddSpo2Trend(Curve::CKXContainer& area, const TrendInfoRow& row,
                                                   Buffer::CKXBuffer& buffer, const TrendSpan& span);
// The ventilator's trends from its own recording `vtlt`, each second where
// the computer's clock puts it on the recording's (`main`) time line.
ANALYSISPANES_EXPORT Curve::CKXCurve* AddVtltPressureTrend(Curve::CKXContainer& area, const TrendInfoRow& row,
                                                           Buffer::CKXBuffer& main, Buffer::CKXBuffer& vtlt,
                                                           const TrendSpan& span);
ANALYSISPANES_EXPORT Curve::CKXCurve* AddVtltLeakTrend(Curve::CKXContainer& area, const TrendInfoRow& row,
                                                       Buffer::CKXBuffer& main, Buffer::CKXBuffer& vtlt,
                                                       const TrendSpan& span);

// The event-count bars; rows whose type or sub-type is not a whole number,
// or whose type is below 1 (the "-" of a named kind without its channel, or
// the 0 it is stored as), are skipped with a log line and give no curve.
ANALYSISPANES_EXPORT Curve::CKXCurve* AddEventCountTrend(Curve::CKXContainer& area, const TrendInfoRow& row,
                                                         CStudyDatabase& db, const TrendTimeBase& time,
                                                         std::vector<EpochEventCount>& counts);
// Refills an existing count curve (no curve: the query still runs, nothing drawn).
ANALYSISPANES_EXPORT void ReloadEventCounts(Curve::CKXContainer& area, int trendId, int type, int subtype,
                                            CStudyDatabase& db, const TrendTimeBase& time,
                                            std::vector<EpochEventCount>& counts);

// PTT, blood pressure, ST ratio, ST value: ids 14-17.
ANALYSISPANES_EXPORT Curve::CKXCurve* AddValueTrend(Curve::CKXContainer& area, TrendKind kind,
                                                    CStudyDatabase& db, int lastDeviceMs);
ANALYSISPANES_EXPORT void FillValueTrend(Curve::CKXCurve& curve, TrendKind kind, CStudyDatabase& db,
                                         int lastDeviceMs);

} // namespace QEL::VY7::Analysis::Panes

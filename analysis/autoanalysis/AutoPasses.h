#pragma once
// The bad-data, snore and SpO2 passes of the automatic analysis. Each runs
// on the worker thread over the analysed range with the worker's recording
// and accessor, opens the analysis database on that accessor and closes it
// on every way out. A pass that cannot read its channel, whose detector
// fails or whose write fails leaves the kind's earlier events as they were
// and says so (Failed).

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/autoanalysis/autoanalysis_export.h"

namespace QEL::VY7::Analysis::Auto {

// Bad-data events (type 1, sub-type 1) of every recorded channel with a
// bad-data rule, found in recorded time only (filler is no flat signal); a
// channel that fails keeps its earlier events, the others go on.
AUTOANALYSIS_EXPORT PassOutcome BadDataAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                                    CStudyDatabase& db, const PassContext& context);
// Snore events (type 6, sub-type 1) on the selected snore channel; on
// success its code goes to `results.analysedSnoreWave` and it becomes the
// type's analysed channel.
AUTOANALYSIS_EXPORT PassOutcome SnoreEventAutoAnalysis(const AnalysedRange& range,
                                                       Buffer::CKXBuffer& recording, CStudyDatabase& db,
                                                       const PassContext& context, PassResults& results);
// Desaturations (type 4, sub-type 1) of channel 21 with "initial|lowest|last".
AUTOANALYSIS_EXPORT PassOutcome SpO2EventAutoAnalysis(const AnalysedRange& range,
                                                      Buffer::CKXBuffer& recording, CStudyDatabase& db,
                                                      const PassContext& context);

// Makes W the analysed channel of type T, every other channel of T not.
AUTOANALYSIS_EXPORT int SetAnalysedChannel(CStudyDatabase& db, int type, int channel);

} // namespace QEL::VY7::Analysis::Auto

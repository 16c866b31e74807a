#pragma once
// The K-complex, spindle and arousal passes of the automatic analysis: one
// EEG channel each, filtered as the review shows it and fed in 30-s pieces;
// events are kept only in epochs scored as sleep (a stage row, not W and
// not unscored) and placed on the review axis where they lie on the curve.
// Each detects first and then replaces its kind's unconfirmed events of the
// whole recording in one transaction; a channel the recording lacks (NotRun),
// an unreadable block or a failing detector (Failed, told) leave them as
// they were.

#include "analysis/autoanalysis/AnalysedRange.h"
#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/autoanalysis/autoanalysis_export.h"

namespace QEL::VY7::Analysis::Auto {

// K-complexes (type 10, sub-type 1) on the K-complex channel of
// CharacteristicWaveToWaveNumber; on success `results.analysedKComplexWave`.
AUTOANALYSIS_EXPORT PassOutcome JudgeKAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                                   CStudyDatabase& db, const PassContext& context,
                                                   PassResults& results);
// Spindles (type 10, sub-type 2); on success `results.analysedSpindleWave`.
AUTOANALYSIS_EXPORT PassOutcome JudgeSpindleAutoAnalysis(const AnalysedRange& range,
                                                         Buffer::CKXBuffer& recording, CStudyDatabase& db,
                                                         const PassContext& context, PassResults& results);
// Arousals (type 3, sub-type 1) on the selected arousal channel, which then
// becomes the type's only analysed channel; `results.analysedArousalWave`.
AUTOANALYSIS_EXPORT PassOutcome ArousalAutoAnalysis(const AnalysedRange& range, Buffer::CKXBuffer& recording,
                                                    CStudyDatabase& db, const PassContext& context,
                                                    PassResults& results);

} // namespace QEL::VY7::Analysis::Auto

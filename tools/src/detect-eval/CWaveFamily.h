#pragma once
// detect-eval spindle, kcomplex and arousal: the library fed as its pass
// feeds it (the channel through its filter chain, one-hour blocks with
// read-ahead, 30-s pieces, the rest of a block shorter than 30 s not fed,
// the pass's FIR coefficients), its events put on the device axis as the
// pass writes them (StartTime = start + offset - 2000 ms; start + (s - 2) x
// 1000 for arousals), kept only in epochs the truth does not score W
// (arousals also only after 10 s of sleep and, in REM, with a rise of the
// chin EMG fed beside the EEG, as the pass keeps them), and matched with the
// planted events (spindles between where their trains cross half their
// peak). Rows spindle, kcomplex, arousal; for spindles also the line
// "spindle bounds: mean onset error O ms, mean end error E ms". A recording
// too short for one 30-s piece is refused, not reported as "0 found".

#include "tools/src/detect-eval/CReportTable.h"
#include "tools/src/detect-eval/EvalContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::Tools::DetectEval {

enum class WaveKind { Spindle, KComplex, Arousal };

class CWaveFamily {
public:
    // `eeg` 0: the pass's channel (C4-M1; for arousals the selected arousal channel).
    static int Run(WaveKind kind, EvalContext& context, const std::vector<int>& hypnogram, std::uint32_t eeg,
                   FamilyReport& report, std::string& error);
    // The events found, in device ms (start, end), before the stage filter,
    // and for arousals whether the chin EMG (3083, else 5912) rose with each
    // (ArousalEvent::chinRise; empty for other kinds).
    static int Detect(WaveKind kind, CNightSource& source, const CAnalysisTables& tables, std::uint32_t eeg,
                      int notchHz, std::vector<Interval>& found, std::vector<int>& chinRise,
                      std::string& error);
};

} // namespace QEL::Tools::DetectEval

#pragma once
// What every detector family of detect-eval is run with: the night, its
// truth, the model's analysis tables and the options of the command line.

#include "tools/src/detect-eval/CAnalysisTables.h"
#include "tools/src/detect-eval/CNightSource.h"
#include "tools/src/detect-eval/CTruthSet.h"

#include <cstdint>
#include <map>
#include <optional>

namespace QEL::Tools::DetectEval {

struct EvalOptions {
    // Rule values; unset: the default rows.
    std::optional<int> odPercent;
    std::optional<int> apnDrop;
    std::optional<int> hypDrop;
    std::optional<int> minSeconds;
    std::optional<int> maxSeconds;
    std::optional<int> sensibility;
    // The user answered Yes to going on without SpO2.
    bool noSpo2 = false;
    // Bad-data limits by channel code: upper, lower.
    std::map<std::uint32_t, std::pair<int, int>> limits;
    // The study's mains frequency, for channels with the notch on.
    int notchHz = 50;
    // List every missed and every false event.
    bool list = false;
};

struct EvalContext {
    CNightSource& source;
    const CTruthSet& truth;
    const CAnalysisTables& tables;
    EvalOptions options;
    // The truth's time of the recording's device time 0, ms: a night
    // recorded from the played one's second 2 on has 2000 (its truth events
    // are moved onto the recording's time; its hypnogram is read this far on).
    std::int64_t truthShiftMs = 0;
};

// Stored event times lie on the review axis, 2000 ms before device time;
// the passes write StartTime = range or block start + offset - 2000.
constexpr std::int64_t kReviewAxisShiftMs = 2000;

inline std::int64_t DeviceMsOfStartTime(std::int64_t startTime) {
    return startTime + kReviewAxisShiftMs;
}

} // namespace QEL::Tools::DetectEval

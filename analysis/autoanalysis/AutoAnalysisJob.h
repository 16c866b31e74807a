#pragma once
// The job of one automatic analysis: one flag per detection pass, in the
// order the main frame fills them from its ribbon, and the pass names the
// tools use for them.

#include "analysis/autoanalysis/autoanalysis_export.h"

#include <cstdint>
#include <string>

namespace QEL::VY7::Analysis::Auto {

struct AutoAnalysisJob {
    std::int32_t bBadData = 0;
    std::int32_t bRespiration = 0;
    std::int32_t bSnore = 0;
    std::int32_t bSleepStage = 0;
    std::int32_t bArousal = 0;
    std::int32_t bSpO2 = 0;
    std::int32_t bEcg = 0;
    std::int32_t bLeg = 0;
    std::int32_t bJudgeK = 0;
    std::int32_t bJudgeSpindle = 0;
    std::int32_t bHrv = 0;
    std::int32_t bPtt = 0;
    std::int32_t bSt = 0;
    std::int32_t bEyeMove = 0;
};

static_assert(sizeof(AutoAnalysisJob) == 14 * sizeof(std::int32_t), "fourteen 32-bit fields");

// The passes of a job, in the order of its fields.
enum class AutoPass {
    BadData,
    Respiration,
    Snore,
    SleepStage,
    Arousal,
    SpO2,
    Ecg,
    Leg,
    JudgeK,
    Spindle,
    Hrv,
    Ptt,
    St,
    EyeMove
};

// The pass's name for the tools ("respiration", ...).
AUTOANALYSIS_EXPORT const char* PassName(AutoPass pass);
// The language key of the pass's name, as the ribbon's tick shows it.
AUTOANALYSIS_EXPORT const char* PassNameKey(AutoPass pass);

// The field of a pass name ("baddata", "respiration", "snore", "sleepstage",
// "arousal", "spo2", "ecg", "leg", "judgek", "spindle", "hrv", "ptt", "st",
// "eyemove"; also "stage", "kcomplex" and "eye"; the field names without
// their "b" also count, any case); null for an unknown name.
AUTOANALYSIS_EXPORT std::int32_t* JobField(AutoAnalysisJob& job, const std::string& name);
// A comma-separated list of pass names ("resp" also names respiration),
// "none", or "all" (every field). False (and `error` set)
// for an unknown or empty name.
AUTOANALYSIS_EXPORT bool ParseJobList(const std::string& list, AutoAnalysisJob& job, std::string& error);

} // namespace QEL::VY7::Analysis::Auto

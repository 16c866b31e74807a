#pragma once
// Heart-rate variability of one analysed segment, a row of "HRVLogTable".

#include "studystore/entity/StudyDateTime.h"

#include <cstdint>
#include <string>

namespace QEL::VY7::Entity {

struct EcgHRVInfo {
    // Segment number, from 1.
    std::int32_t Index = 0;
    // Start of the segment as time of day (on 1900-01-01 when read back).
    StudyDateTime Time;
    // R-R intervals.
    std::int32_t MaxRR = 0;
    std::int32_t AvgRR = 0;
    std::int32_t MinRR = 0;
    double SDNN = 0;
    double CV = 0;
    double rMSSd = 0;
    double VLF = 0;
    double LF = 0;
    double HF = 0;
    // LF/HF, column "L/H".
    double LH = 0;
    std::string SleepStage;
};

} // namespace QEL::VY7::Entity

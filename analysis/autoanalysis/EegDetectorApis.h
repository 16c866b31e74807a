#pragma once
// The staging, arousal, K-complex, spindle and eye-movement libraries and
// the FIR designer as the EEG and EOG passes call them: one table of C
// functions per library, so that tests can hand in doubles.

#include "analysis/autoanalysis/autoanalysis_export.h"

#include "detection/arousal/Arousal.h"
#include "detection/kcomplexdetect/KComplexDetect.h"
#include "detection/spindledetect/SpindleDetect.h"
#include "detection/stagescoring/StageScoring.h"
#include "eogdetect/EogDetect.h"

namespace QEL::VY7::Analysis::Auto {

struct StageScoringApi {
    StageScorer* (*CreateObject)() = nullptr;
    int (*SetSampleRate)(StageScorer*, int, int, int) = nullptr;
    int (*GoAnalyze)(StageScorer*, StageEpochInput) = nullptr;
    const int* (*GetResult)(StageScorer*, int*) = nullptr;
    void (*DestroyObject)(StageScorer*) = nullptr;
};

struct ArousalApi {
    ArousalDetector* (*CreateObject)() = nullptr;
    int (*SetThresh)(ArousalDetector*, int, const double*, int) = nullptr;
    int (*GoAnalyze)(ArousalDetector*, const unsigned short*, int) = nullptr;
    const ArousalEvent* (*GetResult)(ArousalDetector*, int*) = nullptr;
    void (*DestroyObject)(ArousalDetector*) = nullptr;
    // Null for a library without it: REM arousals then stand on the EEG alone.
    int (*GoAnalyzeChin)(ArousalDetector*, const unsigned short*, int) = nullptr;
};

// K-complexes and spindles share one layout of calls and results.
template <typename Detector, typename Event>
struct WaveDetectApi {
    Detector* (*CreateObject)() = nullptr;
    int (*SetThresh)(Detector*, int, const double*, int) = nullptr;
    int (*GoAnalyze)(Detector*, const unsigned short*, int) = nullptr;
    const Event* (*GetResult)(Detector*, int*) = nullptr;
    void (*DestroyObject)(Detector*) = nullptr;
};
using KComplexDetectApi = WaveDetectApi<KComplexDetector, KComplexEvent>;
using SpindleDetectApi = WaveDetectApi<SpindleDetector, SpindleEvent>;

struct EogDetectApi {
    EogDetector* (*CreateObject)() = nullptr;
    int (*SetThresh)(EogDetector*, int, const double*, int) = nullptr;
    int (*GoAnalyze)(EogDetector*, const unsigned short*, const unsigned short*, int) = nullptr;
    const EogEvent* (*GetResult)(EogDetector*, int*) = nullptr;
    void (*DestroyObject)(EogDetector*) = nullptr;
};

struct EegDetectorApis {
    StageScoringApi stage;
    ArousalApi arousal;
    KComplexDetectApi kComplex;
    SpindleDetectApi spindle;
    EogDetectApi eog;
    int (*DesignFir)(double, double, int, double*, int) = nullptr;
};

// The libraries of detection/ and eogdetect/.
AUTOANALYSIS_EXPORT EegDetectorApis LibraryEegDetectors();

} // namespace QEL::VY7::Analysis::Auto

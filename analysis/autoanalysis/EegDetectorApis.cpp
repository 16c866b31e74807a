/*
 * Fills the tables of function pointers through which the EEG and EOG passes reach their
 * detectors, so those passes depend on the tables and not on the libraries directly.
 */
#include "analysis/autoanalysis/EegDetectorApis.h"

#include "detection/analysiscore/AnalysisCore.h"

namespace QEL::VY7::Analysis::Auto {

EegDetectorApis LibraryEegDetectors() {
    EegDetectorApis apis;
    // The braces fill the members by position, so the order here must follow the declaration of
    // each API struct.
    apis.stage = {&StageScoring_CreateObject, &StageScoring_SetSampleRate, &StageScoring_GoAnalyze,
                  &StageScoring_GetResult, &StageScoring_DestroyObject};
    // GoAnalyzeChin is the last member of ArousalApi, hence its place after DestroyObject.
    apis.arousal = {&Arousal_CreateObject, &Arousal_SetThresh,     &Arousal_GoAnalyze,
                    &Arousal_GetResult,    &Arousal_DestroyObject, &Arousal_GoAnalyzeChin};
    apis.kComplex = {&KComplexDetect_CreateObject, &KComplexDetect_SetThresh, &KComplexDetect_GoAnalyze,
                     &KComplexDetect_GetResult, &KComplexDetect_DestroyObject};
    apis.spindle = {&SpindleDetect_CreateObject, &SpindleDetect_SetThresh, &SpindleDetect_GoAnalyze,
                    &SpindleDetect_GetResult, &SpindleDetect_DestroyObject};
    apis.eog = {&Ana_EOG_CreatObject, &Ana_EOG_SetThresh, &Ana_EOG_GoAnalyze, &Ana_EOG_GetResult,
                &Ana_EOG_DestroyObject};
    apis.DesignFir = &AnalysisCore_DesignFir;
    return apis;
}

} // namespace QEL::VY7::Analysis::Auto

/*
 * Fills the detector tables with the libraries' own functions. The lists are positional, so their
 * order must follow the members of each struct; the EEG table comes from a function of its own.
 */
#include "analysis/autoanalysis/DetectorApis.h"

namespace QEL::VY7::Analysis::Auto {

DetectorApis LibraryDetectors() {
    // Every pointer in the tables declared beside this function starts as null, so an entry left
    // off the end of a list would still compile and stay null.
    DetectorApis apis;
    apis.badData = {&BadDataDetect_CreateObject, &BadDataDetect_SetThresh, &BadDataDetect_Analyze,
                    &BadDataDetect_DestroyObject};
    apis.snore = {&SnoreDetect_CreateObject, &SnoreDetect_SetParams, &SnoreDetect_Analyze,
                  &SnoreDetect_DestroyObject};
    apis.spo2 = {&Spo2Detect_CreateObject, &Spo2Detect_SetParams, &Spo2Detect_PutData, &Spo2Detect_GetResult,
                 &Spo2Detect_DestroyObject};
    apis.eeg = LibraryEegDetectors();
    apis.resp = {&RespDetect_CreateObject, &RespDetect_SetParams, &RespDetect_Analyze,
                 &RespDetect_DestroyObject};
    apis.leg = {&LegDetect_CreateObject, &LegDetect_SetParams, &LegDetect_Analyze, &LegDetect_GetResult,
                &LegDetect_DestroyObject};
    // DetectRWaves and AnalyzeHrv have the same signature, so swapping these two would go
    // unnoticed by the compiler.
    apis.ecg = {&EcgDetect_CreateObject,        &EcgDetect_DestroyObject, &EcgDetect_SetSignal,
                &EcgDetect_SetDataCallback,     &EcgDetect_SetRWaves,     &EcgDetect_DetectRWaves,
                &EcgDetect_GetRWaves,           &EcgDetect_GetBeatInfo,   &EcgDetect_AnalyzeArrhythmia,
                &EcgDetect_GetArrhythmiaResult, &EcgDetect_SetBeatInfo,   &EcgDetect_SetHrvBands,
                &EcgDetect_AnalyzeHrv,          &EcgDetect_GetHrvContext, &EcgDetect_GetHrvResult,
                &EcgDetect_SetPttParams,        &EcgDetect_AnalyzePtt,    &EcgDetect_FreePttResult,
                &EcgDetect_AnalyzeSt,           &EcgDetect_GetStResult};
    return apis;
}

} // namespace QEL::VY7::Analysis::Auto

/*
 * Lets the passes reach the detectors through function pointers gathered in one value. A caller
 * creates an object with a table's CreateObject, gives it as first argument to the other functions
 * of that table and ends with its DestroyObject. The pointers start as null, so a table has to be
 * filled before it is used.
 */
#pragma once
// The detection libraries as the passes call them: one table of the C
// functions per library. The passes get the libraries' own functions;
// tests hand in doubles with the same signatures.

#include "analysis/autoanalysis/EegDetectorApis.h"
#include "analysis/autoanalysis/autoanalysis_export.h"

#include "detection/baddatadetect/BadDataDetect.h"
#include "detection/ecgdetect/EcgDetect.h"
#include "detection/legdetect/LegDetect.h"
#include "detection/respdetect/RespDetect.h"
#include "detection/snoredetect/SnoreDetect.h"
#include "detection/spo2detect/Spo2Detect.h"

namespace QEL::VY7::Analysis::Auto {

struct BadDataDetectApi {
    BadDataDetector* (*CreateObject)() = nullptr;
    int (*SetThresh)(BadDataDetector*, int, int, int) = nullptr;
    const BadDataEvent* (*Analyze)(BadDataDetector*, const unsigned short*, int, int*) = nullptr;
    void (*DestroyObject)(BadDataDetector*) = nullptr;
};

// Analyze returns an int and hands the events out through a pointer argument, unlike the bad-data
// table, where the events are the return value.
struct SnoreDetectApi {
    SnoreDetector* (*CreateObject)() = nullptr;
    int (*SetParams)(SnoreDetector*, int, int, int, int) = nullptr;
    int (*Analyze)(SnoreDetector*, const unsigned short*, int, const SnoreEvent**, int*) = nullptr;
    void (*DestroyObject)(SnoreDetector*) = nullptr;
};

// GetResult takes nothing but the detector, so its result rests on the samples given to PutData
// before.
struct Spo2DetectApi {
    Spo2Detector* (*CreateObject)() = nullptr;
    int (*SetParams)(Spo2Detector*, int, int, int, int) = nullptr;
    int (*PutData)(Spo2Detector*, const unsigned short*, int) = nullptr;
    const Spo2Result* (*GetResult)(Spo2Detector*) = nullptr;
    void (*DestroyObject)(Spo2Detector*) = nullptr;
};

struct RespDetectApi {
    RespDetector* (*CreateObject)() = nullptr;
    int (*SetParams)(RespDetector*, const RespChannelDesc*, int, const RespSpo2Desc*) = nullptr;
    const RespEvent* (*Analyze)(RespDetector*, const RespBlockData*, int, int*) = nullptr;
    void (*DestroyObject)(RespDetector*) = nullptr;
};

// Analyze takes two sample arrays and gives back only an int; the movements are fetched afterwards
// with GetResult.
struct LegDetectApi {
    LegDetector* (*CreateObject)() = nullptr;
    int (*SetParams)(LegDetector*, int, int, int, int, int, int, int, int) = nullptr;
    int (*Analyze)(LegDetector*, const unsigned short*, const unsigned short*, int) = nullptr;
    const LegMovement* (*GetResult)(LegDetector*, int*) = nullptr;
    void (*DestroyObject)(LegDetector*) = nullptr;
};

// The R-wave and ECG event calls of EcgDetect.
struct EcgDetectApi {
    EcgDetector* (*CreateObject)() = nullptr;
    void (*DestroyObject)(EcgDetector*) = nullptr;
    // The R-wave and ECG event passes accept only 1 as success from the int calls they make.
    int (*SetSignal)(EcgDetector*, int, int, int) = nullptr;
    // The detector pulls its samples through this callback. The void pointer comes back as the
    // callback's first argument, so the object behind it must live as long as the detector may ask
    // for data.
    int (*SetDataCallback)(EcgDetector*, EcgDataCallback, void*) = nullptr;
    int (*SetRWaves)(EcgDetector*, const EcgRWave*, int) = nullptr;
    int (*DetectRWaves)(EcgDetector*) = nullptr;
    // The count comes back through the int pointer; the R-wave pass uses it only when the returned
    // array is not null.
    EcgRWave* (*GetRWaves)(EcgDetector*, int*) = nullptr;
    EcgBeatInfo* (*GetBeatInfo)(EcgDetector*, int*) = nullptr;
    int (*AnalyzeArrhythmia)(EcgDetector*, ArrhythmiaRuleInput) = nullptr;
    const ArrhythmiaResult* (*GetArrhythmiaResult)(EcgDetector*) = nullptr;
    // HRV, PTT and ST.
    int (*SetBeatInfo)(EcgDetector*, const EcgBeatInfo*, int) = nullptr;
    int (*SetHrvBands)(EcgDetector*, HrvBandLimits) = nullptr;
    int (*AnalyzeHrv)(EcgDetector*) = nullptr;
    HrvSpectrum* (*GetHrvContext)(EcgDetector*, int*) = nullptr;
    HrvStatistics* (*GetHrvResult)(EcgDetector*, int*) = nullptr;
    int (*SetPttParams)(EcgDetector*, int, int) = nullptr;
    const PttResult* (*AnalyzePtt)(EcgDetector*) = nullptr;
    void (*FreePttResult)(EcgDetector*, int*) = nullptr;
    int (*AnalyzeSt)(EcgDetector*, StAnalysisInput) = nullptr;
    const StResult* (*GetStResult)(EcgDetector*) = nullptr;
};

// A pass picks its table from here, as the ECG block does with ecg, so exchanging one member
// redirects only the calls made through that table.
struct DetectorApis {
    BadDataDetectApi badData;
    SnoreDetectApi snore;
    Spo2DetectApi spo2;
    EegDetectorApis eeg;
    RespDetectApi resp;
    LegDetectApi leg;
    EcgDetectApi ecg;
};

// The libraries of detection/.
AUTOANALYSIS_EXPORT DetectorApis LibraryDetectors();

} // namespace QEL::VY7::Analysis::Auto

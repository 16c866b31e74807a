#pragma once
// Spo2Detect: oxygen desaturations in the SpO2 channel (code 21) of a night.
//
// A desaturation is a fall of at least ODPercent % below the pre-event
// baseline lasting MinODSecond to MaxODSecond. It runs from the start of the
// fall (the last value at the baseline; as whole percent hides the first
// tenths of a slow fall, placed where the line through the falling values
// meets the baseline) to the end of the recovery (the first value after the
// nadir back within 1 % of the baseline, or where the recovery stops
// rising). The baseline is the median of the good values of
// the 2 minutes before the fall outside earlier desaturations. Artefact
// rejection as in published oximetry processing (Levy et al. 2021, "Digital
// oximetry biomarkers for assessing respiratory function: standards of
// measurement, physiological interpretation, and clinical use", npj Digital
// Medicine 4:1, the "pobm" toolbox): values below 50 % or above 100 % (probe
// off, the oximeter's "no value" codes) and jumps of more than 4 % per second
// are gaps, never part of or a trigger for an event; a desaturation that
// would contain a gap is not reported. (AnalysisCore's CSpo2Series and
// CDesaturationFinder.)
//
// An aid for the scorer, who reviews every event; not clinically validated.
//
// Samples are stored values, plain percent (one per second at the default
// tables' rate). Times are counted from the first sample fed (the analysed
// start), never with 2000 added: the pass's StartTime = range start +
// offset - 2000 then lies on the review axis. Time advances by the samples
// fed over the rate; a call without samples (a block that could not be read)
// advances it by one hour, the pass's block length.
//
// Sequence: create; set the rules; put the blocks in time order; get the
// result (again as often as wanted); destroy. One thread at a time per
// detector. C++ callers use QEL::Spo2Detect::CSpo2DetectorHandle. The pass
// bound the functions by ordinal (noted at each); here they link by name.

#include "detection/spo2detect/spo2detect_export.h"

#include <cstddef>
#include <cstdint>

extern "C" {

struct Spo2Detector;

// One desaturation: 20 bytes, the pass reads bytes 4 to 11 and 16 to 19.
struct Spo2Event {
    int32_t number;      // 0-3: 1, 2, 3 ... in time order
    uint8_t initial;     // 4: the baseline at the start, whole percent
    uint8_t lowest;      // 5: the nadir
    uint8_t last;        // 6: the value at the end
    uint8_t reserved;    // 7: 0
    int32_t offset;      // 8-11: start, ms from the first sample fed
    int32_t nadirOffset; // 12-15: the nadir, ms from the first sample fed
    int32_t duration;    // 16-19: ms
};

// The result: the number of events and their array.
struct Spo2Result {
    int32_t count;
    const Spo2Event* events; // null when count is 0
};

// A new detector with the default rules (1 sample per second, 4 %, 5 s to
// 180 s); null when memory is exhausted. (Ordinal 1.)
SPO2DETECT_EXPORT Spo2Detector* Spo2Detect_CreateObject();

// Rules and rate; discards what was fed before. Out-of-range values fall
// back, each on its own, to the default row: ODPercent outside 1-10 to 4,
// MaxODSecond outside 1-300 s to 180 s, MinODSecond outside 1-300 s to 5 s;
// a minimum above the maximum takes both defaults (0, 0, 0 therefore gives
// the defaults). Rate -1 (unknown) means 1 per second. 1, or 0 (nothing
// changed) for a null detector or a rate of 0, below -1 or above 10,000.
// Note the argument order: maximum before minimum. (Ordinal 2.)
SPO2DETECT_EXPORT int Spo2Detect_SetParams(Spo2Detector* detector, int sampleRate, int odPercent, int maxOdMs,
                                           int minOdMs);

// Appends one block of stored samples. Null or 0 samples: a block that could
// not be read; the clock moves on one hour. 1, or 0 (nothing changed) for a
// null detector or a negative count. (Ordinal 4.)
SPO2DETECT_EXPORT int Spo2Detect_PutData(Spo2Detector* detector, const unsigned short* samples, int count);

// The desaturations of everything fed so far; the same again without new
// data. Every result returned stays owned by the detector and valid until
// the detector is destroyed, also when new data brings a new one. Null only
// for a null detector or exhausted memory. (Ordinal 6.)
SPO2DETECT_EXPORT const Spo2Result* Spo2Detect_GetResult(Spo2Detector* detector);

// Frees the detector and its results; null is ignored. (Ordinal 5.)
SPO2DETECT_EXPORT void Spo2Detect_DestroyObject(Spo2Detector* detector);
}

static_assert(sizeof(Spo2Event) == 20, "the pass reads 20-byte records");
static_assert(offsetof(Spo2Event, initial) == 4 && offsetof(Spo2Event, lowest) == 5 &&
              offsetof(Spo2Event, last) == 6 && offsetof(Spo2Event, offset) == 8 &&
              offsetof(Spo2Event, duration) == 16);

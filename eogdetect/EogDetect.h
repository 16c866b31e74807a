#pragma once
// EogDetect: finds eye movements in the two EOG derivations of a night
// (EOG1-M2 and EOG2-M2) and classifies them as rapid, slow or other.
//
// Sequence: create; set the sample rate and the caller's band-pass
// coefficients; feed both channels in time order as stored samples (32768
// for zero), at most 7500 per call; get the result; destroy. A detector is
// used by one thread at a time. C++ callers use CEogDetectorHandle.

#include "eogdetect/eogdetect_export.h"

#include <cstdint>

extern "C" {

struct EogDetector;

// One detected eye movement.
struct EogEvent {
    int32_t subtype;  // 1 rapid, 2 slow, 3 other
    int32_t channel;  // 1 first EOG channel, 2 second
    int32_t start;    // ms from the first fed sample
    int32_t duration; // ms
};

// A new empty detector; null when memory is exhausted.
EOGDETECT_EXPORT EogDetector* Ana_EOG_CreatObject();

// Stores the sample rate and the FIR coefficients (not copied: they must live
// until the last Ana_EOG_GoAnalyze). 1, or 0 for a null detector.
EOGDETECT_EXPORT int Ana_EOG_SetThresh(EogDetector* detector, int sampleRate, const double* coefficients,
                                       int count);

// Filters and keeps one block of both channels (`count` samples each). 1, or
// 0 (nothing kept) for a null detector, a negative count, a block above 7500
// samples or a night past 15,000,000 samples.
EOGDETECT_EXPORT int Ana_EOG_GoAnalyze(EogDetector* detector, const unsigned short* eog1,
                                       const unsigned short* eog2, int count);

// Runs the detection over everything fed (once; later calls give the same
// events again), writes the events into the detector's result list from
// index *count on and adds their number to *count (pass 0). The array stays
// owned by the detector. Null for a null detector or count, or a start index
// outside the list.
EOGDETECT_EXPORT const EogEvent* Ana_EOG_GetResult(EogDetector* detector, int* count);

// Frees the detector; null is ignored.
EOGDETECT_EXPORT void Ana_EOG_DestroyObject(EogDetector* detector);
}

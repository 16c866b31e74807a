#pragma once
// SnoreDetect: one event per snore (the sound of one breath) on the snore
// channel of a night, by energy-envelope thresholding as reviewed by
// Pevernagie, Aarts and De Meyer 2010 ("The acoustics of snoring", Sleep
// Medicine Reviews 14:131-144).
//
// The channel is high-passed (second-order Butterworth at 10 Hz, or a tenth
// of the rate when that is lower) to take away breathing movement and drift;
// its envelope is the root mean square over windows of 100 ms (at least 5
// samples), set against a running noise floor: the 20th percentile of the
// envelope over the preceding 3 minutes, never below half a step. A snore is
// a run of windows above floor x 6 x 50 / Sensibility (Sensibility 50, the
// default row, puts the threshold 15.6 dB over the floor; higher values find
// more), delimited by the windows around it above half that threshold (at
// least 3 x the floor), runs less than 250 ms apart joined, lasting 0.3 to
// 5 s. The device type is accepted; the detection adapts to the sample rate
// (windows in ms), not to the model.
//
// An aid for the scorer, who reviews every event; not clinically validated.
//
// Samples are stored values with 32768 for zero. Times are counted from the
// first sample of the first call (the analysed start), never with 2000
// added: the pass's StartTime = range start + offset - 2000 then lies on the
// review axis. Time advances by the samples fed over the rate; a call without
// samples (a block that could not be read) advances it by one hour, the
// pass's block length.
//
// Sequence: create; set the parameters; analyse the blocks in time order;
// after every call the result lists every snore so far once (a snore still
// sounding at the end of the data is closed there and replaced when the next
// block continues it); destroy. One thread at a time per detector. C++
// callers use QEL::SnoreDetect::CSnoreDetectorHandle. The pass bound the
// functions by ordinal (noted at each); here they link by name.

#include "detection/snoredetect/snoredetect_export.h"

#include <cstddef>
#include <cstdint>

extern "C" {

struct SnoreDetector;

// One snore: 16 bytes; the pass reads bytes 8 to 15.
struct SnoreEvent {
    int32_t level;    // 0-3: peak envelope over the noise floor, percent
    int32_t number;   // 4-7: 1, 2, 3 ... in time order
    int32_t duration; // 8-11: ms
    int32_t offset;   // 12-15: start, ms from the first sample of the first call
};

// A new detector; null when memory is exhausted. (Ordinal 1.)
SNOREDETECT_EXPORT SnoreDetector* SnoreDetect_CreateObject();

// Device type code (accepted, not used), channel code, sample rate and
// Sensibility (clamped to 10-100); discards what was fed before. 1, or 0
// (nothing changed) for a null detector or a rate outside 1 to 10,000.
// (Ordinal 3.)
SNOREDETECT_EXPORT int SnoreDetect_SetParams(SnoreDetector* detector, int deviceType, int channelCode,
                                             int sampleRate, int sensibility);

// Analyses one block and gives the snores of everything fed so far: the
// array (owned by the detector until the next call or its destruction, null
// when there is none) and its count. Null or 0 samples: a block that could
// not be read; the clock moves on one hour. 1, or 0 (nothing changed, *results
// null, *resultCount 0) for a null detector, out-pointer or a negative count,
// or before SnoreDetect_SetParams. (Ordinal 4.)
SNOREDETECT_EXPORT int SnoreDetect_Analyze(SnoreDetector* detector, const unsigned short* samples, int count,
                                           const SnoreEvent** results, int* resultCount);

// Frees the detector and its results; null is ignored. (Ordinal 2.)
SNOREDETECT_EXPORT void SnoreDetect_DestroyObject(SnoreDetector* detector);
}

static_assert(sizeof(SnoreEvent) == 16, "the pass reads 16-byte records");
static_assert(offsetof(SnoreEvent, duration) == 8 && offsetof(SnoreEvent, offset) == 12);

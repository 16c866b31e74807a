#pragma once
// BadDataDetect: stretches of one channel whose samples leave the channel's
// plausible limits, by amplitude and flat-line artefact rejection (Anderer
// et al. 1999, "Artifact processing in computerized analysis of sleep EEG -
// a review", Neuropsychobiology 40:150-157).
//
// Limits, in stored steps (µV for electrodes): UpperLimit is the largest
// plausible deviation from zero, LowerLimit the smallest plausible
// peak-to-peak amplitude. Each block is cut into 1-s windows from its first
// sample. Bad are windows whose peak deviation exceeds UpperLimit or that
// hold samples on the rails (0 or 65535: clipping), and flat lines: stretches
// of at least 2 s whose peak-to-peak stays at or below LowerLimit (an open
// electrode). Bad windows in a row, and stretches less than 1 s apart, make
// one stretch; it starts at its first offending sample and ends after its
// last. With LowerLimit not below UpperLimit only the upper check applies.
// Mains hum is no limit violation unless it drives the signal past
// UpperLimit.
//
// Zero is 32768 for waveform channels; channels of one sample per second
// (SpO2, pulse rate, position) hold plain values, so zero is 0 for them, and
// the flat check does not apply to them (their values stand still for long).
//
// An aid for the scorer, who reviews every stretch; not clinically validated.
//
// Each block is analysed on its own: offsets count from the block's first
// sample, never with 2000 added (the pass's StartTime = block start + offset
// - 2000 then lies on the review axis).
//
// Sequence: create; set the limits; analyse block after block; destroy. One
// thread at a time per detector. C++ callers use
// QEL::BadDataDetect::CBadDataDetectorHandle. The pass bound the functions by
// ordinal (noted at each); here they link by name. Ordinal 3 is not called by
// the pass and is not provided.

#include "detection/baddatadetect/baddatadetect_export.h"

#include <cstddef>
#include <cstdint>

extern "C" {

struct BadDataDetector;

// One bad stretch: 12 bytes; the pass reads the offset and the duration.
struct BadDataEvent {
    int32_t reasons;  // 0-3: 1 over UpperLimit, 2 on the rails, 4 flat (ored)
    int32_t offset;   // 4-7: ms from the block's first sample
    int32_t duration; // 8-11: ms
};

enum BadDataReason { BadDataOverLimit = 1, BadDataOnRails = 2, BadDataFlat = 4 };

// A new detector without limits; null when memory is exhausted. (Ordinal 1.)
BADDATADETECT_EXPORT BadDataDetector* BadDataDetect_CreateObject();

// The channel's rate and limits. 1, or 0 (nothing changed) for a null
// detector, a rate outside 1 to 10,000 or a negative UpperLimit. (Ordinal 2.)
BADDATADETECT_EXPORT int BadDataDetect_SetThresh(BadDataDetector* detector, int sampleRate, int upperLimit,
                                                 int lowerLimit);

// The bad stretches of one block, in time order; *nEvents their number. The
// array stays owned by the detector until the next call. Null with *nEvents
// 0 when there is none, for a null or empty block, a negative count, a
// detector without limits, or exhausted memory; a null detector or nEvents
// gives null. (Ordinal 5.)
BADDATADETECT_EXPORT const BadDataEvent*
BadDataDetect_Analyze(BadDataDetector* detector, const unsigned short* samples, int count, int* nEvents);

// Frees the detector and its results; null is ignored. (Ordinal 4.)
BADDATADETECT_EXPORT void BadDataDetect_DestroyObject(BadDataDetector* detector);
}

static_assert(sizeof(BadDataEvent) == 12, "the pass reads records of three 32-bit integers");
static_assert(offsetof(BadDataEvent, offset) == 4 && offsetof(BadDataEvent, duration) == 8);

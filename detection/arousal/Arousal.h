#pragma once
// Arousal: EEG arousals on one channel, fed in 30-s pieces.
//
// The AASM rule, from the ASDA atlas task force 1992 ("EEG arousals: scoring
// rules and examples", Sleep 15:173-184) as carried into the AASM Manual: an
// abrupt shift of EEG frequency (alpha, theta and/or frequencies above
// 16 Hz, but not spindles) lasting at least 3 s, after at least 10 s of
// stable sleep. Per 1-s step the power of the 16-35 Hz band (filtered with
// the caller's coefficients) and of the alpha band (8-12 Hz, filtered here)
// is compared with its median over the preceding 10 to 30 s of sleep (steps
// outside arousals); a step shifts when
// - its 16-35 Hz power is at least 3 times that median, or
// - its alpha power is at least 4 times that median,
// unless it is dominated by 12-16 Hz (its 12-16 Hz power above both its
// alpha and its 16-35 Hz power): a spindle. An arousal is a run of at least
// 3 shifted steps that begins at least 10 s after the end of the previous
// run (the stable sleep before it) and 10 s after the first sample. A run
// without a 16-35 Hz shift whose rise over the 10 s before it (Hann-windowed
// spectra, 8-16 Hz in 0.25-Hz steps) peaks at 11 Hz or above is a spindle
// the alpha filter let through: neither an arousal nor an end of the stable
// sleep. Runs of
// more than 15 s are not reported: they are awakenings, which the stager
// scores; they still end the stable sleep.
//
// In REM an arousal also needs a concurrent rise of the chin (submental)
// EMG lasting at least 1 s. The library sees no stages: fed the chin EMG, it
// tells for each arousal whether the chin rose (at least four quarter
// seconds in a row, 10 Hz high-passed, with an RMS of at least twice the
// median of the 10 s before the arousal), and the caller, who knows the
// scored stages, keeps a REM arousal only with that rise and any arousal
// only after 10 s of scored sleep (KeptByStages in ArousalStages.h).
//
// An aid whose results the scorer reviews; not clinically validated.
//
// Input: the pieces the arousal pass feeds, stored values (32768 for zero,
// one step per microvolt). The rate of a piece is its count / 30. At a rate
// other than the one given to SetThresh, or without usable coefficients, the
// object designs the 16-35 Hz band itself (AnalysisCore_DesignFir), so that
// results do not depend on the sample rate. Filter state runs on across
// pieces and the filters' delays are taken off. Starts are whole seconds
// from the first sample fed (the analysed start; rounded down) and
// durations whole seconds (rounded up), never with 2 s added: the pass's
// StartTime = start + (s - 2) x 1000 then lies on the review axis.
//
// Sequence: create; SetThresh (a new night starts); GoAnalyze the pieces in
// time order, and GoAnalyzeChin the chin EMG's pieces of the same seconds
// (from the same first second, in time order, before or after the EEG's);
// GetResult as often as wanted (it covers everything fed so far; an arousal
// still running at the end of the data is listed as far as it goes and, fed
// more, listed again once, complete); destroy. One thread at a time per
// object. C++ callers use QEL::Arousal::CArousalDetectorHandle. The pass
// binds by ordinal (noted at each); here they link by name.

#include "detection/arousal/arousal_export.h"

#include <cstddef>
#include <cstdint>

extern "C" {

struct ArousalDetector;

// One arousal (16 bytes); the pass reads bytes 4 to 15.
struct ArousalEvent {
    int32_t reserved0; // 0-3: 0
    int32_t start;     // 4-7: s from the first sample fed
    int32_t duration;  // 8-11: s
    // 12-15: 1 when the chin EMG rose with it, 0 when it did not, -1 when
    // the chin EMG fed does not cover it and the 10 s before it.
    int32_t chinRise;
};

// A new detector; null when memory is exhausted. (Ordinal 1.)
AROUSAL_EXPORT ArousalDetector* Arousal_CreateObject();

// The channel's rate and the 16-35 Hz coefficients designed for it (the
// pass: 255 taps). Other tap counts or null taps: the object designs the band
// itself and never reads past `count`. Starts a new night. 1, or 0 with
// nothing changed for a null detector or a rate outside 50-2000 Hz.
// (Ordinal 2.)
AROUSAL_EXPORT int Arousal_SetThresh(ArousalDetector* detector, int rate, const double* coeffs, int count);

// One 30-s piece. 1, or 0 with nothing changed for a null detector or
// samples, a count that is not a positive multiple of 30, a rate (count / 30)
// outside 50-2000 Hz or other than the first piece's. (Ordinal 3.)
AROUSAL_EXPORT int Arousal_GoAnalyze(ArousalDetector* detector, const unsigned short* samples, int count);

// One 30-s piece of the chin EMG, the seconds of the EEG piece of the same
// place in the sequence. Its own rate (count / 30, 50-2000 Hz, the same for
// every chin piece). 1, or 0 with nothing changed for a null detector or
// samples, a count that is not a positive multiple of 30 or a rate outside
// 50-2000 Hz or other than the first chin piece's. (Ordinal 6.)
AROUSAL_EXPORT int Arousal_GoAnalyzeChin(ArousalDetector* detector, const unsigned short* samples, int count);

// The arousals of everything fed, in time order, *count their number; owned
// by the detector, valid until its next call. Null with *count 0 for a null
// detector or when there is none. (Ordinal 4.)
AROUSAL_EXPORT const ArousalEvent* Arousal_GetResult(ArousalDetector* detector, int* count);

// Frees the detector and its results; null is ignored. (Ordinal 5.)
AROUSAL_EXPORT void Arousal_DestroyObject(ArousalDetector* detector);
}

static_assert(sizeof(ArousalEvent) == 16 && offsetof(ArousalEvent, start) == 4 &&
              offsetof(ArousalEvent, duration) == 8 && offsetof(ArousalEvent, chinRise) == 12);

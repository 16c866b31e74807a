#pragma once
// KComplexDetect: K-complexes on one EEG channel, fed in 30-s pieces.
//
// The AASM definition (Berry et al., The AASM Manual for the Scoring of Sleep
// and Associated Events, version 2.x): a well-delineated negative sharp wave
// immediately followed by a positive component, standing out from the
// background EEG, lasting at least 0.5 s. Found by a candidate-and-screening
// detector in the manner of Devuyst, Dutoit, Stenuit and Kerkhofs 2010
// ("Automatic K-complexes detection in sleep EEG recordings using likelihood
// thresholds", IEEE EMBC 2010:4658-4661), on the 0.5-2 Hz band of the EEG
// with its slow level taken off first (the centred triangular mean of 8 s
// around each sample, AnalysisCore's CLevelRemover): an electrode's offset
// or a slow drift moves no amplitude, width or zero crossing below, and the
// band's short taps, which pass much of 0 Hz, are given none:
// - candidates: negative peaks of the band (at least 15 uV deep) with a
//   positive peak 0.2 to 1.0 s after them;
// - total duration, from the turn before the negative peak (where the fall
//   begins) to the end of the positive component (its zero crossing or
//   turn), 0.5 to 1.5 s;
// - the negative wave read on the EEG smoothed over 0.12 s: its depth and its
//   width at half depth, at most 0.32 s (a sharp wave, not a round one);
// - contrast: the band's peak-to-peak amplitude against that of the
//   background of the 5 s before and the 5 s after it (2 x sqrt 2 x the
//   median absolute value there, the peak-to-peak of a sine wave of that
//   median), at least 1.5;
// - against the night, the amplitude scaled to the subject rather than a
//   fixed one (a fixed 75 uV misses the K-complexes of a subject whose EEG
//   reads small): once 20 clear candidates (contrast 3, half-depth width at
//   most 0.28 s) were found, their upper quartiles of depth and band
//   amplitude are the night's typical K-complex; a K-complex's negative wave
//   is at least 0.45 of the typical depth and its band amplitude 0.45 of the
//   typical one, its background at most 0.3 of the typical band amplitude
//   (the slow waves of N3 give none), and its evidence, depth share x
//   (contrast / 2.8)^(1/4) x (0.2 s / half-depth width)^(1/2), at least 0.6.
//   Before the night has 20 clear candidates: a peak-to-peak amplitude of at
//   least 75 uV on the EEG (its extremes within 0.15 s of the band's
//   negative and positive peaks) at a contrast of 2.8. Overlapping
//   K-complexes are one, the earliest. The result is decided over
//   everything fed so far.
// The reported start is where the EEG itself has fallen a fifth of the way
// to its negative peak (the band rounds the fall off and starts it early).
//
// An aid whose results the scorer reviews; not clinically validated.
//
// Input: the pieces the K-complex pass feeds, filtered by the object with the
// caller's coefficients (0.5-2 Hz at 250 Hz); stored values, 32768 for zero,
// one step per microvolt. The rate of a piece is its count / 30. At a rate
// other than the one given to SetThresh, or without usable coefficients, the
// object designs the 0.5-2 Hz band itself (AnalysisCore_DesignFir), so that
// results in ms do not depend on the sample rate. Filter state runs on across
// pieces and the filter's delay is taken off: offsets are ms from the first
// sample fed (the analysed start), never with 2000 added. The level's window
// and the band's taps reach past the last sample fed: there the level runs on
// as the last sample and the band sees none.
//
// Sequence: create; SetThresh (a new night starts); GoAnalyze the pieces in
// time order; GetResult as often as wanted (it covers everything fed so far:
// a K-complex in the last 5 s is judged on the background there is and
// judged again, once, when more comes; one ending less than 2 s before the
// end of the data waits for more); destroy. One thread at a time per
// object. C++ callers use QEL::KComplexDetect::CKComplexDetectorHandle. The
// pass binds by ordinal (noted at each); here they link by name.

#include "detection/kcomplexdetect/kcomplexdetect_export.h"

#include <cstddef>
#include <cstdint>

extern "C" {

struct KComplexDetector;

// One K-complex (8 bytes).
struct KComplexEvent {
    int32_t offset;   // 0-3: start, ms from the first sample fed
    int32_t duration; // 4-7: ms
};

// A new detector; null when memory is exhausted. (Ordinal 1.)
KCOMPLEXDETECT_EXPORT KComplexDetector* KComplexDetect_CreateObject();

// The rate the coefficients were designed for and the coefficients (the
// pass: 250 and 255 taps of 0.5-2 Hz). Other tap counts or null taps: the
// object designs the band itself and never reads past `count`. Starts a new
// night. 1, or 0 with nothing changed for a null detector or a rate outside
// 50-2000 Hz. (Ordinal 2.)
KCOMPLEXDETECT_EXPORT int KComplexDetect_SetThresh(KComplexDetector* detector, int rate, const double* coeffs,
                                                   int count);

// One 30-s piece. 1, or 0 with nothing changed for a null detector or
// samples, a count that is not a positive multiple of 30, a rate (count / 30)
// outside 50-2000 Hz or other than the first piece's. (Ordinal 3.)
KCOMPLEXDETECT_EXPORT int KComplexDetect_GoAnalyze(KComplexDetector* detector, const unsigned short* samples,
                                                   int count);

// The K-complexes of everything fed, in time order, *count their number;
// owned by the detector, valid until its next call. Null with *count 0 for a
// null detector or when there is none. (Ordinal 4.)
KCOMPLEXDETECT_EXPORT const KComplexEvent* KComplexDetect_GetResult(KComplexDetector* detector, int* count);

// Frees the detector and its results; null is ignored. (Ordinal 5.)
KCOMPLEXDETECT_EXPORT void KComplexDetect_DestroyObject(KComplexDetector* detector);
}

static_assert(sizeof(KComplexEvent) == 8 && offsetof(KComplexEvent, duration) == 4);

#pragma once
// SpindleDetect: sleep spindles on one EEG channel, fed in 30-s pieces.
//
// The A7 detector of Lacourse, Delfrate, Beaudry, Peppard and Warby 2019 ("A
// sleep spindle detection algorithm that emulates human expert spindle
// scoring", J Neurosci Methods 316:3-11) with its published parameters: on
// 0.3-s windows advanced by 0.1 s, the sigma band (11-16 Hz, passed at
// 0.85 or more over the whole range: edges at 10.5 and 16.5 Hz, 1.5 s of
// taps) and the broadband (4.5-30 Hz) of the signal, both with the little
// they pass of 0 Hz taken off (the input's 0.5-35 Hz taps pass half of an
// electrode's offset; neither it nor a slow drift reaches the windows), give
// - the absolute sigma power, log10 of the mean square in µV², above 1.25;
// - the relative sigma power (log10 of sigma over broadband power), as a
//   z-score against the baseline, above 1.6;
// - the sigma covariance (log10 of the covariance of the two bands), as a
//   z-score, above 1.3;
// - the sigma correlation (Pearson, the two bands), above 0.69.
// A window where all four hold is part of a spindle. The baseline of the
// z-scores is the last 30 s of windows, as A7's 30-s baseline, its mean and
// standard deviation taken over the values between its 10th and 90th
// percentiles so that the spindles in it do not raise it; the covariance is
// taken as log10(1 + covariance) so that a negative one stays finite. A run
// of windows (gaps of one step closed) is a candidate, confirmed as a
// spindle by the train its sigma envelope shows (RMS over 80 ms around the
// run): the train runs between the points where the envelope crosses half
// its height (the mean envelope over the 0.1 s around its peak; dips under
// half shorter than 0.1 s bridged), read with the delays of both filters
// and of the envelope's window taken off (the sigma band is linear-phase:
// a sharp edge reads half its height where it lies); these crossings are
// the spindle's reported bounds, at most 2.5 s apart. Waxing and waning,
// the train reaches about twice that width: at least 0.5 s (the AASM
// minimum; the sigma filter adds 0.1 s). Its peak stands at
// least 3.5 times above the sigma RMS of the 30-s baseline (trimmed mean),
// out of the subject's own background as YASA's RMS rule asks; and, once
// the night holds 20 candidates or more, its amplitude is at least 0.55
// times the night's typical spindle (the 75th percentile of the
// candidates): sigma bursts too weak or too short to be spindles are passed
// over. Runs whose trains overlap (A7 losing a few windows in one spindle)
// are one spindle. The result is decided over everything fed so far.
//
// An aid whose results the scorer reviews; not clinically validated.
//
// Input: the pieces the spindle pass feeds, filtered by the object with the
// caller's coefficients (0.5-35 Hz at 250 Hz); stored values, 32768 for zero,
// one step per microvolt. The rate of a piece is its count / 30. At a rate
// other than the one given to SetThresh, or without usable coefficients, the
// object designs the 0.5-35 Hz band itself (AnalysisCore_DesignFir), so
// that results in ms do not depend on the sample rate. Filter state runs on
// across pieces and the filters' delay is taken off every time: offsets are
// ms from the first sample fed (the analysed start), never with 2000 added.
//
// Sequence: create; SetThresh (a new night starts); GoAnalyze the pieces in
// time order; GetResult as often as wanted (it covers everything fed so far;
// a spindle still running at the end of the data is listed and, fed more,
// listed again once, complete); destroy. One thread at a time per object.
// C++ callers use QEL::SpindleDetect::CSpindleDetectorHandle. The pass binds
// by ordinal (noted at each); here they link by name.

#include "detection/spindledetect/spindledetect_export.h"

#include <cstddef>
#include <cstdint>

extern "C" {

struct SpindleDetector;

// One spindle (8 bytes).
struct SpindleEvent {
    int32_t offset;   // 0-3: start, ms from the first sample fed
    int32_t duration; // 4-7: ms
};

// A new detector; null when memory is exhausted. (Ordinal 1.)
SPINDLEDETECT_EXPORT SpindleDetector* SpindleDetect_CreateObject();

// The rate the coefficients were designed for and the coefficients (the
// pass: 250 and 255 taps of 0.5-35 Hz). Other tap counts or null taps: the
// object designs the band itself and never reads past `count`. Starts a new
// night. 1, or 0 with nothing changed for a null detector or a rate outside
// 50-2000 Hz. (Ordinal 2.)
SPINDLEDETECT_EXPORT int SpindleDetect_SetThresh(SpindleDetector* detector, int rate, const double* coeffs,
                                                 int count);

// One 30-s piece. 1, or 0 with nothing changed for a null detector or
// samples, a count that is not a positive multiple of 30, a rate (count / 30)
// outside 50-2000 Hz or other than the first piece's. (Ordinal 3.)
SPINDLEDETECT_EXPORT int SpindleDetect_GoAnalyze(SpindleDetector* detector, const unsigned short* samples,
                                                 int count);

// The spindles of everything fed, in time order, *count their number; owned
// by the detector, valid until its next call. Null with *count 0 for a null
// detector or when there is none. (Ordinal 4.)
SPINDLEDETECT_EXPORT const SpindleEvent* SpindleDetect_GetResult(SpindleDetector* detector, int* count);

// Frees the detector and its results; null is ignored. (Ordinal 5.)
SPINDLEDETECT_EXPORT void SpindleDetect_DestroyObject(SpindleDetector* detector);
}

static_assert(sizeof(SpindleEvent) == 8 && offsetof(SpindleEvent, duration) == 4);

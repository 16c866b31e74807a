#pragma once
// SignalPrep: turns raw 32-bit recorder samples into the stored unsigned
// 16-bit form and filters them.
//
// Plain C functions, no locks, no allocation in the per-block calls. Stored
// samples hold 32768 for zero. Every array is owned by the caller; `in` and
// `out` never overlap. Channel codes below 256 are sensor types; from 256 an
// electrode pair with the active electrode in the high byte.

#include "signalprep/signalprep_export.h"

#include <cstdint>

extern "C" {

// Per-channel state of the DC removal. Create it with DataPrep_CreateDealPara,
// pass it to every block of one channel in time order, release it with the
// channel (C++ callers: CDealParaHandle). One thread at a time per state.
struct DealPara {
    int64_t sum;       // start: plain sum of the samples taken; later a scaled running sum
    int64_t baseline1; // baseline of DataPrep_RemoveDC; first stage of DataPrep_RemoveDCNew
    int64_t baseline2; // second stage of DataPrep_RemoveDCNew (the value subtracted)
    int32_t taken;     // samples accumulated during the start
    int32_t phase;     // 0 new, 1 accumulating the start, 2 running
    int32_t window1;   // first-stage window of DataPrep_RemoveDCNew; 0 until chosen
    int32_t shift1;    // log2 of window1
    int32_t window2;   // second-stage window
    int32_t shift2;    // log2 of window2
};

// --- Zoom groups and 16-bit conversion ---

// Stores max(zoom, 1) as the divisor of the code's zoom group; returns the
// group (0 other, 1 EEG, 2 ECG, 3 EOG, 4 EMG, 5 leg EMG).
SIGNALPREP_EXPORT int DataPrep_Convert_SetZoomVal(int channelCode, int zoom);

// The divisor that DataPrep_IntConvertUnShort applies to this channel code.
SIGNALPREP_EXPORT int DataPrep_Convert_GetZoomVal(int channelCode);

// Raw samples divided by the group's zoom, saturated and offset by 32768;
// EEG and EOG are companded unless "ProductWork" is 1 in "User.ini" beside
// the program. Always true; nothing written for count <= 0.
SIGNALPREP_EXPORT bool DataPrep_IntConvertUnShort(int channelCode, const int* in, unsigned short* out,
                                                  int count);

// Folder whose "User.ini" holds the ProductWork switch (UTF-8; null or empty
// for the folder of the running executable). The switch is read again on the
// next conversion or DC removal. For tests and hosts that run from elsewhere.
SIGNALPREP_EXPORT void DataPrep_SetProgramFolder(const char* folder);

// --- FIR coefficients and filtering ---

// Kinds 8 (33-tap compensation), 9 (71-tap 50 Hz notch at 250 Hz) and 10
// (71-tap 60 Hz notch) copy fixed tables and set *order. Other kinds are
// designed by AnalysisCore_DesignFir with both edges (fractions of Nyquist)
// times 9/7 and *order taps; its result is returned. `coeffs` needs room for
// DataPrep_GetFirCoeOrder(*order, kind) values.
SIGNALPREP_EXPORT int DataPrep_FirCoeDesign(double low, double high, double* coeffs, int* order, int kind);

// 33 for kind 8, 71 for kinds 9 and 10, else `order`.
SIGNALPREP_EXPORT int DataPrep_GetFirCoeOrder(int order, int kind);

// Display stages of channels at other rates than the 250 Hz the fixed tap
// counts and notch tables are made for: the odd tap count (at least 3) that
// spans the time `tapsAt250Hz` taps span at 250 Hz; 0 for a rate below 1.
SIGNALPREP_EXPORT int DataPrep_TapsAtRate(int tapsAt250Hz, int sampleRate);

// The rates the display chains have fixed tables for (1, 8, 25, 50 and 250
// Hz): their notch is kind 9 or 10's table, their band stage of fixed length.
SIGNALPREP_EXPORT int DataPrep_IsFixedChainRate(int sampleRate);

// Taps of the display band stage at a rate: 25 at 50 Hz, 101 at 250 Hz, none
// (0) at 1, 8 and 25 Hz, elsewhere DataPrep_TapsAtRate(101, sampleRate).
SIGNALPREP_EXPORT int DataPrep_DisplayBandTaps(int sampleRate);

// A mains notch at any sample rate shaped like kinds 9 and 10 at 250 Hz: a
// Hamming-windowed sinc band-stop over mainsHz +- 1.5 Hz (no gain at mainsHz,
// at least 20 dB down within 1.3 Hz of it and -3 dB about 4 Hz either side
// when `order` is DataPrep_TapsAtRate(71, rate)), into `order` coefficients
// (odd, at least 3). 0 and nothing written when mainsHz + 4 Hz lies above
// half the sample rate (the notch does not fit) or the order is unusable.
SIGNALPREP_EXPORT int DataPrep_NotchCoeDesign(double mainsHz, int sampleRate, double* coeffs, int order);

// FIR over raw samples: n - order outputs, output m centred on input
// m + order / 2; negative sums give 0. Always true.
SIGNALPREP_EXPORT bool DataPrep_Filter_Int(const int* in, int n, const double* coeffs, int order, int* out,
                                           int* outCount);

// FIR over stored samples around their block reference (the mean of every
// fifth sample); output m centred on input m + 2 * (order / 2), with the taps
// past the block end reading half a filter earlier. Saturates to 0..65535.
SIGNALPREP_EXPORT bool DataPrep_Filter_UnShort(const unsigned short* in, int n, const double* coeffs,
                                               int order, unsigned short* out, int* outCount);

// As DataPrep_Filter_UnShort but centred like DataPrep_Filter_Int, and around
// `reference` when useGivenReference is not 0.
SIGNALPREP_EXPORT bool DataPrep_Filter_UnShortFine(const unsigned short* in, int n, const double* coeffs,
                                                   int order, unsigned short* out, int* outCount,
                                                   int useGivenReference, unsigned short reference);

// --- DC removal and ECG-artefact removal ---

// A zeroed state, or null when memory is exhausted.
SIGNALPREP_EXPORT DealPara* DataPrep_CreateDealPara();
SIGNALPREP_EXPORT void DataPrep_ReleaseDealPara(DealPara* state);

// Process-wide method of DataPrep_RemoveDC (1, the default: exponential
// average over 256 samples; anything else: slow tracking step). Returns it.
SIGNALPREP_EXPORT int DataPrep_RemoveDCSetMethod(int method);

// False while the state still gathers its 256-sample start (`out` untouched),
// true once `count` baseline-free samples were written.
SIGNALPREP_EXPORT bool DataPrep_RemoveDC(const int* in, int* out, int count, DealPara* state);

// Baseline removal with windows chosen by the channel's zoom group and the
// ProductWork switch; writes `count` samples. True (false only for a null state).
SIGNALPREP_EXPORT bool DataPrep_RemoveDCNew(int channelCode, const int* in, int* out, int count,
                                            DealPara* state);

// The inverse of DataPrep_RemoveDCNew, for readers of what it wrote: from
// its baseline-free samples, the samples it was given, by the same windows
// (the channel's zoom group and the ProductWork switch) and the same integer
// steps of its running phase, in a state of its own (never one the removal
// uses). A new state takes the baseline before the first sample as 0, so a
// stream taken up anywhere comes back up to one constant, the baseline the
// removal held there; where two samples give the same output the integer
// steps cannot tell which came, so that constant moves by a raw step now and
// then (a few steps in ten minutes). Samples the removal never wrote as they
// come (a companded or saturated stored value) come back as near as it
// allows. True (false only for a null state); `out` may not overlap `in`.
SIGNALPREP_EXPORT bool DataPrep_RestoreDCNew(int channelCode, const int* in, int* out, int count,
                                             DealPara* state);

// Copies `in` to `out` and replaces the 15 samples around each R peak
// (index - 5 .. index + 9) with noise between the samples at both ends.
// False (nothing written) for null peaks or count < 1.
SIGNALPREP_EXPORT bool DataPrep_RemoveECGArtifact(const unsigned short* in, int n, const int* rPeaks,
                                                  int count, unsigned short* out);
}

#pragma once
// Shared signal core of the detectors: the FIR designer that SignalPrep, the
// eye-movement pass and the later detectors call.
//
// Plain C interface, callable from any thread (no state).

#include "detection/analysiscore/analysiscore_export.h"

extern "C" {

// Windowed-sinc FIR design (Hamming window) of `order` taps into `coeffs`.
//
// `low` and `high` are band edges as fractions of the Nyquist frequency
// (half the sample rate); values above 1.0 are clamped to 1.0 and negative
// values to 0. Kinds:
//   0  band-pass from `low` to `high`; a low-pass up to `high` when `low` is 0
//   2  band-pass from `low` to `high` (a high-pass when `high` is 1.0)
// A low-pass is scaled to unit gain at 0 Hz, a band-pass to unit gain at the
// middle of its band. Edges closer to 0 than about 3/order cannot be resolved
// by so few taps: such a band-pass keeps part of the DC gain.
//
// Returns 1 when `order` coefficients were written; 0 (array untouched) for a
// null array, an order below 1, an unknown kind or an empty band.
ANALYSISCORE_EXPORT int AnalysisCore_DesignFir(double low, double high, int order, double* coeffs, int kind);
}

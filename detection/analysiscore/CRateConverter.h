#pragma once
// Brings a signal from one whole-number sample rate to another: a
// windowed-sinc low-pass (Kaiser window) evaluated at every output instant,
// a polyphase filter of the rational ratio to / from. The cut-off lies below
// the lower of the two Nyquist frequencies, so nothing above the new rate's
// Nyquist folds back (anti-aliasing) and an upsampled signal gains no images.
//
// The conversion has no delay: output sample k lies at k / to seconds after
// input sample 0, and each output's taps sum to 1 (a constant stays itself).
// Past the ends of the input the first and last samples are held.
//
// Only the outputs are computed, each from the taps of its phase (the
// fraction of an input sample at which it lies) over the inputs around it.
// Each sum spreads its products over 16 partial sums by tap index (tap j to
// sum j mod 16, in tap order) and then adds sum i + 8 to sum i, then i + 4,
// i + 2 and i + 1. A decimation (the new rate divides the old) has a single
// phase; there the inputs are split by their place q within each step of
// from / to samples, each share filtered with its taps by AnalysisCore's FIR
// sums (CFirKernel.h, across neighbouring outputs) and the shares added in
// the order of q. Every build (AVX2, the baseline SSE2) forms these sums in
// that order, so the outputs are the same bit for bit on every processor.

#include "detection/analysiscore/analysiscore_export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QEL::AnalysisCore {

// Which code forms the sums of Run.
enum class RateSums {
    // The widest vectors the processor has: AVX2, else the baseline SSE2.
    Widest,
    // The baseline SSE2 build, on every processor (the same outputs as Widest).
    Baseline,
    // One output after another in scalar code, each sum in tap order: the
    // plain filter the vector builds are checked and timed against. Its
    // outputs differ from the others' only by rounding.
    Plain,
};

class ANALYSISCORE_EXPORT CRateConverter {
public:
    // Rates in samples per second; a rate below 1 gives a converter that is
    // not usable (IsUsable false, Run writes nothing).
    CRateConverter(int fromRate, int toRate);

    bool IsUsable() const { return m_up > 0; }
    // The same rate on both sides: Run copies.
    bool IsIdentity() const { return m_up == 1 && m_down == 1; }

    // Outputs for `inputs` samples: the instants k / to within the time the
    // input covers, k / to < inputs / from (one second gives `to` samples).
    std::size_t OutputCount(std::size_t inputs) const;

    void Run(const double* in, std::size_t count, std::vector<double>& out,
             RateSums sums = RateSums::Widest) const;
    // Stored samples, 32768 for zero: rounded to the nearest step and held
    // within 0 .. 65535.
    void Run(const std::uint16_t* in, std::size_t count, std::vector<std::uint16_t>& out,
             RateSums sums = RateSums::Widest) const;

private:
    // Work space of one Run.
    struct Scratch {
        // The inputs of a stretch of outputs, both ends held.
        std::vector<double> window;
        // A decimation: one input phase of the window, and its sums.
        std::vector<double> inputs;
        std::vector<double> phase;
    };
    // Outputs [first, first + outputs) into `out`, less `offset` on every input.
    template <typename Sample>
    void Sums(const Sample* in, std::size_t count, std::size_t first, int outputs, double offset,
              RateSums sums, Scratch& scratch, double* out) const;
    // The same outputs of a decimation from the window in `scratch`.
    void DecimationSums(int outputs, RateSums sums, Scratch& scratch, double* out) const;
    template <typename Sample>
    double PlainOutput(const Sample* in, std::size_t count, std::size_t k, double offset) const;

    // Ratio to / from in lowest terms.
    long long m_up = 0;
    long long m_down = 0;
    // Taps of each phase: tap j of phase p weighs input n0 - m_half + 1 + j
    // for the output at n0 + p / m_up, j < 2 m_half; the phase's row of
    // m_stride taps ends in zeros up to a whole number of 16.
    int m_half = 0;
    int m_stride = 0;
    std::vector<double> m_taps;
    // A decimation (m_up 1): the taps of input phase q, the inputs q,
    // q + m_down, ... of an output's window, at m_inputPhaseStart[q] up to
    // m_inputPhaseStart[q + 1].
    std::vector<double> m_inputPhaseTaps;
    std::vector<int> m_inputPhaseStart;
    // Whether input phase q's taps mirror themselves (their sums are folded).
    std::vector<bool> m_inputPhaseFolded;
};

} // namespace QEL::AnalysisCore

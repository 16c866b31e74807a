#pragma once
// An FIR filter applied block by block with its history carried across
// calls, so that a stream cut into blocks anywhere gives the same output as
// the whole stream at once. The sums run through CFirKernel.
//
// Output m belongs to input m (causal): out[m] = sum over t of
// taps[t] * in[m - t], earlier inputs taken from the previous calls. With
// linear-phase (symmetric) taps the output lags the input by Delay() samples.
// The stream starts from a history of zeros unless StartAt primes it.

#include "detection/analysiscore/analysiscore_export.h"

#include <vector>

namespace QEL::AnalysisCore {

class ANALYSISCORE_EXPORT CStreamFir {
public:
    // Copies the taps; null taps or a count below 1 give a filter that
    // passes its input through unchanged.
    CStreamFir(const double* taps, int count);

    int Count() const { return static_cast<int>(m_taps.size()); }
    // Lag of a symmetric filter in samples: (Count() - 1) / 2.
    int Delay() const { return Count() > 0 ? (Count() - 1) / 2 : 0; }

    // Fills the history as if `value` had been fed for ever (no start-up step).
    void StartAt(double value);
    // Forgets the history (zeros).
    void Reset();

    // n outputs for n inputs; `out` may be `in`.
    void Process(const double* in, int n, double* out);

private:
    std::vector<double> m_taps;
    // The last Count() - 1 inputs, then room for the current block.
    std::vector<double> m_work;
};

} // namespace QEL::AnalysisCore

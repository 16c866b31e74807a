#pragma once
// The input filter of a detector fed in 30-s pieces: the caller's band-pass
// taps when they were designed for the pieces' rate, otherwise the same band
// in Hz designed here with AnalysisCore_DesignFir (taps growing with the
// rate, so that the band and its edges do not depend on it). The filter
// state runs on across pieces, so a piece boundary leaves no transient.

#include "detection/analysiscore/CStreamFir.h"
#include "detection/analysiscore/analysiscore_export.h"

#include <memory>
#include <vector>

namespace QEL::AnalysisCore {

class ANALYSISCORE_EXPORT CBandStream {
public:
    // A band-pass of [lowHz, highHz] with about `seconds` of taps at `rate`;
    // `taps` (the caller's, may be empty) are used instead when
    // `tapsRate` == `rate`.
    CBandStream(double lowHz, double highHz, double seconds, int rate, const std::vector<double>& taps,
                int tapsRate);

    // Lag of the output behind the input, in samples.
    int Delay() const { return m_fir->Delay(); }
    // Filters stored samples (32768 for zero) into microvolts.
    void Process(const unsigned short* samples, int n, std::vector<double>& out);
    // Filters values.
    void Process(const double* in, int n, std::vector<double>& out);

    // The taps of the band at `rate` (odd count of about `seconds` x rate).
    static std::vector<double> Design(double lowHz, double highHz, double seconds, int rate);

private:
    std::unique_ptr<CStreamFir> m_fir;
    std::vector<double> m_work;
};

} // namespace QEL::AnalysisCore

#pragma once
// The input filter of a detector fed in 30-s pieces: the caller's band-pass
// taps when they were designed for the pieces' rate, otherwise the same band
// in Hz designed here with AnalysisCore_DesignFir (taps growing with the
// rate, so that the band and its edges do not depend on it). The filter
// state runs on across pieces, so a piece boundary leaves no transient.
// A windowed band-pass of a second's taps still passes a little of 0 Hz;
// a band whose power a detector reads may have that taken off (Dc::Blocked),
// so that an electrode's offset or a slow drift moves none of it.

#include "detection/analysiscore/CStreamFir.h"
#include "detection/analysiscore/analysiscore_export.h"

#include <memory>
#include <vector>

namespace QEL::AnalysisCore {

class ANALYSISCORE_EXPORT CBandStream {
public:
    enum class Dc { Passed, Blocked };

    // A band-pass of [lowHz, highHz] with about `seconds` of taps at `rate`;
    // `taps` (the caller's, may be empty) are used instead when
    // `tapsRate` == `rate`. Dc::Blocked: the taps' gain at 0 Hz taken off (WithoutDc).
    CBandStream(double lowHz, double highHz, double seconds, int rate, const std::vector<double>& taps,
                int tapsRate, Dc dc = Dc::Passed);
    // The same filter in the same state: the copy filters on from where this one is.
    CBandStream(const CBandStream& other);
    CBandStream& operator=(const CBandStream&) = delete;

    // Lag of the output behind the input, in samples.
    int Delay() const { return m_fir->Delay(); }
    // Filters stored samples (32768 for zero) into microvolts.
    void Process(const unsigned short* samples, int n, std::vector<double>& out);
    // Filters values.
    void Process(const double* in, int n, std::vector<double>& out);

    // The taps of the band at `rate` (odd count of about `seconds` x rate).
    static std::vector<double> Design(double lowHz, double highHz, double seconds, int rate);
    // Symmetric taps less a Hamming window of their length scaled to their
    // sum: nothing passes at 0 Hz, and still symmetric, a linear drift gives
    // nothing either. The window's spectrum falls 43 dB within 2 / length
    // of 0 Hz, so a band from there up keeps its gains to a fraction of
    // what was taken off.
    static std::vector<double> WithoutDc(std::vector<double> taps);

private:
    std::unique_ptr<CStreamFir> m_fir;
    std::vector<double> m_work;
};

} // namespace QEL::AnalysisCore

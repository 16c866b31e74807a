/*
 * Band-passes a sample stream piece by piece. The constructor settles the taps, given or designed,
 * optionally takes their DC gain off and hands them to a CStreamFir; both Process overloads end in
 * that one filter, so their calls share its state and must come in stream order.
 */
#include "detection/analysiscore/CBandStream.h"

#include "detection/analysiscore/AnalysisCore.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace QEL::AnalysisCore {

std::vector<double> CBandStream::Design(double lowHz, double highHz, double seconds, int rate) {
    // Setting the lowest bit makes the count odd, which centres the filter on a tap: 1 s at 200 Hz
    // gives 201.
    int count = static_cast<int>(std::lround(seconds * rate)) | 1;
    std::vector<double> taps(static_cast<std::size_t>(count));
    const double nyquist = rate / 2.0;
    // A band wholly above Nyquist is clamped to nothing and yields no taps.
    if (AnalysisCore_DesignFir(lowHz / nyquist, highHz / nyquist, count, taps.data(), 0) != 1)
        taps.clear();
    return taps;
}

std::vector<double> CBandStream::WithoutDc(std::vector<double> taps) {
    const std::size_t n = taps.size();
    if (n < 2)
        return taps;
    std::vector<double> window(n);
    double sum = 0.0, windowSum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        window[i] = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                           static_cast<double>(n - 1));
        sum += taps[i];
        windowSum += window[i];
    }
    for (std::size_t i = 0; i < n; ++i)
        taps[i] -= sum * window[i] / windowSum;
    return taps;
}

CBandStream::CBandStream(double lowHz, double highHz, double seconds, int rate,
                         const std::vector<double>& taps, int tapsRate, Dc dc) {
    std::vector<double> own = !taps.empty() && tapsRate == rate ? taps : Design(lowHz, highHz, seconds, rate);
    if (dc == Dc::Blocked)
        own = WithoutDc(std::move(own));
    m_fir = std::make_unique<CStreamFir>(own.data(), static_cast<int>(own.size()));
}

// m_work is left out, being scratch space that is resized before each use.
CBandStream::CBandStream(const CBandStream& other) : m_fir(std::make_unique<CStreamFir>(*other.m_fir)) {}

void CBandStream::Process(const unsigned short* samples, int n, std::vector<double>& out) {
    m_work.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        m_work[i] = static_cast<double>(samples[i]) - 32768.0;
    Process(m_work.data(), n, out);
}

// `in` must not point into `out`, which resize may move.
void CBandStream::Process(const double* in, int n, std::vector<double>& out) {
    out.resize(static_cast<std::size_t>(n));
    m_fir->Process(in, n, out.data());
}

} // namespace QEL::AnalysisCore

#include "detection/analysiscore/CRateConverter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace QEL::AnalysisCore {

namespace {

// Kaiser window for about 80 dB of stop-band attenuation.
constexpr double kBeta = 7.857;
// Zero crossings of the sinc on each side of its centre.
constexpr double kZeroCrossings = 24.0;
// The cut-off as a share of the lower Nyquist frequency: the transition band
// ends about there, so what folds back is attenuated.
constexpr double kCutoffShare = 0.9;

double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 60 && term > 1e-12 * sum; ++k) {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
    }
    return sum;
}

} // namespace

CRateConverter::CRateConverter(int fromRate, int toRate) {
    if (fromRate < 1 || toRate < 1)
        return;
    const long long g = std::gcd(fromRate, toRate);
    m_up = toRate / g;
    m_down = fromRate / g;
    if (IsIdentity())
        return;
    // Cut-off in cycles per input sample.
    const double cutoff =
        0.5 * kCutoffShare * std::min(1.0, static_cast<double>(m_up) / static_cast<double>(m_down));
    m_half = static_cast<int>(std::ceil(kZeroCrossings / (2.0 * cutoff)));
    const int width = 2 * m_half;
    const double norm = BesselI0(kBeta);
    m_taps.assign(static_cast<std::size_t>(m_up) * width, 0.0);
    for (long long p = 0; p < m_up; ++p) {
        double* taps = m_taps.data() + p * width;
        double sum = 0.0;
        for (int j = 0; j < width; ++j) {
            const double d = static_cast<double>(p) / static_cast<double>(m_up) + m_half - 1 - j;
            const double x = d / m_half;
            if (std::abs(x) >= 1.0)
                continue;
            const double arg = 2.0 * cutoff * d;
            const double sinc = arg == 0.0 ? 1.0 : std::sin(M_PI * arg) / (M_PI * arg);
            taps[j] = 2.0 * cutoff * sinc * BesselI0(kBeta * std::sqrt(1.0 - x * x)) / norm;
            sum += taps[j];
        }
        for (int j = 0; j < width; ++j)
            taps[j] /= sum;
    }
}

std::size_t CRateConverter::OutputCount(std::size_t inputs) const {
    if (!IsUsable() || inputs == 0)
        return 0;
    return static_cast<std::size_t>((static_cast<long long>(inputs) * m_up + m_down - 1) / m_down);
}

template <typename Sample>
double CRateConverter::Output(const Sample* in, std::size_t count, std::size_t k, double offset) const {
    const long long position = static_cast<long long>(k) * m_down;
    const long long n0 = position / m_up;
    const int width = 2 * m_half;
    const double* taps = m_taps.data() + (position % m_up) * width;
    const long long first = n0 - m_half + 1;
    const long long last = static_cast<long long>(count) - 1;
    double sum = 0.0;
    if (first >= 0 && first + width - 1 <= last) {
        const Sample* x = in + first;
        for (int j = 0; j < width; ++j)
            sum += taps[j] * (static_cast<double>(x[j]) - offset);
        return sum;
    }
    for (int j = 0; j < width; ++j) {
        const long long i = std::clamp(first + j, 0LL, last);
        sum += taps[j] * (static_cast<double>(in[i]) - offset);
    }
    return sum;
}

void CRateConverter::Run(const double* in, std::size_t count, std::vector<double>& out) const {
    out.clear();
    if (IsIdentity()) {
        out.assign(in, in + count);
        return;
    }
    out.resize(OutputCount(count));
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = Output(in, count, k, 0.0);
}

void CRateConverter::Run(const std::uint16_t* in, std::size_t count, std::vector<std::uint16_t>& out) const {
    out.clear();
    if (IsIdentity()) {
        out.assign(in, in + count);
        return;
    }
    out.resize(OutputCount(count));
    for (std::size_t k = 0; k < out.size(); ++k) {
        const double v = std::round(Output(in, count, k, 32768.0)) + 32768.0;
        out[k] = static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0));
    }
}

} // namespace QEL::AnalysisCore

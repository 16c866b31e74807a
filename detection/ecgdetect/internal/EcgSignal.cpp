/*
 * Splits a recording into one-minute steps and reads each with margins through the data-supply
 * callback, then offers the interpolation, filtering and slope used on such samples. Read fills a
 * Window, whose start and rate let At turn a time into a fractional index. ZeroPhase and
 * CentralSlope work on plain vectors and keep nothing between calls.
 */
#include "detection/ecgdetect/internal/EcgSignal.h"

#include <algorithm>
#include <cmath>

namespace QEL::EcgDetect {

double Window::At(double ms) const {
    if (x.empty()) {
        return 0.0;
    }
    const double i = IndexOf(ms);
    if (i <= 0.0) {
        return x.front();
    }
    const auto last = static_cast<double>(x.size() - 1);
    if (i >= last) {
        return x.back();
    }
    const auto k = static_cast<std::size_t>(i);
    const double f = i - static_cast<double>(k);
    // Both ends have returned above, so k + 1 is a valid index here.
    return x[k] + f * (x[k + 1] - x[k]);
}

int CSignalReader::Steps() const {
    if (!m_spec.IsTold() || m_spec.lengthSeconds <= 0) {
        return 0;
    }
    // Rounds up, so a partial last minute gets its own step: 150 s gives (150000 + 59999) / 60000
    // = 3.
    return (m_spec.LengthMs() + kStepMs - 1) / kStepMs;
}

bool CSignalReader::Read(int step, Window& window, int& coreFromMs, int& coreToMs) {
    window.x.clear();
    window.rate = m_spec.rate;
    coreFromMs = step * kStepMs;
    coreToMs = std::min(coreFromMs + kStepMs, m_spec.LengthMs());
    if (m_source.callback == nullptr || coreFromMs >= coreToMs) {
        return false;
    }
    // With a 3000 ms margin, step 1 of 185 s has the core 60000 to 120000 and reads 57000 to
    // 123000.
    const int from = std::max(0, coreFromMs - m_marginMs);
    const int to = std::min(m_spec.LengthMs(), coreToMs + m_marginMs);
    const int lengthMs = to - from;
    const std::size_t n = static_cast<std::size_t>(static_cast<long long>(lengthMs) * m_spec.rate / 1000);
    const uint16_t* samples = m_source.callback(m_source.context, m_kind, from, lengthMs);
    if (samples == nullptr || n == 0) {
        return false;
    }
    window.startMs = from;
    window.x.assign(samples, samples + n);
    return true;
}

void ZeroPhase(const AnalysisCore::CIirFilter& design, std::vector<double>& x) {
    if (x.empty() || design.IsPassThrough()) {
        return;
    }
    AnalysisCore::CIirFilter f = design;
    f.StartAt(x.front());
    f.Process(x.data(), static_cast<int>(x.size()), x.data());
    std::reverse(x.begin(), x.end());
    // The reversed data begins with the last filtered value, so the state is set anew.
    f.StartAt(x.front());
    f.Process(x.data(), static_cast<int>(x.size()), x.data());
    std::reverse(x.begin(), x.end());
}

void CentralSlope(const std::vector<double>& x, double rate, std::vector<double>& slope) {
    const std::size_t n = x.size();
    slope.assign(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        slope[i] = std::fabs(x[i + 1] - x[i - 1]) * rate / 2.0;
    }
}

} // namespace QEL::EcgDetect

#include "detection/arousal/internal/CArousalDetector.h"

#include <algorithm>

namespace QEL::Arousal {

namespace {

constexpr int kTaps = 255;
constexpr double kTiny = 1e-9;

} // namespace

bool CArousalDetector::SetThresh(int rate, const double* coeffs, int count) {
    if (rate < 50 || rate > 2000)
        return false;
    m_tapsRate = rate;
    m_taps.clear();
    if (coeffs != nullptr && count == kTaps)
        m_taps.assign(coeffs, coeffs + count);
    m_rate = 0;
    m_closed.clear();
    m_result.clear();
    return true;
}

void CArousalDetector::Start(int rate) {
    m_rate = rate;
    const double seconds = kTaps / 250.0;
    m_bands[kBeta] = {};
    m_bands[kBeta].filter = std::make_unique<CBandStream>(16.0, 35.0, seconds, rate, m_taps, m_tapsRate);
    m_bands[kAlpha] = {};
    m_bands[kAlpha].filter =
        std::make_unique<CBandStream>(8.0, 12.0, seconds, rate, std::vector<double>{}, 0);
    m_bands[kSigma] = {};
    m_bands[kSigma].filter =
        std::make_unique<CBandStream>(12.0, 16.0, seconds, rate, std::vector<double>{}, 0);
    m_second = 0;
    m_betaBaseline.Clear();
    m_alphaBaseline.Clear();
    m_runFirst = -1;
    m_lastRunEnd = -1000;
    m_closed.clear();
}

bool CArousalDetector::Feed(const unsigned short* samples, int count) {
    if (samples == nullptr || count <= 0 || count % 30 != 0)
        return false;
    const int rate = count / 30;
    if (rate < 50 || rate > 2000 || (m_rate != 0 && rate != m_rate))
        return false;
    if (m_rate == 0)
        Start(rate);
    for (BandPower& band : m_bands) {
        band.filter->Process(samples, count, m_work);
        const int delay = band.filter->Delay();
        for (int i = 0; i < count; ++i, ++band.outputs) {
            // Output m belongs to input m - delay.
            if (band.outputs < delay)
                continue;
            band.sum += m_work[i] * m_work[i];
            if (++band.taken == m_rate) {
                band.seconds.push_back(band.sum / m_rate);
                band.sum = 0.0;
                band.taken = 0;
            }
        }
    }
    std::size_t ready = m_bands[0].seconds.size();
    for (const BandPower& band : m_bands)
        ready = std::min(ready, band.seconds.size());
    for (std::size_t k = 0; k < ready; ++k)
        Decide(m_bands[kBeta].seconds[k], m_bands[kAlpha].seconds[k], m_bands[kSigma].seconds[k]);
    for (BandPower& band : m_bands)
        band.seconds.erase(band.seconds.begin(), band.seconds.begin() + static_cast<std::ptrdiff_t>(ready));
    return true;
}

void CArousalDetector::Decide(double beta, double alpha, double sigma) {
    bool shifted = false;
    if (m_betaBaseline.Size() >= kStableSeconds) {
        const bool spindle = sigma > alpha && sigma > beta;
        shifted = !spindle && (beta >= kBetaRatio * (m_betaBaseline.Median() + kTiny) ||
                               alpha >= kAlphaRatio * (m_alphaBaseline.Median() + kTiny));
    }
    if (shifted) {
        if (m_runFirst < 0)
            m_runFirst = m_second;
    } else {
        if (m_runFirst >= 0)
            CloseRun();
        m_betaBaseline.Push(beta);
        m_alphaBaseline.Push(alpha);
    }
    ++m_second;
}

bool CArousalDetector::Reportable(std::int64_t first, std::int64_t last) const {
    const std::int64_t length = last - first + 1;
    return length >= kMinSeconds && length <= kMaxSeconds && first >= kStableSeconds &&
           first - m_lastRunEnd > kStableSeconds;
}

void CArousalDetector::CloseRun() {
    const std::int64_t last = m_second - 1;
    if (Reportable(m_runFirst, last))
        m_closed.push_back(
            {0, static_cast<int32_t>(m_runFirst), static_cast<int32_t>(last - m_runFirst + 1), 0});
    // Only a shift of 3 s or more breaks the stable sleep.
    if (last - m_runFirst + 1 >= kMinSeconds)
        m_lastRunEnd = last;
    m_runFirst = -1;
}

const std::vector<ArousalEvent>& CArousalDetector::Result() {
    m_result = m_closed;
    if (m_runFirst >= 0 && Reportable(m_runFirst, m_second - 1))
        m_result.push_back(
            {0, static_cast<int32_t>(m_runFirst), static_cast<int32_t>(m_second - m_runFirst), 0});
    return m_result;
}

} // namespace QEL::Arousal

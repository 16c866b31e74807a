#include "tools/src/synth-night/CCardiacSource.h"

#include <algorithm>
#include <cmath>

namespace QEL::Tools::SynthNight {

namespace {

constexpr double kBefore = 0.25; // template start before the R peak, s
constexpr double kAfter = 0.45;
constexpr double kPulseDelay = 0.22;
constexpr double kPulseLength = 0.9;

double Bump(double u, double centre, double width) {
    const double x = (u - centre) / width;
    return std::exp(-x * x);
}

} // namespace

CCardiacSource::CCardiacSource(const SynthPlan& plan) : m_plan(plan) {
    const int n = static_cast<int>((kBefore + kAfter) * kTableHz);
    m_qrs.resize(n);
    m_ectopicQrs.resize(n);
    for (int i = 0; i < n; ++i) {
        const double u = double(i) / kTableHz - kBefore;
        m_qrs[i] = static_cast<float>(0.15 * Bump(u, -0.16, 0.025) - 0.12 * Bump(u, -0.025, 0.008) +
                                      Bump(u, 0.0, 0.009) - 0.28 * Bump(u, 0.027, 0.009) +
                                      0.32 * Bump(u, 0.26, 0.045));
        m_ectopicQrs[i] = static_cast<float>(-0.2 * Bump(u, -0.04, 0.02) + 1.1 * Bump(u, 0.0, 0.025) -
                                             0.45 * Bump(u, 0.06, 0.025) - 0.35 * Bump(u, 0.3, 0.06));
    }
    const int m = static_cast<int>(kPulseLength * kTableHz);
    m_pulse.resize(m);
    for (int i = 0; i < m; ++i) {
        const double u = double(i) / kTableHz;
        m_pulse[i] = static_cast<float>(Bump(u, 0.15, 0.07) + 0.35 * Bump(u, 0.4, 0.1));
        m_pulseMean += m_pulse[i];
    }
    // The average a beat contributes at 60 per minute comes off the whole
    // channel, so the wave sits about zero without a step at each beat's
    // table (a step there would move the foot the PTT measures).
    m_pulseMean /= kTableHz;
    // A clear foot for the pulse transit time: a straight rise over 80 ms
    // from the foot, an exponential fall, tapered to 0 at the table's end.
    // The table starts and ends at 0, so the wave has no step at a foot; the
    // average a beat contributes at 60 per minute comes off the whole
    // channel instead.
    m_footedPulse.resize(m);
    for (int i = 0; i < m; ++i) {
        const double u = double(i) / kTableHz;
        const double taper = std::min(1.0, (kPulseLength - u) / 0.2);
        m_footedPulse[i] = static_cast<float>(u < 0.08 ? u / 0.08 : std::exp(-(u - 0.08) / 0.2) * taper);
        m_footedMean += m_footedPulse[i];
    }
    m_footedMean /= kTableHz;
}

void CCardiacSource::AddBeats(int second, int rateHz, float gain, double before, double after, double delay,
                              const std::vector<float>& normal, const std::vector<float>* ectopic, float* out,
                              const std::vector<float>* delays) const {
    const auto& beats = m_plan.beats;
    auto it = std::lower_bound(beats.begin(), beats.end(), second - after - delay);
    for (; it != beats.end() && *it + delay - before < second + 1.0; ++it) {
        const std::size_t index = static_cast<std::size_t>(it - beats.begin());
        // Ectopic 1 is a ventricular beat; 2 (a premature narrow beat) keeps the normal shape.
        const std::vector<float>& table =
            ectopic != nullptr && index < m_plan.ectopic.size() && m_plan.ectopic[index] == 1 ? *ectopic
                                                                                              : normal;
        const double beatDelay = delays != nullptr && index < delays->size() ? (*delays)[index] : delay;
        const double origin = *it + beatDelay - before; // time of table entry 0
        const int first = std::max(0, static_cast<int>(std::ceil((origin - second) * rateHz)));
        const int last =
            std::min(rateHz, static_cast<int>(std::ceil((origin + before + after - second) * rateHz)));
        for (int i = first; i < last; ++i) {
            // The nearest table entry: truncating would draw every wave late.
            const int k = static_cast<int>(std::lround((second + double(i) / rateHz - origin) * kTableHz));
            if (k >= 0 && k < static_cast<int>(table.size()))
                out[i] += gain * table[static_cast<std::size_t>(k)];
        }
    }
}

void CCardiacSource::AddEcg(int second, int rateHz, float gain, float* out) const {
    AddBeats(second, rateHz, gain, kBefore, kAfter, 0.0, m_qrs, &m_ectopicQrs, out);
}

void CCardiacSource::AddPulse(int second, int rateHz, float gain, float* out) const {
    if (!m_plan.pulseDelayS.empty()) {
        for (int i = 0; i < rateHz; ++i)
            out[i] -= gain * static_cast<float>(m_footedMean);
        AddBeats(second, rateHz, gain, 0.0, kPulseLength, kPulseDelay, m_footedPulse, nullptr, out,
                 &m_plan.pulseDelayS);
        return;
    }
    for (int i = 0; i < rateHz; ++i)
        out[i] -= gain * static_cast<float>(m_pulseMean);
    AddBeats(second, rateHz, gain, 0.0, kPulseLength, kPulseDelay, m_pulse, nullptr, out);
}

void CCardiacSource::AddStShift(int second, int rateHz, float* out) const {
    if (m_plan.stShiftUv.empty())
        return;
    const auto& beats = m_plan.beats;
    auto it = std::lower_bound(beats.begin(), beats.end(), second - kAfter);
    for (; it != beats.end() && *it < second + 1.0; ++it) {
        const std::size_t index = static_cast<std::size_t>(it - beats.begin());
        const double shift = index < m_plan.stShiftUv.size() ? m_plan.stShiftUv[index] : 0.0;
        if (shift == 0.0)
            continue;
        for (int i = 0; i < rateHz; ++i) {
            const double u = second + double(i) / rateHz - *it;
            if (u < 0.04 || u > 0.45)
                continue;
            out[i] += static_cast<float>(shift * std::min({1.0, (u - 0.04) / 0.02, (0.45 - u) / 0.1}));
        }
    }
}

double CCardiacSource::RateAt(int second) const {
    const auto& beats = m_plan.beats;
    const auto end = std::upper_bound(beats.begin(), beats.end(), second + 1.0);
    const auto count = end - beats.begin();
    if (count < 2)
        return 0.0;
    const auto n = std::min<std::ptrdiff_t>(4, count - 1);
    return 60.0 * static_cast<double>(n) / (*(end - 1) - *(end - 1 - n));
}

} // namespace QEL::Tools::SynthNight

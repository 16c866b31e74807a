/*
 * Builds one second-order notch for each mains frequency the sample rate can carry, and uses the
 * same list of frequencies to measure the hum and to remove it. The constructor settles both lists
 * once. Remove then runs the notches one after the other over the signal in place, while Amplitude
 * only reads it. With empty lists Remove changes nothing and Amplitude returns 0.
 */
#include "detection/ecgdetect/internal/CMainsHum.h"

#include "detection/ecgdetect/internal/EcgSignal.h"

#include <algorithm>
#include <cmath>

namespace QEL::EcgDetect {

CMainsHum::CMainsHum(int rate) : m_rate(rate) {
    // The audio cookbook's notch of this quality, below this share of the
    // highest frequency the rate carries.
    constexpr double kQuality = 4.0;
    constexpr double kBelowNyquist = 0.9;
    for (const double hz : {50.0, 60.0}) {
        // The limit is 0.45 of the rate: at 125 Hz it is 56.25 Hz, so 50 Hz gets a notch and 60 Hz
        // does not.
        if (hz >= kBelowNyquist * 0.5 * rate) {
            continue;
        }
        m_hz.push_back(hz);
        const double w = 2.0 * M_PI * hz / rate;
        const double alpha = std::sin(w) / (2.0 * kQuality);
        const double a0 = 1.0 + alpha;
        AnalysisCore::CIirFilter::Section s;
        s.b0 = 1.0 / a0;
        s.b1 = -2.0 * std::cos(w) / a0;
        s.b2 = 1.0 / a0;
        s.a1 = s.b1;
        s.a2 = (1.0 - alpha) / a0;
        m_notches.emplace_back(std::vector<AnalysisCore::CIirFilter::Section>{s});
    }
}

void CMainsHum::Remove(std::vector<double>& x) const {
    for (const AnalysisCore::CIirFilter& notch : m_notches) {
        ZeroPhase(notch, x);
    }
}

double CMainsHum::Amplitude(const std::vector<double>& x, std::size_t from, std::size_t n) const {
    if (n < 2) {
        return 0.0;
    }
    const double first = x[from];
    const double step = (x[from + n - 1] - first) / static_cast<double>(n - 1);
    double largest = 0.0;
    for (const double hz : m_hz) {
        // Goertzel's recurrence: the power of one frequency at a multiply per sample.
        const double coefficient = 2.0 * std::cos(2.0 * M_PI * hz / m_rate);
        double s1 = 0.0;
        double s2 = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const double v = x[from + k] - first - step * static_cast<double>(k);
            const double s0 = v + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2);
        // A sine of amplitude A over whole periods gives a root of A x n / 2, so this factor
        // returns A in the signal's own units.
        largest = std::max(largest, 2.0 * std::sqrt(power) / static_cast<double>(n));
    }
    return largest;
}

} // namespace QEL::EcgDetect

/*
 * Designs Butterworth filters as lists of second-order sections and runs samples through them in
 * series, each section's output feeding the next. Every section owns two consecutive state values,
 * sized on construction, which carry over from one call to the next until Reset or StartAt
 * overwrites them.
 */
#include "detection/analysiscore/CIirFilter.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace QEL::AnalysisCore {

namespace {

enum class Pass { Low, High };

// Keeping the cut-off below half the rate keeps the tangent in the design positive and finite. A
// NaN fails these comparisons and is rejected too.
bool ValidDesign(int order, double cutoffHz, double rateHz) {
    return order >= 1 && order <= 16 && rateHz > 0.0 && cutoffHz > 0.0 && cutoffHz < rateHz / 2.0;
}

// Analog prototype poles in pairs of quality factor Q, plus one real pole for
// odd orders; each mapped through the bilinear transform.
std::vector<CIirFilter::Section> Butterworth(int order, double cutoffHz, double rateHz, Pass pass) {
    std::vector<CIirFilter::Section> sections;
    const double k = std::tan(std::numbers::pi * cutoffHz / rateHz);
    for (int pair = 0; pair < order / 2; ++pair) {
        // Order 2 gives one pair with q = 0.707; order 4 gives q = 1.307 and 0.541.
        const double q = 1.0 / (2.0 * std::sin(std::numbers::pi * (2 * pair + 1) / (2.0 * order)));
        const double norm = 1.0 / (1.0 + k / q + k * k);
        CIirFilter::Section s;
        if (pass == Pass::Low) {
            // The numerator sums to 4k² * norm, as does 1 + a1 + a2, so a constant passes with
            // gain 1. In the high-pass branch it sums to 0, which blocks a constant.
            s.b0 = k * k * norm;
            s.b1 = 2.0 * s.b0;
        } else {
            s.b0 = norm;
            s.b1 = -2.0 * s.b0;
        }
        s.b2 = s.b0;
        s.a1 = 2.0 * (k * k - 1.0) * norm;
        s.a2 = (1.0 - k / q + k * k) * norm;
        sections.push_back(s);
    }
    if (order % 2 != 0) {
        // The real pole needs only a first-order section: b2 and a2 stay 0, and so does its second
        // state value.
        CIirFilter::Section s;
        s.b0 = pass == Pass::Low ? k / (k + 1.0) : 1.0 / (k + 1.0);
        s.b1 = pass == Pass::Low ? s.b0 : -s.b0;
        s.a1 = (k - 1.0) / (k + 1.0);
        sections.push_back(s);
    }
    return sections;
}

} // namespace

CIirFilter::CIirFilter(std::vector<Section> sections) : m_sections(std::move(sections)) {
    Reset();
}

CIirFilter CIirFilter::ButterworthLowPass(int order, double cutoffHz, double rateHz) {
    if (!ValidDesign(order, cutoffHz, rateHz)) {
        return CIirFilter();
    }
    return CIirFilter(Butterworth(order, cutoffHz, rateHz, Pass::Low));
}

CIirFilter CIirFilter::ButterworthHighPass(int order, double cutoffHz, double rateHz) {
    if (!ValidDesign(order, cutoffHz, rateHz)) {
        return CIirFilter();
    }
    return CIirFilter(Butterworth(order, cutoffHz, rateHz, Pass::High));
}

CIirFilter CIirFilter::ButterworthBandPass(int order, double lowHz, double highHz, double rateHz) {
    if (!ValidDesign(order, lowHz, rateHz) || !ValidDesign(order, highHz, rateHz) || highHz <= lowHz) {
        return CIirFilter();
    }
    // The result has twice `order` poles, as each of the two designs brings its own.
    std::vector<Section> sections = Butterworth(order, lowHz, rateHz, Pass::High);
    for (const Section& s : Butterworth(order, highHz, rateHz, Pass::Low)) {
        sections.push_back(s);
    }
    return CIirFilter(std::move(sections));
}

void CIirFilter::Reset() {
    m_state.assign(2 * m_sections.size(), 0.0);
}

void CIirFilter::StartAt(double value) {
    // Steady state of each section for a constant input, passed on to the next.
    double x = value;
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        const Section& s = m_sections[i];
        // Gain for a constant input: 1 for the low-pass sections designed above, 0 for the
        // high-pass ones. After StartAt(5), a band-pass therefore has its low-pass sections
        // settled at 0.
        const double gain = (s.b0 + s.b1 + s.b2) / (1.0 + s.a1 + s.a2);
        const double y = gain * x;
        // The second state value comes first because the first one includes it.
        m_state[2 * i + 1] = s.b2 * x - s.a2 * y;
        m_state[2 * i] = s.b1 * x - s.a1 * y + m_state[2 * i + 1];
        x = y;
    }
}

double CIirFilter::Step(double x) {
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        const Section& s = m_sections[i];
        double& z1 = m_state[2 * i];
        double& z2 = m_state[2 * i + 1];
        const double y = s.b0 * x + z1;
        // z1 must take the old z2, from the previous sample, before the next line replaces it.
        z1 = s.b1 * x - s.a1 * y + z2;
        z2 = s.b2 * x - s.a2 * y;
        x = y;
    }
    return x;
}

void CIirFilter::Process(const double* in, int n, double* out) {
    for (int i = 0; i < n; ++i) {
        // Each input is read before its output is written, which is what lets both share one
        // buffer.
        out[i] = Step(in[i]);
    }
}

} // namespace QEL::AnalysisCore

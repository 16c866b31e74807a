/*
 * Process folds each sample into a running sum and the extremes; the sample that fills a window
 * makes it append Value() and reset, so a partial window carries over to the next call.
 */
#include "detection/analysiscore/CWindowEnvelope.h"

#include <algorithm>
#include <cmath>

namespace QEL::AnalysisCore {

CWindowEnvelope::CWindowEnvelope(int windowSamples, EnvelopeMeasure measure)
    : m_window(std::max(1, windowSamples)), m_measure(measure) {}

// The extremes need no clearing: a count of 0 makes the next sample overwrite them.
void CWindowEnvelope::Reset() {
    m_taken = 0;
    m_sum = 0.0;
}

// Needs at least one sample, as it divides by the count. For 3 and -4, MeanAbs gives 3.5, PeakAbs
// 4 and PeakToPeak 7.
double CWindowEnvelope::Value() const {
    switch (m_measure) {
        case EnvelopeMeasure::Rms:
            return std::sqrt(m_sum / m_taken);
        case EnvelopeMeasure::MeanAbs:
            return m_sum / m_taken;
        case EnvelopeMeasure::PeakAbs:
            return std::max(std::fabs(m_min), std::fabs(m_max));
        case EnvelopeMeasure::PeakToPeak:
            return m_max - m_min;
    }
    return 0.0;
}

void CWindowEnvelope::Process(const double* x, int n, std::vector<double>& out) {
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        if (m_taken == 0) {
            m_min = v;
            m_max = v;
        } else {
            m_min = std::min(m_min, v);
            m_max = std::max(m_max, v);
        }
        m_sum += m_measure == EnvelopeMeasure::Rms ? v * v : std::fabs(v);
        if (++m_taken == m_window) {
            out.push_back(Value());
            Reset();
        }
    }
}

} // namespace QEL::AnalysisCore

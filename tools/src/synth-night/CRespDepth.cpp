/*
 * Works out how far a planned event lowers the breaths, and in reverse which flow drop gives a
 * wanted depth. Measure and DropFor both compare the mean excursion of the breaths from Inside
 * with the reference from Baseline. The object keeps references, so the breaths and the event list
 * must outlive it. Breaths must be in onset order, since the walks stop at the first one past
 * their window.
 */
#include "tools/src/synth-night/CRespDepth.h"

#include "tools/src/synth-night/CBreathPlanner.h"
#include "tools/src/synth-night/CBreathShape.h"
#include "tools/src/synth-night/CRespEventShape.h"

#include <algorithm>

namespace QEL::Tools::SynthNight {

namespace {

// Where in a breath its flow peaks and its flow troughs.
constexpr double kPeakU = CBreathShape::kInspiration / 2.0;
// Halfway through the rest of the breath: if kInspiration were 0.4, the peak would sit at 0.2 and
// the trough at 0.7.
constexpr double kTroughU = (1.0 + CBreathShape::kInspiration) / 2.0;

} // namespace

CRespDepth::CRespDepth(const std::vector<SynthBreath>& breaths, const std::vector<const SynthEvent*>& events)
    : m_breaths(breaths), m_events(events) {}

// With a null event both factors are 1, which gives the undisturbed excursion.
double CRespDepth::Excursion(const SynthBreath& b, const SynthEvent* e) const {
    const double peak = CRespEventShape::During(e, b.onsetS + kPeakU * b.periodS).flow;
    const double trough = CRespEventShape::During(e, b.onsetS + kTroughU * b.periodS).flow;
    return b.amplitude * (peak * CBreathShape::Flow(kPeakU) - trough * CBreathShape::Flow(kTroughU));
}

bool CRespDepth::Stable(const SynthBreath& b) const {
    for (const SynthEvent* e : m_events) {
        // An event from 100 to 120 s rules out breaths that end after 98.5 and begin before 130.
        if (b.EndS() > e->startS - CRespEventShape::kRampS && b.onsetS < e->EndS() + kRecoveryS) {
            return false;
        }
    }
    return true;
}

double CRespDepth::Baseline(const SynthEvent& e) const {
    double sum = 0.0;
    int count = 0;
    for (std::size_t k = CBreathPlanner::At(m_breaths, e.startS - kBaselineS); k < m_breaths.size(); ++k) {
        const SynthBreath& b = m_breaths[k];
        if (b.EndS() > e.startS) {
            break;
        }
        // The onset is tested again because the walk may begin at a breath that started before the
        // window.
        if (b.onsetS >= e.startS - kBaselineS && Stable(b)) {
            sum += Excursion(b, nullptr);
            ++count;
        }
    }
    // Without a stable breath the shape's own excursion stands in, which avoids dividing by a zero
    // count.
    return count > 0 ? sum / count : CBreathShape::kFlowExcursion;
}

std::vector<const SynthBreath*> CRespDepth::Inside(const SynthEvent& e) const {
    std::vector<const SynthBreath*> inside;
    // An event from 100 to 110 s leaves 101.5 to 109, and a breath must fit in it whole.
    const double from = e.startS + CRespEventShape::kRampS;
    const double to = e.EndS() - kRampOutS;
    for (std::size_t k = CBreathPlanner::At(m_breaths, from); k < m_breaths.size(); ++k) {
        const SynthBreath& b = m_breaths[k];
        if (b.onsetS >= to) {
            break;
        }
        if (b.onsetS >= from && b.EndS() <= to) {
            inside.push_back(&b);
        }
    }
    return inside;
}

double CRespDepth::Measure(const SynthEvent& e) const {
    const std::vector<const SynthBreath*> inside = Inside(e);
    if (inside.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (const SynthBreath* b : inside) {
        sum += Excursion(*b, &e);
    }
    return 1.0 - sum / inside.size() / Baseline(e);
}

// Solves Measure for the drop: with baseline 2, inside mean 2.2 and depth 0.5 it is 1 - 0.5 * 2 /
// 2.2, about 0.545. Breaths already shallower than the target give 0, and the upper limit keeps a
// trace of flow.
double CRespDepth::DropFor(const SynthEvent& e, double depth) const {
    const std::vector<const SynthBreath*> inside = Inside(e);
    if (inside.empty()) {
        return depth;
    }
    double sum = 0.0;
    for (const SynthBreath* b : inside) {
        sum += Excursion(*b, nullptr);
    }
    // Inside the event the flow factor is 1 - drop.
    return std::clamp(1.0 - (1.0 - depth) * Baseline(e) / (sum / inside.size()), 0.0, 0.995);
}

} // namespace QEL::Tools::SynthNight

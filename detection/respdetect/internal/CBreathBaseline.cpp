/*
 * Measures each breath record against the breathing before it. Add takes the baseline from the
 * records already kept, judges the new one by it and then stores it, and the stable flag set there
 * decides whether it counts towards later baselines. Records must come in time order, as the
 * backward search stops at the first one that is too old.
 */
#include "detection/respdetect/internal/CBreathBaseline.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace QEL::RespDetect {

double CBreathBaseline::At(double time) const {
    std::vector<double> stable;
    for (double window : {kWindowSeconds, kWiderWindowSeconds}) {
        stable.clear();
        for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
            if (it->start >= time) {
                continue;
            }
            if (it->start < time - window) {
                break;
            }
            if (it->stable) {
                stable.push_back(it->excursion);
            }
        }
        if (static_cast<int>(stable.size()) >= kMinBreaths) {
            break;
        }
    }
    if (static_cast<int>(stable.size()) < kMinBreaths) {
        return 0.0;
    }
    double sum = 0.0;
    double squares = 0.0;
    for (double e : stable) {
        sum += e;
        squares += e * e;
    }
    const double n = static_cast<double>(stable.size());
    const double mean = sum / n;
    const double variation = mean > 0.0 ? std::sqrt(std::max(0.0, squares / n - mean * mean)) / mean : 0.0;
    // Excursions of 100 four times and 220 once have mean 124 and variation 0.39, so the result is
    // (220 + 100 + 100) / 3 = 140; with 200 for 220 the variation is 0.33 and the mean of 120
    // stands.
    if (variation <= kIrregularVariation) {
        return mean;
    }
    std::partial_sort(stable.begin(), stable.begin() + 3, stable.end(), std::greater<double>());
    return (stable[0] + stable[1] + stable[2]) / 3.0;
}

const BreathRecord& CBreathBaseline::Add(BreathRecord record) {
    record.baseline = static_cast<float>(At(record.start));
    // Without a baseline a breath has ratio 1 and is not reduced, so the first breaths can become
    // stable and build one.
    record.ratio = record.HasBaseline() ? record.excursion / record.baseline : 1.0f;
    record.reduced =
        record.kind == RecordKind::Pause || (record.HasBaseline() && record.ratio <= m_reducedFraction);
    record.stable = !record.reduced && record.start >= m_lastReducedEnd + kRecoverySeconds;
    if (record.reduced) {
        m_lastReducedEnd = record.end;
    }
    m_records.push_back(record);
    return m_records.back();
}

void CBreathBaseline::DropEndingBefore(double time) {
    while (!m_records.empty() && m_records.front().end < time) {
        m_records.pop_front();
    }
}

} // namespace QEL::RespDetect

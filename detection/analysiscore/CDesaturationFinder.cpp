#include "detection/analysiscore/CDesaturationFinder.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace QEL::AnalysisCore {

namespace {

constexpr int kMinBaselineValues = 10;
constexpr int kFurthestBaselineSeconds = 600;
constexpr int kStallSeconds = 10;
constexpr double kRefallPercent = 2.0;
constexpr double kRecoveredWithin = 1.0;
// A value counts as at the baseline when it rounds to it.
constexpr double kAtBaseline = 0.5;
// How far before the last value at the baseline a fall may be placed.
constexpr double kFurthestFallBack = 10.0;

class Scan {
public:
    Scan(const std::vector<float>& values, const DesaturationRules& rules)
        : m_v(values), m_rules(rules), m_inEvent(values.size(), 0) {}

    std::vector<Desaturation> Run(bool withOpen) {
        const int n = static_cast<int>(m_v.size());
        int t = 0;
        while (t < n) {
            const int next = TryAt(t, withOpen);
            t = next > t ? next : t + 1;
        }
        return std::move(m_events);
    }

private:
    bool Good(int i) const { return !std::isnan(m_v[static_cast<std::size_t>(i)]); }
    double V(int i) const { return m_v[static_cast<std::size_t>(i)]; }

    // Highest good value of [t - 120, t): no baseline there can be higher.
    double WindowMax(int t) {
        while (m_fed < t) {
            if (Good(m_fed)) {
                while (!m_maxQueue.empty() && V(m_maxQueue.back()) <= V(m_fed)) {
                    m_maxQueue.pop_back();
                }
                m_maxQueue.push_back(m_fed);
            }
            ++m_fed;
        }
        while (!m_maxQueue.empty() && m_maxQueue.front() < t - CDesaturationFinder::kBaselineSeconds) {
            m_maxQueue.pop_front();
        }
        return m_maxQueue.empty() ? -1.0 : V(m_maxQueue.front());
    }

    // Median of the good values before `to` outside earlier desaturations; NaN when too few.
    double Baseline(int to) const {
        for (int span = CDesaturationFinder::kBaselineSeconds; span <= kFurthestBaselineSeconds;
             span += 120) {
            m_scratch.clear();
            for (int i = std::max(0, to - span); i < to; ++i) {
                if (Good(i) && m_inEvent[static_cast<std::size_t>(i)] == 0) {
                    m_scratch.push_back(V(i));
                }
            }
            if (static_cast<int>(m_scratch.size()) >= kMinBaselineValues) {
                const std::size_t mid = m_scratch.size() / 2;
                std::nth_element(m_scratch.begin(), m_scratch.begin() + mid, m_scratch.end());
                double median = m_scratch[mid];
                if (m_scratch.size() % 2 == 0) {
                    median = (median + *std::max_element(m_scratch.begin(), m_scratch.begin() + mid)) / 2.0;
                }
                return median;
            }
            if (to - span <= 0) {
                break;
            }
        }
        return std::nan("");
    }

    // The last value at the baseline before `t`, not before the previous event;
    // else the highest value since it. -1 when a gap lies between it and `t`.
    int FallStart(int t, double baseline) const {
        int highest = -1;
        for (int i = t - 1; i >= m_earliestStart; --i) {
            if (!Good(i)) {
                return -1;
            }
            if (V(i) >= baseline - kAtBaseline) {
                return i;
            }
            if (highest < 0 || V(i) > V(highest)) {
                highest = i;
            }
        }
        return highest;
    }

    // Looks for a desaturation triggered at t; returns where scanning goes on.
    int TryAt(int t, bool withOpen) {
        const double maxBefore = WindowMax(t);
        if (!Good(t) || maxBefore < 0.0 || V(t) > maxBefore - m_rules.dropPercent) {
            return t + 1;
        }
        double baseline = Baseline(t);
        if (std::isnan(baseline)) {
            return t + 1;
        }
        int start = FallStart(t, baseline);
        // The baseline is the one before the fall: measure it there and look again.
        for (int round = 0; round < 2 && start >= 0; ++round) {
            baseline = Baseline(start + 1);
            if (std::isnan(baseline)) {
                return t + 1;
            }
            start = FallStart(t, baseline);
        }
        // From a recovery that stalled below the baseline, only a fresh fall starts a new one.
        const double fall = std::min(m_rules.dropPercent, kRefallPercent);
        if (start < 0 || V(t) > baseline - m_rules.dropPercent + 1e-9 || V(t) > V(start) - fall + 1e-9) {
            return t + 1;
        }
        return Follow(start, t, baseline, withOpen);
    }

    int Follow(int start, int t, double baseline, bool withOpen) {
        const int n = static_cast<int>(m_v.size());
        int nadir = t;
        int peak = t;
        int end = -1;
        int i = t + 1;
        for (; i < n; ++i) {
            if (!Good(i)) {
                // A gap is never part of an event: give up this one, go on after the gap.
                m_earliestStart = i;
                return i + 1;
            }
            if (i - start > m_rules.maxSeconds + kFurthestBaselineSeconds) {
                // No recovery in sight: a new level, which the baseline will follow.
                m_earliestStart = i;
                return i;
            }
            if (V(i) < V(nadir)) {
                nadir = i;
                peak = i;
            } else if (V(i) >= baseline - kRecoveredWithin) {
                end = i;
                break;
            } else if (V(i) > V(peak)) {
                peak = i;
            } else if (V(peak) > V(nadir) &&
                       (i - peak >= kStallSeconds || V(i) <= V(peak) - kRefallPercent)) {
                end = peak;
                break;
            }
        }
        if (end < 0) {
            const double fallStart = FallStartTime(start, nadir, baseline);
            if (withOpen && n - 1 - fallStart >= m_rules.minSeconds &&
                n - 1 - fallStart <= m_rules.maxSeconds) {
                Add(fallStart, start, n - 1, nadir, baseline, false);
            }
            return n;
        }
        const double fallStart = FallStartTime(start, nadir, baseline);
        const double duration = end - fallStart;
        if (duration >= m_rules.minSeconds && duration <= m_rules.maxSeconds) {
            Add(fallStart, start, end, nadir, baseline, true);
        }
        m_earliestStart = end;
        return end + 1;
    }

    // Whole-percent values stay at the baseline for a while after a slow fall has
    // begun: the fall starts where the line through the falling values meets the
    // baseline, between 10 s before the last value at it and one second after.
    double FallStartTime(int lastAtBaseline, int nadir, double baseline) const {
        double n = 0.0, st = 0.0, sv = 0.0, stt = 0.0, stv = 0.0;
        for (int i = lastAtBaseline + 1; i <= nadir; ++i) {
            n += 1.0;
            st += i;
            sv += V(i);
            stt += static_cast<double>(i) * i;
            stv += i * V(i);
        }
        const double spread = n * stt - st * st;
        if (n < 2.0 || spread <= 0.0) {
            return lastAtBaseline;
        }
        const double slope = (n * stv - st * sv) / spread;
        if (slope >= 0.0) {
            return lastAtBaseline;
        }
        const double offset = (sv - slope * st) / n;
        const double crossing = (baseline - offset) / slope;
        const double earliest = std::max<double>(m_previousEnd, lastAtBaseline - kFurthestFallBack);
        return std::clamp(crossing, earliest, lastAtBaseline + 1.0);
    }

    void Add(double fallStart, int start, int end, int nadir, double baseline, bool complete) {
        Desaturation d;
        d.start = fallStart;
        d.end = end;
        d.nadir = nadir;
        d.baseline = baseline;
        d.initial = static_cast<int>(std::lround(baseline));
        d.lowest = static_cast<int>(std::lround(V(nadir)));
        d.last = static_cast<int>(std::lround(V(end)));
        d.complete = complete;
        m_events.push_back(d);
        for (int i = start + 1; i < end; ++i) {
            m_inEvent[static_cast<std::size_t>(i)] = 1;
        }
        m_previousEnd = end;
    }

    const std::vector<float>& m_v;
    const DesaturationRules& m_rules;
    std::vector<unsigned char> m_inEvent;
    std::vector<Desaturation> m_events;
    mutable std::vector<double> m_scratch;
    std::deque<int> m_maxQueue;
    int m_fed = 0;
    int m_earliestStart = 0;
    int m_previousEnd = 0;
};

} // namespace

CDesaturationFinder::CDesaturationFinder(const DesaturationRules& rules) : m_rules(rules) {}

std::vector<Desaturation> CDesaturationFinder::Find(const std::vector<float>& values, bool withOpen) const {
    return Scan(values, m_rules).Run(withOpen);
}

} // namespace QEL::AnalysisCore

/*
 * Runs one tracker per leg channel and turns their movements into records only when the result is
 * asked for. New samples mark the kept result stale, and the next request rebuilds it from both
 * trackers. Both trackers advance by the same count on each feed, so their times stay comparable.
 */
#include "detection/legdetect/internal/CLegDetector.h"

#include "detection/legdetect/internal/CPlmSeries.h"

namespace QEL::LegDetect {

namespace {

constexpr int kLowestRate = 20;
constexpr int kHighestRate = 5000;

} // namespace

CLegDetector::CLegDetector() : m_first(m_settings), m_second(m_settings) {}

bool CLegDetector::SetParams(int rate, int sensibility, int singleMinMs, int singleMaxMs, int plmsMinNumber,
                             int plmsMinMs, int plmsMaxMs) {
    // A refused rate leaves the settings, the trackers and the earlier result as they were.
    if (rate < kLowestRate || rate > kHighestRate) {
        return false;
    }
    m_settings =
        LegSettings::Make(rate, sensibility, singleMinMs, singleMaxMs, plmsMinNumber, plmsMinMs, plmsMaxMs);
    // New trackers hold no samples, so time starts again at 0.
    m_first = CLegTracker(m_settings);
    m_second = CLegTracker(m_settings);
    m_result.clear();
    m_fed = 0;
    m_stale = true;
    return true;
}

bool CLegDetector::Analyze(const unsigned short* first, const unsigned short* second, int count) {
    if (count < 0 || (first == nullptr && second == nullptr)) {
        return false;
    }
    if (first != nullptr) {
        m_first.Feed(first, count);
    } else {
        // A missing channel still has to move its clock on, or the legs would drift apart.
        m_first.Skip(count);
    }
    if (second != nullptr) {
        m_second.Feed(second, count);
    } else {
        m_second.Skip(count);
    }
    m_fed += count;
    m_stale = true;
    return true;
}

const LegMovement* CLegDetector::Result(int& count) {
    if (!m_stale) {
        count = static_cast<int>(m_result.size());
        return m_result.empty() ? nullptr : m_result.data();
    }
    // Copies: a movement still open is added here without ending it in its tracker, so later
    // samples can prolong it.
    std::vector<Movement> first = m_first.Done();
    std::vector<Movement> second = m_second.Done();
    if (auto open = m_first.OpenAtEnd()) {
        first.push_back(*open);
    }
    if (auto open = m_second.OpenAtEnd()) {
        second.push_back(*open);
    }
    m_result = CPlmSeries::Build(first, second, m_settings);
    // At most one record per half second fed, whatever the rules.
    const auto bound = static_cast<std::size_t>(m_fed * 2 / m_settings.rate);
    // Ten seconds at 250 Hz give 2500 * 2 / 250 = 20 records at most.
    if (m_result.size() > bound) {
        m_result.resize(bound);
    }
    m_stale = false;
    count = static_cast<int>(m_result.size());
    return m_result.empty() ? nullptr : m_result.data();
}

} // namespace QEL::LegDetect

/*
 * Turns the time index into a table from file second to stored position, built once in the
 * constructor along with the runs of seconds that got none. The other methods only read that table
 * and the total, so block sizes, lookups and per-channel gaps agree. A start set later changes the
 * start fields alone.
 */
#include "plugins/edf/core/CEdfTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace QEL::VY7::EDF {

namespace {

void AddSecond(std::vector<DataGap>& gaps, int second) {
    // Extends the last run only when the second follows it directly, so callers must pass seconds
    // in rising order.
    if (!gaps.empty() && gaps.back().firstSecond + gaps.back().seconds == second)
        ++gaps.back().seconds;
    else
        gaps.push_back({second, 1});
}

} // namespace

CEdfTimeline::CEdfTimeline(double deviceStart, double deviceEnd, int skipSeconds, const int* index, int count)
    : m_deviceStart(deviceStart), m_skip(skipSeconds) {
    // The device end is the start of the last stored second: the file runs to that second's end.
    const double seconds = std::llround((deviceEnd - deviceStart) * 86400.0) + (count > 0 ? 1.0 : 0.0) -
                           static_cast<double>(skipSeconds);
    m_total = seconds > 0 ? static_cast<int>(std::min(seconds, 2147483647.0)) : 0;
    m_positions.assign(static_cast<std::size_t>(m_total), -1);
    const std::int64_t skipMs = std::int64_t{skipSeconds} * 1000;
    for (int p = 0; p < count; ++p) {
        const std::int64_t ms = std::int64_t{index[p]} - skipMs;
        // Dropped before the division, which cuts toward zero: -400 ms would otherwise land in
        // second 0.
        if (ms < 0)
            continue;
        const std::int64_t second = ms / 1000;
        // The first entry of a second wins: with no skip, 5000 and 5990 ms both fall in second 5,
        // and the later is not used.
        if (second < m_total && m_positions[static_cast<std::size_t>(second)] < 0)
            m_positions[static_cast<std::size_t>(second)] = p;
    }
    for (int j = 0; j < m_total; ++j) {
        if (m_positions[static_cast<std::size_t>(j)] < 0)
            AddSecond(m_gaps, j);
    }
}

std::vector<DataGap> CEdfTimeline::GapsBeyond(int storedSeconds) const {
    std::vector<DataGap> gaps;
    for (int j = 0; j < m_total; ++j) {
        // A gap's -1 stays below any non-negative count, so gaps of the whole recording are not
        // reported again.
        if (m_positions[static_cast<std::size_t>(j)] >= storedSeconds)
            AddSecond(gaps, j);
    }
    return gaps;
}

int CEdfTimeline::BlockCount() const {
    return (m_total + kBlockSeconds - 1) / kBlockSeconds;
}

int CEdfTimeline::BlockSeconds(int block) const {
    const int blocks = BlockCount();
    if (block < 0 || block >= blocks)
        return 0;
    // 150 s give 3 blocks, the last 150 - 120 = 30 s.
    return block + 1 < blocks ? kBlockSeconds : m_total - kBlockSeconds * (blocks - 1);
}

int CEdfTimeline::StoredPosition(int second) const {
    return second >= 0 && second < m_total ? m_positions[static_cast<std::size_t>(second)] : -1;
}

int CEdfTimeline::StartFields(QEL::Util::COleDate::Fields& fields) const {
    if (m_start)
        return QEL::Util::COleDate::ToFields(*m_start, fields, QEL::Util::COleDate::Rounding::ToMillisecond);
    const double start = QEL::Util::COleDate::AddMs(m_deviceStart, std::int64_t{m_skip} * 1000);
    return QEL::Util::COleDate::ToFields(start, fields);
}

} // namespace QEL::VY7::EDF

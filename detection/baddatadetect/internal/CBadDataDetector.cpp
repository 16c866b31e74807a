/*
 * Finds the bad stretches of one block in two passes over its samples, one for samples over the
 * limit or on the rails and one for flat lines. Both append to the same span list, which is merged
 * and then converted from sample indices to milliseconds. Limits must be set before Analyze
 * reports anything. They carry over from block to block, while the events are rebuilt on each
 * call.
 */
#include "detection/baddatadetect/internal/CBadDataDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace QEL::BadDataDetect {

namespace {

constexpr int kWaveformZero = 32768;
constexpr unsigned short kLowRail = 0;
constexpr unsigned short kHighRail = 65535;

} // namespace

bool CBadDataDetector::SetThresh(int sampleRate, int upperLimit, int lowerLimit) {
    // All checks precede the first assignment, so a refused call keeps the former limits. A
    // negative lowerLimit is accepted and finds no flat line, as high - low is never below zero.
    if (sampleRate < 1 || sampleRate > kMaxRate || upperLimit < 0) {
        return false;
    }
    m_rate = sampleRate;
    m_upper = upperLimit;
    m_lower = lowerLimit;
    return true;
}

void CBadDataDetector::FindOverLimit(const unsigned short* samples, int count,
                                     AnalysisCore::CEventList& spans) const {
    const int zero = IsLevelChannel() ? 0 : kWaveformZero;
    // The run of bad windows in progress: first and last offending sample.
    int first = -1;
    int last = -1;
    int reasons = 0;
    for (int from = 0; from < count; from += m_rate) {
        const int to = std::min(count, from + m_rate);
        int windowFirst = -1;
        for (int i = from; i < to; ++i) {
            const unsigned short x = samples[i];
            int why = std::abs(static_cast<int>(x) - zero) > m_upper ? BadDataOverLimit : 0;
            why |= x == kLowRail || x == kHighRail ? BadDataOnRails : 0;
            if (why != 0) {
                windowFirst = windowFirst < 0 ? i : windowFirst;
                last = i;
                reasons |= why;
            }
        }
        // A window without an offending sample closes the run. At 250 Hz, bad samples 100 and 400
        // lie in neighbouring windows and give one span, 100 to 401; samples 100 and 600 have a
        // good window between them and give two.
        if (windowFirst >= 0) {
            first = first < 0 ? windowFirst : first;
        } else if (first >= 0) {
            spans.Add(first, last + 1, reasons);
            first = -1;
            reasons = 0;
        }
    }
    // Closes a run that reaches the end of the block.
    if (first >= 0) {
        spans.Add(first, last + 1, reasons);
    }
}

void CBadDataDetector::FindFlat(const unsigned short* samples, int count,
                                AnalysisCore::CEventList& spans) const {
    if (IsLevelChannel() || m_lower >= m_upper) {
        return;
    }
    const int shortest = static_cast<int>(std::ceil(kFlatSeconds * m_rate));
    int covered = 0; // samples before this belong to a flat stretch found already
    for (int from = 0; from < count; from += m_rate) {
        const int to = std::min(count, from + m_rate);
        if (to <= covered) {
            continue;
        }
        // Testing whole windows is enough to find every flat line of 2 s: one starting at 0.4 s
        // still contains the full window from 1 to 2 s.
        const auto [lowIt, highIt] = std::minmax_element(samples + from, samples + to);
        int low = *lowIt;
        int high = *highIt;
        if (high - low > m_lower) {
            continue;
        }
        // Grow the stretch sample by sample both ways while the band stays narrow.
        int end = to;
        // The band widens as samples join. With a limit of 2 and a band of 100 to 101, a 102 is
        // taken, after which a 99 would make it 3 and ends the stretch.
        while (end < count &&
               std::max<int>(high, samples[end]) - std::min<int>(low, samples[end]) <= m_lower) {
            low = std::min<int>(low, samples[end]);
            high = std::max<int>(high, samples[end]);
            ++end;
        }
        int start = from;
        while (start > covered &&
               std::max<int>(high, samples[start - 1]) - std::min<int>(low, samples[start - 1]) <= m_lower) {
            --start;
            low = std::min<int>(low, samples[start]);
            high = std::max<int>(high, samples[start]);
        }
        if (end - start >= shortest) {
            spans.Add(start, end, BadDataFlat);
            // Moved only for a stretch that was long enough; samples of a shorter one stay open to
            // growth from later windows.
            covered = end;
        }
    }
}

const std::vector<BadDataEvent>& CBadDataDetector::Analyze(const unsigned short* samples, int count) {
    // Cleared before the input checks, so a refused block returns no events instead of the
    // previous block's.
    m_events.clear();
    if (samples == nullptr || count <= 0 || !HasLimits()) {
        return m_events;
    }
    AnalysisCore::CEventList spans;
    FindOverLimit(samples, count, spans);
    FindFlat(samples, count, spans);
    // Stretches less than one second apart are one.
    spans.Merge(m_rate);
    const auto ms = [this](double sample) {
        return static_cast<std::int32_t>(std::llround(sample * 1000.0 / m_rate));
    };
    for (const AnalysisCore::Span& s : spans.Items()) {
        // The duration is the difference of the rounded ends, so offset plus duration equals the
        // rounded end. At 300 Hz, samples 1 to 2 become 3 and 7 ms, a duration of 4, where
        // rounding the length alone would give 3.
        m_events.push_back({s.flags, ms(s.start), ms(s.end) - ms(s.start)});
    }
    return m_events;
}

} // namespace QEL::BadDataDetect

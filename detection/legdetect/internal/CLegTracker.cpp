/*
 * Turns one leg's raw samples into movements, timed in seconds from the first sample. Each sample
 * is filtered, rectified, kept in a ring buffer and summed into a frame; each full frame is
 * compared with the resting level and opens, prolongs or closes a movement. The edges are then
 * read back from the ring buffer, so they must be placed before their samples are overwritten.
 * Filter, frame and movement state last from one Feed to the next, so the chunk size does not
 * change the result.
 */
#include "detection/legdetect/internal/CLegTracker.h"

#include <algorithm>
#include <cmath>

namespace QEL::LegDetect {

namespace {

constexpr double kFrameSeconds = 0.05;
constexpr double kRestWindowSeconds = 60.0;
constexpr double kRestQuantile = 0.1;
constexpr double kQuietSeconds = 0.5;
constexpr double kHighPassHz = 10.0;
// Rectified samples kept for placing edges: the quiet stretch that ends a
// movement and the frames before it.
constexpr double kRecentSeconds = 2.0;
// A movement's level is measured over this many whole frames inside it.
constexpr int kLevelFrames = 2;

} // namespace

// At 250 Hz a frame is 12.5 samples rounded to 13, or 52 ms, so 0.5 s of quiet takes 10 frames and
// the buffer holds 500 + 13 samples. The 1e-9 keeps a quotient that lands a hair above a whole
// number from being rounded up to one frame more.
CLegTracker::CLegTracker(const LegSettings& settings)
    : m_settings(settings),
      m_highPass(AnalysisCore::CIirFilter::ButterworthHighPass(2, kHighPassHz, settings.rate)),
      m_rest(std::max(1, static_cast<int>(std::lround(kRestWindowSeconds / kFrameSeconds)))),
      m_frameSamples(std::max(1, static_cast<int>(std::lround(settings.rate * kFrameSeconds)))),
      m_frameS(static_cast<double>(m_frameSamples) / settings.rate),
      m_quietFramesToEnd(static_cast<int>(std::ceil(kQuietSeconds / m_frameS - 1e-9))),
      m_recent(static_cast<std::size_t>(std::ceil(kRecentSeconds * settings.rate)) +
               static_cast<std::size_t>(m_frameSamples)) {}

void CLegTracker::Feed(const unsigned short* x, int n) {
    const auto held = static_cast<std::int64_t>(m_recent.size());
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        if (!m_started) {
            m_highPass.StartAt(v);
            m_started = true;
        }
        const double y = std::fabs(m_highPass.Step(v));
        // Stored before Frame runs, since placing an edge can read back from this very sample.
        m_recent[static_cast<std::size_t>(m_samples % held)] = y;
        m_sum += y;
        ++m_samples;
        if (++m_taken == m_frameSamples) {
            Frame(m_sum / m_frameSamples);
            m_taken = 0;
            m_sum = 0.0;
        }
    }
}

void CLegTracker::Skip(int n) {
    if (n <= 0) {
        return;
    }
    // The clock runs on through the gap, and the new base keeps Oldest from reaching samples
    // before it. The resting level in m_rest is kept.
    m_samples += n;
    m_sampleBase = m_samples;
    m_frame = 0;
    m_taken = 0;
    m_sum = 0.0;
    m_started = false;
    m_active = false;
    m_startPending = false;
    m_prevValid = false;
    m_quiet = 0;
}

std::int64_t CLegTracker::Oldest() const {
    return std::max(m_sampleBase, m_samples - static_cast<std::int64_t>(m_recent.size()));
}

double CLegTracker::Rectified(std::int64_t sample) const {
    return m_recent[static_cast<std::size_t>(sample % static_cast<std::int64_t>(m_recent.size()))];
}

double CLegTracker::MeanRectified(std::int64_t from, std::int64_t to) const {
    from = std::max(from, Oldest());
    to = std::min(to, m_samples);
    if (to <= from) {
        return 0.0;
    }
    double sum = 0.0;
    for (std::int64_t i = from; i < to; ++i) {
        sum += Rectified(i);
    }
    return sum / static_cast<double>(to - from);
}

std::int64_t CLegTracker::RisingEdge(std::int64_t from, std::int64_t to, double rest, double level) const {
    from = std::max(from, Oldest());
    to = std::min(to, m_samples);
    if (to <= from || level <= rest) {
        return std::max(from, std::min(to, FrameStart(m_onsetFrame)));
    }
    // The start that leaves the most level above the midpoint after it.
    const double middle = 0.5 * (rest + level);
    // Summed backwards: with rest 0 and level 10, the samples 0, 0, 10, 10 give 5, 10, 5, 0 from
    // the end, so the edge is the third sample. If no sum rises above 0, the edge stays at `to`.
    double sum = 0.0;
    double best = 0.0;
    std::int64_t edge = to;
    for (std::int64_t t = to - 1; t >= from; --t) {
        sum += Rectified(t) - middle;
        if (sum > best) {
            best = sum;
            edge = t;
        }
    }
    return edge;
}

std::int64_t CLegTracker::FallingEdge(std::int64_t from, std::int64_t to, double rest, double level) const {
    from = std::max(from, Oldest());
    to = std::min(to, m_samples);
    if (to <= from || level <= rest) {
        return std::max(from, to);
    }
    const double middle = 0.5 * (rest + level);
    // The mirror image, summed forwards: 10, 10, 0, 0 gives 5, 10, 5, 0, so the edge is the sample
    // after the second.
    double sum = 0.0;
    double best = 0.0;
    std::int64_t edge = from;
    for (std::int64_t t = from; t < to; ++t) {
        sum += Rectified(t) - middle;
        if (sum > best) {
            best = sum;
            edge = t + 1;
        }
    }
    return edge;
}

void CLegTracker::PlaceStart(std::int64_t lastFrame) {
    // The onset frame may be partly rest, so the frames after it set the level unless its own mean
    // is higher. The search begins one frame earlier, as the rise can lie there.
    const double level = MeanRectified(FrameStart(m_onsetFrame + 1), FrameStart(lastFrame + 1));
    m_start =
        RisingEdge(FrameStart(m_onsetFrame - 1), FrameStart(lastFrame + 1), m_onsetRest,
                   std::max(level, MeanRectified(FrameStart(m_onsetFrame), FrameStart(m_onsetFrame + 1))));
    m_startPending = false;
}

std::int64_t CLegTracker::EndSample() const {
    std::int64_t start = m_start;
    if (m_startPending) {
        const double level = MeanRectified(FrameStart(m_onsetFrame), m_samples);
        start = RisingEdge(FrameStart(m_onsetFrame - 1), m_samples, m_onsetRest, level);
    }
    // The level of the whole frames before the last active one, else of
    // what the movement has.
    std::int64_t levelFrom = std::max({start, Oldest(), FrameStart(m_lastActive - kLevelFrames)});
    std::int64_t levelTo = FrameStart(m_lastActive);
    // A short movement may leave too little before its last active frame, at 250 Hz fewer than 6
    // samples; then that frame counts too.
    if (levelTo - levelFrom < m_frameSamples / 2) {
        levelFrom = std::max(start, Oldest());
        levelTo = FrameStart(m_lastActive + 1);
    }
    const double level = MeanRectified(levelFrom, levelTo);
    // The step down is sought from the frame before the last active one to the end of the frame
    // after it.
    const std::int64_t from = std::max({start, Oldest(), FrameStart(m_lastActive - 1)});
    return std::max(start, FallingEdge(from, FrameStart(m_lastActive + 2), m_lastRest, level));
}

void CLegTracker::Frame(double e) {
    // Read before e is pushed, so a frame is not measured against itself. The very first frame has
    // nothing else and so cannot start a movement.
    const double rest = m_rest.IsEmpty() ? e : m_rest.Quantile(kRestQuantile);
    m_rest.Push(e);
    const double on = rest + m_settings.OnsetMicrovolts();
    const double off = rest + m_settings.RestMicrovolts();
    const std::int64_t k = m_frame++;

    if (!m_active) {
        // Two thresholds keep a wavering envelope in one piece: at sensibility 50 and a rest of 1
        // uV, a movement starts at 9 uV and a frame prolongs it from 3 uV up.
        if (e >= on) {
            m_active = true;
            m_quiet = 0;
            // A frame before it above the resting band holds the movement's first part.
            const bool earlier = m_prevValid && m_prevE > m_prevRest + m_settings.RestMicrovolts();
            m_onsetFrame = earlier ? k - 1 : k;
            m_onsetRest = earlier ? m_prevRest : rest;
            m_start = FrameStart(m_onsetFrame);
            m_startPending = true;
            m_lastActive = k;
            m_lastRest = rest;
        }
    } else if (e >= off) {
        m_lastActive = k;
        m_lastRest = rest;
        m_quiet = 0;
    } else if (++m_quiet >= m_quietFramesToEnd) {
        Close();
    }
    if (m_active && m_startPending && k >= m_onsetFrame + kLevelFrames) {
        PlaceStart(k);
    }
    m_prevE = e;
    m_prevRest = rest;
    m_prevValid = true;
}

void CLegTracker::Close() {
    if (m_startPending) {
        PlaceStart(m_frame - 1);
    }
    const double rate = m_settings.rate;
    // EndSample works from m_start, so the start must be placed before this.
    m_done.push_back({static_cast<double>(m_start) / rate, static_cast<double>(EndSample()) / rate});
    m_active = false;
    m_startPending = false;
    m_quiet = 0;
}

std::optional<Movement> CLegTracker::OpenAtEnd() const {
    if (!m_active) {
        return std::nullopt;
    }
    const double rate = m_settings.rate;
    std::int64_t start = m_start;
    if (m_startPending) {
        const double level = MeanRectified(FrameStart(m_onsetFrame), m_samples);
        start = RisingEdge(FrameStart(m_onsetFrame - 1), m_samples, m_onsetRest, level);
    }
    // In a quiet stretch still too short to close the movement, the end is sought around the last
    // active frame; otherwise the movement runs to the last sample fed.
    const std::int64_t end = m_quiet > 0 ? EndSample() : m_samples;
    return Movement{static_cast<double>(start) / rate, static_cast<double>(std::max(start, end)) / rate};
}

} // namespace QEL::LegDetect

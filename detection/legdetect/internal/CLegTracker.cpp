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

double Share(double e, double rest, double reference) {
    const double full = reference - rest;
    if (full <= 0.0) {
        return 1.0;
    }
    return std::clamp((e - rest) / full, 0.0, 1.0);
}

} // namespace

CLegTracker::CLegTracker(const LegSettings& settings)
    : m_settings(settings),
      m_highPass(AnalysisCore::CIirFilter::ButterworthHighPass(2, kHighPassHz, settings.rate)),
      m_rest(std::max(1, static_cast<int>(std::lround(kRestWindowSeconds / kFrameSeconds)))),
      m_frameSamples(std::max(1, static_cast<int>(std::lround(settings.rate * kFrameSeconds)))),
      m_frameS(static_cast<double>(m_frameSamples) / settings.rate),
      m_quietFramesToEnd(static_cast<int>(std::ceil(kQuietSeconds / m_frameS - 1e-9))) {}

double CLegTracker::FrameStartS(std::int64_t frame) const {
    return static_cast<double>(m_sampleBase + frame * m_frameSamples) / m_settings.rate;
}

void CLegTracker::Feed(const unsigned short* x, int n) {
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        if (!m_started) {
            m_highPass.StartAt(v);
            m_started = true;
        }
        m_sum += std::fabs(m_highPass.Step(v));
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
    m_samples += n;
    m_sampleBase = m_samples;
    m_frame = 0;
    m_taken = 0;
    m_sum = 0.0;
    m_started = false;
    m_active = false;
    m_onsetPending = false;
    m_prevValid = false;
    m_quiet = 0;
}

double CLegTracker::StartOf(double refE) const {
    // The movement starts in the onset frame, filling the share of it its
    // level shows against the full level of the frame after.
    return FrameStartS(m_onsetFrame + 1) - Share(m_onsetE, m_onsetRest, refE) * m_frameS;
}

void CLegTracker::Frame(double e) {
    const double rest = m_rest.IsEmpty() ? e : m_rest.Quantile(kRestQuantile);
    m_rest.Push(e);
    const double on = rest + m_settings.OnsetMicrovolts();
    const double off = rest + m_settings.RestMicrovolts();
    const std::int64_t k = m_frame++;

    if (m_active && m_onsetPending) {
        m_startS = StartOf(std::max(e, m_onsetE));
        m_onsetPending = false;
    }
    if (!m_active) {
        if (e >= on) {
            m_active = true;
            m_quiet = 0;
            // A frame before it above the resting band holds the movement's first part.
            const bool earlier = m_prevValid && m_prevE > m_prevRest + m_settings.RestMicrovolts();
            if (earlier) {
                m_onsetFrame = k - 1;
                m_onsetE = m_prevE;
                m_onsetRest = m_prevRest;
                m_startS = StartOf(e);
            } else {
                m_onsetFrame = k;
                m_onsetE = e;
                m_onsetRest = rest;
                m_onsetPending = true;
                m_startS = FrameStartS(k);
            }
            m_beforeLastE = earlier ? m_prevE : e;
            m_lastActive = k;
            m_lastE = e;
            m_lastRest = rest;
        }
    } else if (e >= off) {
        m_beforeLastE = m_lastActive == k - 1 ? m_lastE : e;
        m_lastActive = k;
        m_lastE = e;
        m_lastRest = rest;
        m_quiet = 0;
    } else if (++m_quiet >= m_quietFramesToEnd) {
        Close();
    }
    m_prevE = e;
    m_prevRest = rest;
    m_prevValid = true;
}

void CLegTracker::Close() {
    const double share = Share(m_lastE, m_lastRest, std::max(m_beforeLastE, m_lastE));
    const double end = FrameStartS(m_lastActive) + share * m_frameS;
    m_done.push_back({m_startS, std::max(end, m_startS)});
    m_active = false;
    m_onsetPending = false;
    m_quiet = 0;
}

std::optional<Movement> CLegTracker::OpenAtEnd() const {
    if (!m_active) {
        return std::nullopt;
    }
    const double start = m_onsetPending ? StartOf(m_onsetE) : m_startS;
    const double share = Share(m_lastE, m_lastRest, std::max(m_beforeLastE, m_lastE));
    const double end = m_quiet > 0 ? FrameStartS(m_lastActive) + share * m_frameS
                                   : static_cast<double>(m_samples) / m_settings.rate;
    return Movement{start, std::max(start, end)};
}

} // namespace QEL::LegDetect

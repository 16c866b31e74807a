/*
 * Finds snores as bursts of sound level over a running noise floor. Analyze centres and high-pass
 * filters a block, cuts it into RMS windows and hands each to OnWindow, which opens, extends or
 * ends the burst; Close turns a burst into an event and PublishWith builds the list that callers
 * read. Filter, envelope, floor and clock sit in m_state and run on across blocks, so SetParams
 * must succeed first and blocks must come in time order.
 */
#include "detection/snoredetect/internal/CSnoreDetector.h"

#include <algorithm>
#include <cmath>

namespace QEL::SnoreDetect {

namespace {

constexpr int kWaveformZero = 32768;
constexpr double kHighPassHz = 10.0;

std::int32_t Ms(double seconds) {
    return static_cast<std::int32_t>(std::llround(seconds * 1000.0));
}

} // namespace

// The high-pass edge follows low rates down so that it stays under half the rate: 5 Hz at 50 Hz,
// 10 Hz from 100 Hz on.
CSnoreDetector::State::State(int rate, int windowSamples, int floorWindows)
    : highPass(AnalysisCore::CIirFilter::ButterworthHighPass(2, std::min(kHighPassHz, rate / 10.0), rate)),
      envelope(windowSamples, AnalysisCore::EnvelopeMeasure::Rms), floor(floorWindows), clock(rate) {}

bool CSnoreDetector::SetParams(int sampleRate, int sensibility) {
    if (sampleRate < 1 || sampleRate > kMaxRate) {
        return false;
    }
    // 50 Hz gives 5 samples, 0.1 s; at 25 Hz the minimum of 5 applies and a window lasts 0.2 s.
    const int windowSamples =
        std::max(kMinWindowSamples, static_cast<int>(std::lround(kWindowSeconds * sampleRate)));
    const int floorWindows =
        std::max(1, static_cast<int>(std::lround(kFloorSeconds * sampleRate / windowSamples)));
    // Built before a member changes: if allocation throws, the earlier setup and its results stay
    // as they were.
    auto state = std::make_unique<State>(sampleRate, windowSamples, floorWindows);
    m_rate = sampleRate;
    // Sensibility 10 asks for 30 times the floor, 50 for 6 times, 100 for 3 times.
    m_threshold = kFactorAtFifty * 50.0 / std::clamp(sensibility, 10, 100);
    m_state = std::move(state);
    m_final.clear();
    m_result.clear();
    return true;
}

void CSnoreDetector::Close(const Burst& burst) {
    const double duration = burst.end - burst.start;
    if (duration < kShortestSeconds || duration > kLongestSeconds) {
        return;
    }
    SnoreEvent e{};
    e.level = static_cast<std::int32_t>(std::lround(std::min(burst.peakRatio, 1e6) * 100.0));
    e.number = static_cast<std::int32_t>(m_final.size() + 1);
    e.offset = Ms(burst.start);
    // Taken from the rounded ends, so that offset plus duration is exactly the rounded end.
    e.duration = Ms(burst.end) - e.offset;
    m_final.push_back(e);
}

void CSnoreDetector::OnWindow(double start, double end, double level) {
    State& st = *m_state;
    const double warmUp = kFloorWarmUpSeconds * m_rate / st.envelope.WindowSamples();
    if (st.floor.Size() >= warmUp) {
        const double floor = std::max(kMinFloor, st.floor.Quantile(kFloorQuantile));
        const double ratio = level / floor;
        // At sensibility 50 the edge is 3, at 10 it is 15; at 100 half the threshold would be 1.5,
        // so the lowest edge of 3 applies.
        const double edge = std::max(kLowestEdge, m_threshold * kEdgeFraction);
        if (st.inBurst && ratio > edge) {
            st.burst.end = end;
            st.burst.peakRatio = std::max(st.burst.peakRatio, ratio);
        } else if (ratio > m_threshold) {
            if (st.inBurst && start - st.burst.end < kJoinSeconds) {
                st.burst.end = end;
                st.burst.peakRatio = std::max(st.burst.peakRatio, ratio);
            } else {
                if (st.inBurst) {
                    Close(st.burst);
                }
                st.inBurst = true;
                st.burst = Burst{start, end, ratio};
                // The rise before the threshold belongs to the snore: back over the windows above the edge.
                for (auto it = st.recent.rbegin();
                     it != st.recent.rend() && it->peakRatio > edge && it->end >= st.burst.start - 1e-9;
                     ++it) {
                    // Moving the start lets the next older window be tested for touching this one.
                    // A window at or below the edge stops the walk, so it cannot run into the
                    // snore before.
                    st.burst.start = it->start;
                }
            }
        } else if (st.inBurst && end - st.burst.end >= kJoinSeconds) {
            // With 0.1-s windows the third quiet one in a row gets here (0.3 s against 0.25); the
            // snore still ends at its last window above the edge.
            Close(st.burst);
            st.inBurst = false;
        }
        st.recent.push_back(Burst{start, end, ratio});
        if (static_cast<int>(st.recent.size()) > kLeadWindows) {
            st.recent.erase(st.recent.begin());
        }
    }
    // Pushed last, so that a window is not measured against a floor that already holds it.
    st.floor.Push(level);
}

void CSnoreDetector::Gap() {
    State& st = *m_state;
    if (st.inBurst) {
        Close(st.burst);
        st.inBurst = false;
    }
    // Samples of an unfinished window are dropped, so no window spans the gap; the noise floor is
    // kept and needs no new warm-up.
    st.envelope.Reset();
    st.highPass.Reset();
    st.recent.clear();
    st.clock.AdvanceSeconds(AnalysisCore::CChannelClock::kPassBlockSeconds);
}

void CSnoreDetector::PublishWith(const Burst* open) {
    m_result = m_final;
    if (open != nullptr) {
        const std::size_t before = m_final.size();
        // Close appends to m_final if the length fits; the event is then moved to the published
        // list only, since the burst may still grow and will take the same number when it ends.
        Close(*open);
        if (m_final.size() > before) {
            m_result.push_back(m_final.back());
            m_final.pop_back();
        }
    }
}

bool CSnoreDetector::Analyze(const unsigned short* samples, int count) {
    if (!IsSet() || count < 0) {
        return false;
    }
    State& st = *m_state;
    if (samples == nullptr || count == 0) {
        Gap();
        PublishWith(nullptr);
        return true;
    }
    m_scratch.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        m_scratch[static_cast<std::size_t>(i)] = static_cast<double>(samples[i]) - kWaveformZero;
    }
    st.highPass.Process(m_scratch.data(), count, m_scratch.data());
    const int window = st.envelope.WindowSamples();
    // Windows complete at fixed sample positions; their times follow from the clock.
    int at = 0;
    while (at < count) {
        const int need = window - st.envelope.Pending();
        // Never more than the window still lacks, so one pass completes at most one level. With
        // windows of 5, a block of 7 leaves 2 pending and the next block starts by adding 3.
        const int take = std::min(need, count - at);
        if (st.envelope.Pending() == 0) {
            st.windowStart = st.clock.Now();
        }
        m_levels.clear();
        st.envelope.Process(m_scratch.data() + at, take, m_levels);
        st.clock.AdvanceSamples(take);
        at += take;
        if (!m_levels.empty()) {
            OnWindow(st.windowStart, st.clock.Now(), m_levels.front());
        }
    }
    PublishWith(st.inBurst ? &st.burst : nullptr);
    return true;
}

} // namespace QEL::SnoreDetect

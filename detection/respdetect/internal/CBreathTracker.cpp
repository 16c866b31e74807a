/*
 * Turns the samples of one channel into breath records and an amplitude envelope. Append averages
 * groups of samples to a lower rate, Decimated low-passes them and subtracts a moving mean, and
 * Filtered passes each value to the envelope and to the search for breath onsets. Emit hands
 * finished stretches to the baseline and updates the running medians of period and excursion,
 * which in turn set the envelope width, the onset threshold and the pause length. Missing data
 * clears the filter and onset state but keeps the medians and the baseline.
 */
#include "detection/respdetect/internal/CBreathTracker.h"

#include "detection/analysiscore/AnalysisCore.h"

#include <algorithm>
#include <cmath>

namespace QEL::RespDetect {

namespace {

constexpr int kWaveformZero = 32768;
constexpr double kLowPassHz = 1.5;
constexpr double kLowPassSpanSeconds = 1.6;
constexpr double kDriftSpanSeconds = 30.0;
constexpr double kDefaultPeriod = 4.0;
constexpr double kShortestPeriod = 1.5;
constexpr double kLongestPeriod = 12.0;
constexpr int kRecentBreaths = 15;
// Hysteresis from the recent level before breaths are known: the range of 20 s.
constexpr double kRecentSeconds = 20.0;
// In stored units; keeps a flat signal, whose recent range is near 0, from yielding onsets out of
// tiny ripples.
constexpr double kMinHysteresis = 1.0;
constexpr int kMaxEnvelopeHalf = 30;

// An odd length has a middle sample, so the delay of half a window is a whole number of samples:
// 16 gives 17, 300 gives 301.
int OddAtLeastOne(double samples) {
    return 2 * std::max(0, static_cast<int>(std::lround(samples / 2.0))) + 1;
}

// A 1.5 Hz low-pass, linear phase; a single tap (pass-through) when the rate is too low for it.
std::vector<double> LowPassTaps(double rate) {
    const double edge = kLowPassHz / (rate / 2.0);
    const int length = OddAtLeastOne(kLowPassSpanSeconds * rate);
    std::vector<double> taps(static_cast<std::size_t>(length), 0.0);
    if (edge >= 0.8 || AnalysisCore_DesignFir(0.0, edge, length, taps.data(), 0) != 1) {
        return {1.0};
    }
    return taps;
}

} // namespace

CBreathTracker::CBreathTracker(int channel, int rateHz, double reducedFraction)
    : m_channel(channel), m_factor(std::max(1, static_cast<int>(std::lround(rateHz / kTargetRate)))),
      m_decimatedRate(static_cast<double>(rateHz) / m_factor), m_clock(rateHz), m_periods(kRecentBreaths),
      m_excursions(kRecentBreaths), m_baseline(reducedFraction) {
    const std::vector<double> taps = LowPassTaps(m_decimatedRate);
    m_lowPass = std::make_unique<AnalysisCore::CStreamFir>(taps.data(), static_cast<int>(taps.size()));
    // Never shorter than the low-pass, so the low-passed value can wait for the drift estimate and
    // not the other way round.
    m_driftLength =
        std::max(OddAtLeastOne(kDriftSpanSeconds * m_decimatedRate), static_cast<int>(taps.size()));
}

double CBreathTracker::Period() const {
    return m_periods.IsEmpty() ? kDefaultPeriod
                               : std::clamp(m_periods.Median(), kShortestPeriod, kLongestPeriod);
}

// A fraction of the median excursion once three breaths are known, before that of the range of the
// recent samples. Pauses do not enter the median, so the threshold does not sink while breathing
// is absent.
double CBreathTracker::Hysteresis() const {
    double reference = 0.0;
    if (m_excursions.Size() >= 3) {
        reference = m_excursions.Median();
    } else if (!m_recent.empty()) {
        const auto [low, high] =
            std::minmax_element(m_recent.begin(), m_recent.end(),
                                [](const Sample& a, const Sample& b) { return a.value < b.value; });
        reference = high->value - low->value;
    }
    return std::max(kMinHysteresis, kHysteresisFraction * reference);
}

// Time up to which no further record can appear. With an interval open that is its start; before
// the first onset it is the last sample, or an earlier zero crossing that may still be confirmed
// as an onset.
double CBreathTracker::FinalUntil() const {
    if (m_open) {
        return m_boundary;
    }
    double until = m_finalUntil;
    if (m_haveLast) {
        until = std::max(until, m_candidate ? std::min(m_candidateTime, m_lastTime) : m_lastTime);
    }
    return until;
}

void CBreathTracker::Append(const unsigned short* samples, int count) {
    m_batch.clear();
    for (int i = 0; i < count; ++i) {
        // A group may begin in one call and end in the next, so its sum, count and start time are
        // members.
        if (m_groupCount == 0) {
            m_groupStart = m_clock.TimeOf(i);
        }
        m_groupSum += static_cast<double>(samples[i]) - kWaveformZero;
        if (++m_groupCount == m_factor) {
            if (m_decimated + static_cast<long long>(m_batch.size()) == 0) {
                // The average belongs to the middle of its group: five samples at 50 Hz are
                // centred 0.04 s after the first. Later times are counted from this one, which is
                // taken anew after each barrier.
                m_firstDecimatedTime = m_groupStart + (m_factor - 1) / (2.0 * m_clock.Rate());
            }
            m_batch.push_back(m_groupSum / m_factor);
            m_groupSum = 0.0;
            m_groupCount = 0;
        }
    }
    m_clock.AdvanceSamples(count);
    Decimated(m_batch);
}

void CBreathTracker::Decimated(const std::vector<double>& values) {
    if (values.empty()) {
        return;
    }
    m_filtered.resize(values.size());
    m_lowPass->Process(values.data(), static_cast<int>(values.size()), m_filtered.data());
    const int lowDelay = m_lowPass->Delay();
    const int driftDelay = m_driftLength / 2;
    for (std::size_t j = 0; j < values.size(); ++j) {
        const long long index = m_decimated++;
        // Low-passed value of sample index - lowDelay, kept until the drift around it is known.
        m_lowPassed.push_back(m_filtered[j]);
        m_driftWindow.push_back(values[j]);
        m_driftSum += values[j];
        if (static_cast<int>(m_driftWindow.size()) > m_driftLength) {
            m_driftSum -= m_driftWindow.front();
            m_driftWindow.pop_front();
        }
        // Lines up the two delays. With 301 drift samples and 17 taps they are 150 and 8, so 143
        // values are kept; the front one left the filter 142 steps ago and belongs to the sample
        // 150 back, the middle of the drift window.
        if (static_cast<int>(m_lowPassed.size()) > driftDelay - lowDelay + 1) {
            m_lowPassed.pop_front();
        }
        // Both are known for the sample driftDelay back once the drift window is full.
        if (static_cast<int>(m_driftWindow.size()) < m_driftLength) {
            // Half a drift window at the start of the data, about 15 s, therefore yields no
            // values.
            continue;
        }
        const double y = m_lowPassed.front() - m_driftSum / m_driftLength;
        const double time = m_firstDecimatedTime + static_cast<double>(index - driftDelay) / m_decimatedRate;
        Filtered(time, y);
    }
}

void CBreathTracker::Filtered(double time, double y) {
    m_recent.push_back({time, y});
    while (m_recent.front().time < time - kRecentSeconds) {
        m_recent.pop_front();
    }
    m_ys.push_back({time, y});
    if (!m_open && m_ys.size() > 2) {
        m_ys.pop_front();
    }

    // Envelope at the sample `half` back: half the range of the samples around it,
    // which no offset left in the signal (a pause shifts the drift estimate) can raise.
    const int half =
        std::clamp(static_cast<int>(std::lround(Period() / 4.0 * m_decimatedRate)), 1, kMaxEnvelopeHalf);
    m_envelopeWindow.push_back({time, y});
    while (static_cast<int>(m_envelopeWindow.size()) > 2 * kMaxEnvelopeHalf + 1) {
        m_envelopeWindow.pop_front();
    }
    if (static_cast<int>(m_envelopeWindow.size()) >= 2 * half + 1) {
        const auto first = m_envelopeWindow.end() - (2 * half + 1);
        const auto [low, high] =
            std::minmax_element(first, m_envelopeWindow.end(),
                                [](const Sample& a, const Sample& b) { return a.value < b.value; });
        const double centre = (m_envelopeWindow.end() - (half + 1))->time;
        m_envelope.push_back({centre, static_cast<float>((high->value - low->value) / 2.0),
                              static_cast<float>((half + 0.5) / m_decimatedRate)});
    }

    // Runs before the last sample is replaced, since the crossing is interpolated from it, and
    // before the pause check, so that a confirmed onset ends the interval first.
    Segment(time, y);
    if (m_open) {
        ChunkPause(time);
    }
    m_lastTime = time;
    m_lastY = y;
    m_haveLast = true;
}

// An onset needs a dip below -h, an upward zero crossing and a rise above h, in that order;
// ripples within the band give none. It is dated at the last such crossing, not at the later rise
// that confirms it.
void CBreathTracker::Segment(double time, double y) {
    const double h = Hysteresis();
    if (y < -h) {
        m_phase = Phase::Low;
        m_candidate = false;
    } else if (m_phase == Phase::Low && m_haveLast && m_lastY < 0.0 && y >= 0.0) {
        // Upward zero crossing, placed between the two samples.
        m_candidate = true;
        // From -2 to 6 in 0.1 s, the crossing lies 0.1 * 2 / 8 = 0.025 s after the earlier sample.
        m_candidateTime = m_lastTime + (time - m_lastTime) * (-m_lastY) / (y - m_lastY);
    }
    if (y > h) {
        if (m_phase == Phase::Low && m_candidate) {
            Onset(m_candidateTime);
        }
        m_phase = Phase::High;
        m_candidate = false;
    }
}

// Covers samples from `from` up to but not including `to`, so neighbouring records share none.
// Without samples the excursion is 0 and the trough time is `from`.
double CBreathTracker::Excursion(double from, double to, double& troughTime) const {
    double low = 0.0;
    double high = 0.0;
    bool any = false;
    troughTime = from;
    for (const Sample& s : m_ys) {
        if (s.time < from) {
            continue;
        }
        if (s.time >= to) {
            break;
        }
        if (!any || s.value < low) {
            low = s.value;
            troughTime = s.time;
        }
        high = any ? std::max(high, s.value) : s.value;
        any = true;
    }
    return any ? high - low : 0.0;
}

void CBreathTracker::Emit(double start, double end, RecordKind kind) {
    if (end <= start) {
        return;
    }
    BreathRecord r;
    r.start = start;
    r.end = end;
    r.kind = kind;
    r.excursion = static_cast<float>(Excursion(start, end, r.troughTime));
    // Records follow each other without a hole unless data was missing.
    r.afterBarrier = m_finalUntil < start - 1e-9;
    const BreathRecord& kept = m_baseline.Add(r);
    // Only a breath ended by a real onset has a measured length; the breath before a pause was
    // given the current period and would merely feed it back.
    if (kind == RecordKind::Breath) {
        m_periods.Push(kept.Duration());
    }
    if (kind != RecordKind::Pause) {
        m_excursions.Push(kept.excursion);
    }
    // Moved only now, because the barrier test above compares the start with the end of the
    // previous record.
    m_finalUntil = end;
    while (!m_ys.empty() && m_ys.front().time < end) {
        m_ys.pop_front();
    }
}

void CBreathTracker::Onset(double time) {
    // The first onset only opens an interval; a record needs a second one, or a pause, to end it.
    if (!m_open) {
        m_open = true;
        m_boundary = time;
        return;
    }
    // A slow onset confirmed late cannot reach back into pieces already given out.
    time = std::max(time, m_boundary);
    Emit(m_boundary, time, m_inPause ? RecordKind::Pause : RecordKind::Breath);
    m_boundary = time;
    m_inPause = false;
}

void CBreathTracker::ChunkPause(double now) {
    // An onset still waiting for its rise may yet end the interval.
    const double period = m_inPause ? m_pausePeriod : Period();
    // Cutting now could put a boundary behind the crossing, and the breath would then start too
    // late. A crossing older than half a period no longer holds up the cutting.
    if (m_candidate && m_candidateTime > now - period / 2.0) {
        return;
    }
    if (!m_inPause) {
        if (now - m_boundary <= (kPauseBreaths + 0.5) * period) {
            return;
        }
        m_inPause = true;
        m_pausePeriod = period;
        Emit(m_boundary, m_boundary + period, RecordKind::LastBeforePause);
        m_boundary += period;
    }
    // Leaves at least half a period uncut: with a period of 4 s, 4.1 s pending gives one piece of
    // 2 s and keeps 2.1 s, into which a late onset can still fall.
    while (now - m_boundary > m_pausePeriod) {
        Emit(m_boundary, m_boundary + m_pausePeriod / 2.0, RecordKind::Pause);
        m_boundary += m_pausePeriod / 2.0;
    }
}

void CBreathTracker::Barrier() {
    if (m_open && m_haveLast) {
        const double end = m_lastTime + 1.0 / m_decimatedRate;
        // No onset can follow any more, so the extra half period that ChunkPause waits is not
        // asked for. A shorter unfinished interval is dropped without a record.
        if (!m_inPause && end - m_boundary > kPauseBreaths * Period()) {
            m_inPause = true;
            m_pausePeriod = Period();
            Emit(m_boundary, m_boundary + m_pausePeriod, RecordKind::LastBeforePause);
            m_boundary += m_pausePeriod;
        }
        if (m_inPause) {
            // Cuts right up to the end of the data, so the last piece may be shorter than half a
            // period.
            while (end - m_boundary > 1e-9) {
                const double to = std::min(end, m_boundary + m_pausePeriod / 2.0);
                Emit(m_boundary, to, RecordKind::Pause);
                m_boundary = to;
            }
        }
    }
    if (m_haveLast) {
        // Also moves past an unfinished breath that was dropped, so nobody waits for a record of
        // it.
        m_finalUntil = std::max(m_finalUntil, m_lastTime + 1.0 / m_decimatedRate);
    }
    m_open = false;
    m_inPause = false;
    m_candidate = false;
    m_phase = Phase::Unknown;
    m_haveLast = false;
    m_ys.clear();
    m_recent.clear();
    m_envelopeWindow.clear();
    // Filter memory and half-filled groups must not mix samples from both sides of the gap.
    m_lowPass->Reset();
    m_lowPassed.clear();
    m_driftWindow.clear();
    m_driftSum = 0.0;
    m_decimated = 0;
    m_groupSum = 0.0;
    m_groupCount = 0;
}

void CBreathTracker::AppendGap(double seconds) {
    Barrier();
    m_clock.AdvanceSeconds(seconds);
    // Nothing will be emitted for the gap, so its whole length is final at once.
    m_finalUntil = std::max(m_finalUntil, m_clock.Now());
}

// Brings out a pause still running at the end of the data as records.
void CBreathTracker::Finish() {
    Barrier();
}

// The baseline looks back over earlier records, so a time too close to the present would leave it
// too few breaths.
void CBreathTracker::DropBefore(double time) {
    m_baseline.DropEndingBefore(time);
    while (!m_envelope.empty() && m_envelope.front().time < time) {
        m_envelope.pop_front();
    }
}

} // namespace QEL::RespDetect

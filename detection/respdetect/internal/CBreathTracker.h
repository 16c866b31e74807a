#pragma once
// One respiratory channel (flow or effort) followed breath by breath.
//
// The stored samples are averaged down to about 10 per second, low-passed at
// 1.5 Hz (linear-phase FIR) and freed of offset and drift by subtracting a
// centred 30-s moving average, long enough that the half breaths at the edges
// of a pause hardly move it (delays compensated: every time below is the
// time the signal had). A breath
// runs from one inspiration onset to the next: an upward zero crossing
// followed by a rise past a hysteresis of 5 % of the recent breaths'
// excursion. A stretch without onsets longer than 1.6 breaths (an apnea, a
// central pause) is cut into its last breath and pieces of half a breath, so
// that breathing and its absence are measured alike. Each record carries its
// peak-to-peak excursion and the pre-breath baseline (CBreathBaseline).
//
// Alongside, an envelope trace: half the range of the signal within a
// quarter breath either side of every instant, the remaining amplitude at
// that instant (about half the excursion of a steady breath; a flat stretch
// gives half its noise, whatever offset it sits at).
//
// Missing data (a gap, the start of the night) is a barrier: the first record
// after it is marked, and nothing spans it.

#include "detection/analysiscore/CChannelClock.h"
#include "detection/analysiscore/CRunningQuantile.h"
#include "detection/analysiscore/CStreamFir.h"
#include "detection/respdetect/internal/CBreathBaseline.h"

#include <deque>
#include <memory>
#include <vector>

namespace QEL::RespDetect {

struct EnvelopePoint {
    double time = 0.0;
    float value = 0.0f;
    // The window the value covers reaches this far either side of `time`.
    float halfWidth = 0.0f;
};

class CBreathTracker {
public:
    static constexpr double kTargetRate = 10.0;
    // A breath interval longer than this many breaths holds a pause.
    static constexpr double kPauseBreaths = 1.6;
    static constexpr double kHysteresisFraction = 0.05;

    // `reducedFraction`: breaths at or below it are reduced (not stable breathing).
    CBreathTracker(int channel, int rateHz, double reducedFraction);

    int Channel() const { return m_channel; }
    double Rate() const { return m_clock.Rate(); }
    // Time of the next sample to come.
    double Now() const { return m_clock.Now(); }

    void Append(const unsigned short* samples, int count);
    // A stretch without data: a barrier, and the clock jumps.
    void AppendGap(double seconds);
    // The data ends: everything that can still be measured is emitted.
    void Finish();

    // Records and envelope before this time are final.
    double FinalUntil() const;
    const std::deque<BreathRecord>& Records() const { return m_baseline.Records(); }
    const std::deque<EnvelopePoint>& Envelope() const { return m_envelope; }
    // Typical breath duration lately, in seconds.
    double Period() const;
    // Pre-event baseline excursion for a breath starting at `time`; 0 when unknown.
    double BaselineAt(double time) const { return m_baseline.At(time); }

    // Forgets records and envelope ending before `time`.
    void DropBefore(double time);

private:
    struct Sample {
        double time;
        double value;
    };

    void Decimated(const std::vector<double>& values);
    void Filtered(double time, double y);
    void Segment(double time, double y);
    void Onset(double time);
    void ChunkPause(double now);
    void Emit(double start, double end, RecordKind kind);
    void Barrier();
    double Hysteresis() const;
    // Peak to peak over [from, to), and the time of the lowest value.
    double Excursion(double from, double to, double& troughTime) const;

    int m_channel;
    int m_factor;
    double m_decimatedRate;
    AnalysisCore::CChannelClock m_clock;
    std::unique_ptr<AnalysisCore::CStreamFir> m_lowPass;
    // Low-passed samples waiting for the drift estimate of their time.
    std::deque<double> m_lowPassed;
    // Moving average of the drift, over m_driftLength samples.
    int m_driftLength = 1;
    std::deque<double> m_driftWindow;
    double m_driftSum = 0.0;

    // Decimation in progress.
    double m_groupSum = 0.0;
    int m_groupCount = 0;
    double m_groupStart = 0.0;
    // Decimated samples since the last barrier, and the time of the first.
    long long m_decimated = 0;
    double m_firstDecimatedTime = 0.0;
    std::vector<double> m_batch;
    std::vector<double> m_filtered;

    // Breath segmentation.
    enum class Phase { Unknown, Low, High } m_phase = Phase::Unknown;
    bool m_candidate = false;
    double m_candidateTime = 0.0;
    double m_lastTime = 0.0;
    double m_lastY = 0.0;
    bool m_haveLast = false;
    bool m_open = false;        // an interval is open from m_boundary
    bool m_inPause = false;     // and it is being cut into pieces
    double m_pausePeriod = 0.0; // breath duration when the pause began
    double m_boundary = 0.0;
    double m_finalUntil = 0.0;
    std::deque<Sample> m_ys; // filtered samples from m_boundary on
    // Recent level for the hysteresis before any breath is known.
    std::deque<Sample> m_recent;

    // Envelope.
    std::deque<Sample> m_envelopeWindow;
    std::deque<EnvelopePoint> m_envelope;

    AnalysisCore::CRunningQuantile m_periods;
    AnalysisCore::CRunningQuantile m_excursions;
    CBreathBaseline m_baseline;
};

} // namespace QEL::RespDetect

#pragma once
// The A7 spindle detector behind the C interface, streaming: windows are
// computed as soon as their samples have come through the filters, runs of
// detected windows carried from piece to piece.

#include "detection/spindledetect/SpindleDetect.h"
#include "detection/analysiscore/CBandStream.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace QEL::SpindleDetect {

using AnalysisCore::CBandStream;

class CSpindleDetector {
public:
    // The published A7 thresholds.
    static constexpr double kAbsSigmaPower = 1.25;
    static constexpr double kRelSigmaPowerZ = 1.6;
    static constexpr double kSigmaCovZ = 1.3;
    static constexpr double kSigmaCorr = 0.69;
    static constexpr double kMinSeconds = 0.5;
    static constexpr double kMaxSeconds = 2.5;
    // Confirmation: the sigma train itself (twice its width at half its
    // crest, the length of a waxing and waning train) lasts the AASM's
    // 0.5 s, its width at half its crest (the bounds reported) at most
    // 2.5 s, and its amplitude is at least this share of the night's typical
    // spindle (the 75th percentile of the candidates) once the night holds
    // enough candidates to say what is typical.
    static constexpr double kNightShare = 0.55;
    // The sigma band's filter spreads a train by about 0.1 s: a train of
    // 0.5 s reads 0.6 s.
    static constexpr double kSpreadSeconds = 0.1;
    static constexpr double kMinBurstSeconds = kMinSeconds + kSpreadSeconds;
    static constexpr std::size_t kNightCandidates = 20;
    // A spindle's peak sigma RMS (over 80 ms) is at least this many times the
    // background's (the baseline's), as YASA asks its RMS to stand out.
    static constexpr double kStandOut = 3.5;

    bool SetThresh(int rate, const double* coeffs, int count);
    bool Feed(const unsigned short* samples, int count);
    const std::vector<SpindleEvent>& Result();

private:
    struct Window {
        double absPower, relPower, covariance, correlation, rms;
    };

    void Start(int rate);
    void AnalyseWindows();
    void Decide(std::int64_t window, bool detected);
    // A run ends: judged once the margin after it has come through the filters.
    void Close();
    void JudgeReady();
    // The output index (exclusive) the envelope of a run ending at window `last` is read to.
    std::int64_t ReadTo(std::int64_t last) const;
    void Span(std::int64_t first, std::int64_t last, double& start, double& end) const;
    struct Candidate {
        SpindleEvent event;
        double amplitude; // -1: not measured
    };
    // The RMS envelope of n samples (over kEnvelopeSeconds, times sqrt 2).
    void Envelope(const double* samples, std::size_t n, std::vector<double>& envelope) const;
    // The sigma train of a run: its peak amplitude (uV) and where its
    // envelope crosses half its crest before and after the peak (s from the
    // first sample fed), from the sigma band kept around it. False when its
    // samples are no longer kept.
    bool Burst(std::int64_t first, std::int64_t last, double& amplitude, double& start, double& end);
    // A run of windows as a spindle: the train its envelope shows (0.5 to
    // 2.5 s); the run's own span when the envelope cannot be read.
    bool Judge(std::int64_t first, std::int64_t last, Candidate& candidate);

    int m_tapsRate = 250;
    std::vector<double> m_taps;
    int m_rate = 0;
    std::unique_ptr<CBandStream> m_input, m_sigma, m_broad;
    // Input samples a filtered sample lags behind.
    int m_delay = 0;
    // The broadband's shorter filter lags less: its sample of a window lies
    // this much earlier.
    int m_broadLead = 0;
    int m_windowSamples = 0;
    int m_stepSamples = 0;
    // Filtered samples kept for the windows to come; the first belongs to
    // output index m_keptFrom.
    std::vector<double> m_sigmaKept, m_broadKept;
    std::int64_t m_keptFrom = 0;
    std::int64_t m_outputs = 0;
    // Next window to analyse (window j starts at input sample j x step).
    std::int64_t m_nextWindow = 0;
    // The last 30 s of windows' relative power, covariance and sigma RMS: the
    // baseline; m_sigmaLevel the sigma RMS there (trimmed mean).
    std::deque<double> m_relHistory, m_covHistory, m_rmsHistory;
    double m_sigmaLevel = 0.0;
    // Detected windows not yet closed into a spindle; -1 for none.
    std::int64_t m_runFirst = -1;
    std::int64_t m_runLast = -1;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_pending;
    std::vector<Candidate> m_closed;
    std::vector<SpindleEvent> m_result;
    std::vector<double> m_envelope;
    std::vector<double> m_filtered, m_sigmaOut, m_broadOut;
};

} // namespace QEL::SpindleDetect

#pragma once
// The K-complex detector behind the C interface, streaming: the band signal
// of the last seconds is kept, candidates are judged once the 5 s after them
// have come. Everything is read on the EEG with its slow level taken off
// first (the electrode's offset and drift), so that no amplitude, width or
// zero crossing depends on it.

#include "detection/kcomplexdetect/KComplexDetect.h"
#include "detection/analysiscore/CBandStream.h"
#include "detection/analysiscore/CLevelRemover.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QEL::KComplexDetect {

using AnalysisCore::CBandStream;
using AnalysisCore::CLevelRemover;

class CKComplexDetector {
public:
    static constexpr double kMinSeconds = 0.5;
    static constexpr double kMaxSeconds = 1.5;
    static constexpr double kBackgroundSeconds = 5.0;
    // A candidate: the band's peak-to-peak amplitude at least this many times
    // the background's, and its negative wave (half-depth width on the
    // smoothed EEG) no wider than this.
    static constexpr double kMinLocalContrast = 1.5;
    static constexpr double kMaxSharpSeconds = 0.32;
    // The night's typical K-complex: the upper quartile of the clear
    // candidates (contrast kClearContrast, negative wave at most
    // kClearSharpSeconds wide), once there are kNightCandidates of them.
    static constexpr double kClearContrast = 3.0;
    static constexpr double kClearSharpSeconds = 0.28;
    static constexpr std::size_t kNightCandidates = 20;
    // Against the night: a K-complex's negative wave at least kMinDepthShare
    // of the typical depth and its band amplitude kMinBandShare of the
    // typical one (its slow wave, which faster waves on a rounder one do not
    // lift), its background at most kMaxLevelShare of the typical band
    // amplitude (no K-complex among the slow waves of N3), and its evidence,
    // depth share x (contrast / kMinContrast)^(1/4) x (kSharpSeconds /
    // width)^(1/2), at least kMinEvidence: a deeper wave may be a little
    // rounder or stand out a little less.
    static constexpr double kMinDepthShare = 0.45;
    static constexpr double kMinBandShare = 0.45;
    static constexpr double kMaxLevelShare = 0.3;
    static constexpr double kSharpSeconds = 0.2;
    static constexpr double kMinEvidence = 0.6;
    // Before the night has told its typical K-complex: the fixed rule, a
    // peak-to-peak amplitude of 75 uV at a contrast of 2.8.
    static constexpr double kMinPeakToPeak = 75.0;
    static constexpr double kMinContrast = 2.8;
    // The slow level taken off the EEG: two boxcars of this long (gain
    // within 1.6 % of one from 0.31 Hz up, none at 0 Hz).
    static constexpr double kLevelSeconds = 4.0;

    bool SetThresh(int rate, const double* coeffs, int count);
    bool Feed(const unsigned short* samples, int count);
    const std::vector<KComplexEvent>& Result();

private:
    struct Candidate {
        std::int64_t start, end;
        double peakToPeak;     // on the EEG (uV)
        double bandPeakToPeak; // of the 0.5-2 Hz band
        double level;          // the background's, as a band peak-to-peak
        double depth;          // of the negative wave, smoothed EEG (uV)
        double sharpness;      // its width at half depth (s)
    };
    struct Night {
        bool known = false;
        int rate = 0;
        double typicalDepth = 0.0;
        double typicalBand = 0.0;
        bool Accepts(const Candidate& c) const;
    };

    void Start(int rate);
    // Appends `count` level-free values and the band of those it completes.
    void Take(const double* levelled, std::size_t count, CBandStream& filter);
    // Judges the negative peak at input sample n; false when it is no candidate.
    bool Judge(std::int64_t n, bool final, Candidate& candidate) const;
    // The negative wave near the band's negative peak at n on the smoothed EEG.
    void NegativeWave(std::int64_t n, std::int64_t last, double& depth, double& sharpness) const;
    // The candidates among the negative peaks from `from` up to `limit` (exclusive).
    std::vector<Candidate> Scan(std::int64_t from, std::int64_t limit, bool final) const;
    Night Typical(const std::vector<Candidate>& found) const;
    double At(std::int64_t n) const { return m_band[static_cast<std::size_t>(n - m_bandFrom)]; }
    double RawAt(std::int64_t n) const { return m_raw[static_cast<std::size_t>(n - m_bandFrom)]; }
    std::int64_t Available() const { return m_bandFrom + static_cast<std::int64_t>(m_band.size()); }

    int m_tapsRate = 250;
    std::vector<double> m_taps;
    int m_rate = 0;
    std::unique_ptr<CLevelRemover> m_level;
    std::unique_ptr<CBandStream> m_filter;
    int m_delay = 0;
    // Band outputs so far (one per level-free value).
    std::int64_t m_outputs = 0;
    // The band, delay taken off: m_band[0] is input sample m_bandFrom.
    std::vector<double> m_band;
    std::int64_t m_bandFrom = 0;
    // The EEG without its level (uV), from the same sample on: amplitudes are read there.
    std::vector<double> m_raw;
    // Next input sample to look at as a negative peak.
    std::int64_t m_scan = 1;
    std::vector<Candidate> m_committed;
    std::vector<KComplexEvent> m_result;
    std::vector<double> m_work;
    std::vector<double> m_levelled;
    // Scratch of the judging of one candidate, kept for the next.
    mutable std::vector<double> m_background;
    mutable std::vector<double> m_smooth;
};

} // namespace QEL::KComplexDetect

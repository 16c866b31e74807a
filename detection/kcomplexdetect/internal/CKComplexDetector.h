#pragma once
// The K-complex detector behind the C interface, streaming: the band signal
// of the last seconds is kept, candidates are judged once the 5 s after them
// have come.

#include "detection/kcomplexdetect/KComplexDetect.h"
#include "detection/analysiscore/CBandStream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QEL::KComplexDetect {

using AnalysisCore::CBandStream;

class CKComplexDetector {
public:
    static constexpr double kMinPeakToPeak = 75.0;
    static constexpr double kMinContrast = 2.8;
    static constexpr double kMinSeconds = 0.5;
    static constexpr double kMaxSeconds = 1.5;
    static constexpr double kBackgroundSeconds = 5.0;
    // Confirmation: once the night holds enough candidates to say what its
    // K-complexes are like, one stands out as they do: its peak-to-peak
    // amplitude as the EEG shows it at least kNightShare of the night's
    // typical one (the 75th percentile of the candidates), and that of its
    // slow wave (the 0.5-2 Hz band, which the background's faster waves do
    // not lift) at least kNightBandShare of theirs, so that slow waves and
    // delta that the background lifts to 75 uV are not taken for them.
    static constexpr double kNightBandShare = 0.55;
    static constexpr double kNightShare = 0.7;
    static constexpr std::size_t kNightCandidates = 20;

    bool SetThresh(int rate, const double* coeffs, int count);
    bool Feed(const unsigned short* samples, int count);
    const std::vector<KComplexEvent>& Result();

private:
    struct Candidate {
        std::int64_t start, end;
        bool accepted;
        double peakToPeak;
        double bandPeakToPeak;
    };
    struct Found {
        KComplexEvent event;
        double peakToPeak;
        double bandPeakToPeak;
    };

    void Start(int rate);
    // Judges the negative peak at input sample n; false when it is none.
    bool Judge(std::int64_t n, bool final, Candidate& candidate) const;
    // Scans negative peaks up to `limit` (exclusive), committing K-complexes
    // when `commit`; returns those found.
    std::vector<Found> Scan(std::int64_t from, std::int64_t limit, bool commit);
    double At(std::int64_t n) const { return m_band[static_cast<std::size_t>(n - m_bandFrom)]; }
    double RawAt(std::int64_t n) const { return m_raw[static_cast<std::size_t>(n - m_bandFrom)]; }
    std::int64_t Available() const { return m_bandFrom + static_cast<std::int64_t>(m_band.size()); }

    int m_tapsRate = 250;
    std::vector<double> m_taps;
    int m_rate = 0;
    std::unique_ptr<CBandStream> m_filter;
    int m_delay = 0;
    std::int64_t m_outputs = 0;
    // The band, delay taken off: m_band[0] is input sample m_bandFrom.
    std::vector<double> m_band;
    std::int64_t m_bandFrom = 0;
    // The input as fed (µV), from the same sample on: amplitudes are read there.
    std::vector<double> m_raw;
    // Next input sample to look at as a negative peak; no K-complex may start before m_clearUntil.
    std::int64_t m_scan = 1;
    std::int64_t m_clearUntil = 0;
    std::vector<Found> m_committed;
    std::vector<KComplexEvent> m_result;
    std::vector<double> m_work;
};

} // namespace QEL::KComplexDetect

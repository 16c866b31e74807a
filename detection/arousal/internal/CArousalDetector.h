#pragma once
// The arousal detector behind the C interface, streaming: band powers per
// second as the filters deliver them, each second decided against the
// median of the sleep before it, runs carried from piece to piece; the chin
// EMG's power per quarter second beside them, read when results are asked.

#include "detection/analysiscore/CIirFilter.h"
#include "detection/analysiscore/CRunningQuantile.h"
#include "detection/arousal/Arousal.h"
#include "detection/analysiscore/CBandStream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QEL::Arousal {

using AnalysisCore::CBandStream;

class CArousalDetector {
public:
    static constexpr double kBetaRatio = 3.0;
    static constexpr double kAlphaRatio = 4.0;
    static constexpr int kMinSeconds = 3;
    static constexpr int kMaxSeconds = 15;
    static constexpr int kStableSeconds = 10;
    static constexpr int kBaselineSeconds = 30;
    // Chin EMG: a rise is at least 1 s of quarters whose RMS is at least
    // twice the median of the 10 s before the arousal.
    static constexpr double kChinRatio = 2.0;
    static constexpr int kChinRiseQuarters = 4;
    // A shift without 16-35 Hz whose rise over the sleep before it peaks in
    // the sigma band (from 11 Hz) is a spindle, not an arousal.
    static constexpr double kSigmaFromHz = 11.0;

    bool SetThresh(int rate, const double* coeffs, int count);
    bool Feed(const unsigned short* samples, int count);
    bool FeedChin(const unsigned short* samples, int count);
    const std::vector<ArousalEvent>& Result();

private:
    enum Band { kBeta, kAlpha, kSigma, kBands };

    // Mean square of a band per second of input, as the filter delivers it.
    struct BandPower {
        std::unique_ptr<CBandStream> filter;
        std::int64_t outputs = 0;
        double sum = 0.0;
        int taken = 0;
        std::vector<double> seconds; // completed, not yet decided
    };

    void Start(int rate);
    void Decide(double beta, double alpha, double sigma);
    void CloseRun();
    bool Reportable(std::int64_t first, std::int64_t last) const;
    int ChinRise(const ArousalEvent& event) const;
    bool SpindleLed(std::int64_t first, std::int64_t last) const;

    int m_tapsRate = 250;
    std::vector<double> m_taps;
    int m_rate = 0;
    BandPower m_bands[kBands];
    std::vector<double> m_work;
    // Next second to decide.
    std::int64_t m_second = 0;
    AnalysisCore::CRunningQuantile m_betaBaseline{kBaselineSeconds};
    AnalysisCore::CRunningQuantile m_alphaBaseline{kBaselineSeconds};
    // The run of shifted seconds under way (-1: none) and the end of the last one.
    std::int64_t m_runFirst = -1;
    std::int64_t m_lastRunEnd = -1000;
    bool m_runBeta = false;
    // The EEG in microvolts from sample m_rawFirst on, for the spectrum of a run.
    std::vector<double> m_raw;
    std::int64_t m_rawFirst = 0;
    std::vector<ArousalEvent> m_closed;
    // Chin EMG: 10 Hz high-pass, mean square per quarter second from its first sample.
    int m_chinRate = 0;
    AnalysisCore::CIirFilter m_chinFilter;
    std::int64_t m_chinSamples = 0;
    double m_chinSum = 0.0;
    int m_chinTaken = 0;
    std::vector<float> m_chinQuarters;
    std::vector<ArousalEvent> m_result;
};

} // namespace QEL::Arousal

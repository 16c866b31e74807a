#pragma once
// Finds eye-movement episodes in a fed night and turns them into events per
// channel: candidate windows where the two channels move against each other,
// troughs of the first channel below its baseline that end an episode, and
// the peaks inside each episode.

#include "eogdetect/EogDetect.h"

#include <vector>

namespace QEL::EogDetect {

class CEogEpisodeScanner {
public:
    static constexpr int kWindowSamples = 500;
    static constexpr int kMaxEventsPerPeakSearch = 50;

    struct Window {
        int start;
        int end; // inclusive
    };

    // The signals must outlive the scanner; `total` samples of each.
    CEogEpisodeScanner(const double* f1, const double* f2, const double* baseline, int total);

    // Steps 1 to 3: fills the two channel lists.
    void Run();

    // Consecutive 2-s windows whose channels correlate below -0.3.
    std::vector<Window> CandidateWindows() const;

    // Events of one episode [start, end] (samples) into the channel lists.
    void EvaluateEpisode(int start, int end);

    const std::vector<EogEvent>& Channel1() const { return m_channel1; }
    const std::vector<EogEvent>& Channel2() const { return m_channel2; }

private:
    struct MinimumPair {
        int leftPos;
        double leftValue;
        int rightPos;
        double rightValue;
    };

    void FindPeaks(const double* x, int start, int end, int channel);
    void EvaluatePeak(const double* x, int start, int end, int peakPos, double peakValue, int channel,
                      std::vector<MinimumPair>& pairs, int& recorded);
    static int ToMs(int samples);

    const double* m_f1;
    const double* m_f2;
    const double* m_baseline;
    int m_total;
    bool m_found = false;
    bool m_tall = false;
    std::vector<EogEvent> m_channel1;
    std::vector<EogEvent> m_channel2;
};

} // namespace QEL::EogDetect

#pragma once
// The snore detector behind the function interface: the channel's filter,
// envelope and noise floor, the snore in progress and the snores so far.

#include "detection/analysiscore/CChannelClock.h"
#include "detection/analysiscore/CIirFilter.h"
#include "detection/analysiscore/CRunningQuantile.h"
#include "detection/analysiscore/CWindowEnvelope.h"
#include "detection/snoredetect/SnoreDetect.h"

#include <memory>
#include <vector>

namespace QEL::SnoreDetect {

class CSnoreDetector {
public:
    static constexpr int kMaxRate = 10000;
    static constexpr double kWindowSeconds = 0.1;
    static constexpr int kMinWindowSamples = 5;
    static constexpr double kFloorSeconds = 180.0;
    static constexpr double kFloorQuantile = 0.2;
    // Windows needed before the floor means anything.
    static constexpr double kFloorWarmUpSeconds = 5.0;
    static constexpr double kMinFloor = 0.5;
    static constexpr double kFactorAtFifty = 6.0;
    // A snore is found above the threshold and delimited above half of it.
    static constexpr double kEdgeFraction = 0.5;
    static constexpr double kLowestEdge = 3.0;
    static constexpr int kLeadWindows = 5;
    static constexpr double kJoinSeconds = 0.25;
    static constexpr double kShortestSeconds = 0.3;
    static constexpr double kLongestSeconds = 5.0;

    bool SetParams(int sampleRate, int sensibility);
    bool IsSet() const { return m_state != nullptr; }

    // Analyses one block; the snores so far, the one in progress closed at the data end.
    bool Analyze(const unsigned short* samples, int count);
    const std::vector<SnoreEvent>& Result() const { return m_result; }

private:
    struct Burst {
        double start = 0.0;
        double end = 0.0;
        double peakRatio = 0.0;
    };
    struct State {
        State(int rate, int windowSamples, int floorWindows);
        AnalysisCore::CIirFilter highPass;
        AnalysisCore::CWindowEnvelope envelope;
        AnalysisCore::CRunningQuantile floor;
        AnalysisCore::CChannelClock clock;
        // Start time of the window in progress.
        double windowStart = 0.0;
        bool inBurst = false;
        Burst burst;
        // The last windows before the present one: start, end, level over the floor.
        std::vector<Burst> recent;
    };

    void OnWindow(double start, double end, double level);
    void Close(const Burst& burst);
    void PublishWith(const Burst* open);
    void Gap();

    double m_threshold = kFactorAtFifty;
    int m_rate = 0;
    std::unique_ptr<State> m_state;
    std::vector<SnoreEvent> m_final;
    std::vector<SnoreEvent> m_result;
    std::vector<double> m_scratch;
    std::vector<double> m_levels;
};

} // namespace QEL::SnoreDetect

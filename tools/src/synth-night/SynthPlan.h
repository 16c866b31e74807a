#pragma once
// The planned night: hypnogram, body positions, breathing, heart beats, SpO2
// and every event, before any sample is drawn.

#include "tools/src/synth-night/SynthBreath.h"
#include "tools/src/synth-night/SynthEvent.h"

#include <cstdint>
#include <vector>

namespace QEL::Tools::SynthNight {

// Stage numbers of the sleep-stage catalogue (AASM set).
namespace Stages {
constexpr int kWake = 2;
constexpr int kRem = 4;
constexpr int kN1 = 6;
constexpr int kN2 = 7;
constexpr int kN3 = 8;
constexpr int kEpochSeconds = 30;
} // namespace Stages

// Body-position values of the position channel.
namespace Positions {
constexpr int kProne = 1;
constexpr int kSupine = 2;
constexpr int kLeft = 4;
constexpr int kRight = 5;
} // namespace Positions

// Traits of the sleeper; the defaults are those of every night without
// --vary-subject.
struct SynthSubject {
    double alphaHz = 10.0;     // 8.5 to 11.5
    double eegGain = 1.0;      // overall EEG amplitude, 0.7 to 1.3
    double spindleShiftHz = 0; // added to each spindle's frequency, -1 to 1
    double spindleDensity = 1; // spindles per minute relative to the default, 0.7 to 1.4
    double deltaGain = 1.0;    // delta amplitude, 0.8 to 1.25
    double eogGain = 1.0;      // eye movement amplitude, 0.7 to 1.3
};

struct SynthPlan {
    int seconds = 0;
    SynthSubject subject;
    std::vector<int> stages;    // per 30-s epoch
    std::vector<int> positions; // per 30-s epoch
    // Scored events and signal features, sorted by start.
    std::vector<SynthEvent> events;
    // Every breath, in order, and from them the breathing phase in cycles at
    // the start of each second and the rate of the breath under way in Hz.
    std::vector<SynthBreath> breaths;
    std::vector<double> breathPhase;
    std::vector<double> breathRateHz;
    // R-peak times in seconds; 1 marks an ectopic beat.
    std::vector<double> beats;
    std::vector<std::uint8_t> ectopic;
    // With cardiac events (CCardiacPlanner), else empty: per beat the delay
    // from the R peak to the foot of the pulse wave (s) and the ST shift (uV);
    // ectopic then also holds 2 for a premature narrow (S) beat.
    std::vector<float> pulseDelayS;
    std::vector<float> stShiftUv;
    struct StEpisode {
        double startS;
        double durationS;
        double shiftUv;
    };
    std::vector<StEpisode> stEpisodes;
    // The ECG channel the truth scores cardiac events on; 0 without one.
    std::uint32_t ecgChannel = 0;
    std::vector<float> spo2;    // per second, %
    std::vector<float> deltaUv; // per second, peak delta amplitude in µV
    // With --rich-background, else empty: per second the alpha amplitude in
    // µV (-1: the stage's own) and the muscle activity on the EEG (µV).
    std::vector<float> alphaUv;
    std::vector<float> muscleUv;
    std::vector<float> heartRate; // per second, beats per minute

    int StageAt(int second) const {
        const int epoch = second / Stages::kEpochSeconds;
        return epoch < static_cast<int>(stages.size()) ? stages[epoch] : Stages::kWake;
    }
    bool IsAsleep(int second) const { return StageAt(second) != Stages::kWake; }
    double SleepHours() const {
        int asleep = 0;
        for (int stage : stages)
            asleep += stage != Stages::kWake ? 1 : 0;
        return asleep * Stages::kEpochSeconds / 3600.0;
    }
};

} // namespace QEL::Tools::SynthNight

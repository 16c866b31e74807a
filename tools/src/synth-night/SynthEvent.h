#pragma once
// One planned happening of the night: a scored event of the ground truth, or a
// feature that only shapes the signals (sawtooth waves, say).

#include <cstdint>
#include <string>

namespace QEL::Tools::SynthNight {

enum class SynthKind : std::uint8_t {
    Spindle,
    KComplex,
    Sawtooth,
    RapidEyeMovement,
    SlowEyeMovement,
    Arousal,
    Respiration,
    Desaturation,
    Snore,
    LegMovement,
    BadHum,
    BadPop,
    BadFlat,
    BadClip,
    BadDropout,
    // Background that is no scored event (--rich-background).
    SigmaBurst,
    SlowWave,
    AlphaBurst,
    VertexWave,
    MovementArtefact,
    SweatArtefact,
    // Eyes open in wake (--rich-background): on the EOG and the frontal EEG.
    WakeSaccade,
    Blink,
    Cardiac,
    // Mains hum on the ECG that is no bad data (--ecg-hum-over-runs): its
    // amplitude in stored steps.
    EcgHum,
};

// Main event types and subtypes of the suite's event catalogue.
namespace EventCodes {
constexpr int kBadData = 1;
constexpr int kSleepStage = 2;
constexpr int kArousal = 3;
constexpr int kSpO2 = 4;
constexpr int kRespiration = 5;
constexpr int kSnore = 6;
constexpr int kEcg = 7;
constexpr int kLegMovement = 8;
constexpr int kWave = 10;
constexpr int kEyeMovement = 11;

constexpr int kObstructiveApnea = 1;
constexpr int kCentralApnea = 2;
constexpr int kMixedApnea = 3;
constexpr int kHypopnea = 4;
constexpr int kLegLeft = 1;
constexpr int kLegRight = 2;
constexpr int kPeriodicLeg = 3;
constexpr int kBradycardia = 1;
constexpr int kTachycardia = 2;
constexpr int kWideComplex = 5;
constexpr int kNarrowComplex = 6;
constexpr int kHeartPause = 7;
constexpr int kKComplex = 1;
constexpr int kSpindle = 2;
constexpr int kRapidEye = 1;
constexpr int kSlowEye = 2;

constexpr int Code(int type, int subtype) {
    return type << 8 | subtype;
}
} // namespace EventCodes

struct SynthEvent {
    SynthKind kind = SynthKind::Spindle;
    // Scored event type and subtype; 0 for a feature that is not scored.
    int type = 0;
    int subtype = 0;
    std::uint32_t channel = 0;
    double startS = 0.0;
    double durationS = 0.0;
    // Kind-dependent shape: peak amplitude, frequency in Hz, and a spare value
    // (flow drop of a respiratory event, desaturation depth, sign of an eye movement).
    double amplitude = 0.0;
    double frequencyHz = 0.0;
    double extra = 0.0;
    // A respiratory event: the start of its own desaturation; a desaturation:
    // the start of the respiratory event it follows. -1 for none.
    double linkedStartS = -1.0;
    // The truth's detail column (CEventDetails); empty for most kinds.
    std::string detail;

    double EndS() const { return startS + durationS; }
    bool IsScored() const { return type != 0; }
};

} // namespace QEL::Tools::SynthNight

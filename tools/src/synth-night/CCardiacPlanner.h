#pragma once
// Heart beats of a night with cardiac events (synth-night --cardiac-events):
// sinus rhythm kept within 50-78 bpm, and about two an hour each of sinus
// tachycardia (100-130 bpm for 30-120 s, gradual onset and end), bradycardia
// (35-38 bpm for 30-90 s), pauses (RR 3.5-6 s), wide-complex runs (4-12 V
// beats at 140-180 bpm) and narrow-complex runs (6-30 S beats at 140-180 bpm,
// abrupt start and end), isolated premature S beats, ST episodes (+-100 to
// 250 uV for 1-5 min) and a pulse transit time shortened by 20-40 ms during
// arousals and the 15 s after respiratory events. Each arrhythmia is a
// scored event of type 7 on the ECG channel.

#include "tools/src/synth-night/SynthPlan.h"

#include <cstdint>

namespace QEL::Tools::SynthNight {

// Mains hum laid over the runs: frequency and peak in stored steps (0: none).
struct EcgRunHum {
    double hz = 50.0;
    double steps = 0.0;
};

class CCardiacPlanner {
public:
    // The pulse wave's foot follows the R peak by this much outside PTT changes.
    static constexpr double kPulseDelayS = 0.22;

    // Fills beats, ectopic (0 N, 1 V, 2 S), pulseDelayS, stShiftUv and
    // stEpisodes, and adds the arrhythmia events. The heart rate per second
    // and the breathing must be planned. With `artefactsBefore`, a 10-s clip
    // or flat stretch of the ECG ends 0.2 to 2.6 s before each wide run,
    // narrow run and isolated S beat (drawn from a stream of its own: the
    // beats stay those of the night without it). With `hum` of some steps, a
    // sine of its frequency lies on the ECG from 15 s before to 25 s after
    // each wide and narrow run (nothing drawn for it).
    static void Plan(SynthPlan& plan, std::uint64_t seed, bool artefactsBefore = false, int mainsHz = 50,
                     EcgRunHum hum = {});
};

} // namespace QEL::Tools::SynthNight

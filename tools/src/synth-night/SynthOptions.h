#pragma once
// What one synthetic night is made of. Every value has a usable default; the
// same options always give the same night.

#include "foundation/devicemodels/DeviceModels.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QEL::Tools::SynthNight {

// Seconds of the night that a live recording loses, drawn as always and then
// lost as the acquisition loses them: a dropped link keeps its seconds in the
// time index, filled as the acquisition fills them (waveforms the stored
// zero, levels held at their last value, the first second's samples
// stopping halfway) and marked in "Signal.fill"; a recorder that was away
// leaves a hole, seconds the time index skips.
struct SynthLoss {
    enum class Kind { Filled, Hole };
    int firstSecond = 0;
    int seconds = 0;
    Kind kind = Kind::Filled;
};

struct SynthOptions {
    // Device type code of the recorder model whose default channel table is used.
    unsigned int deviceType = kDeviceJ8Pro;
    double hours = 8.0;
    std::uint64_t seed = 1;
    // Apneas and hypopneas per hour of sleep.
    double ahi = 10.0;
    // Periodic leg movements per hour of sleep.
    double plmi = 5.0;
    // Bad-data stretches (mains hum, electrode pops, flat and clipped signal).
    bool badData = false;
    // Arrhythmias, isolated S beats, ST episodes and PTT changes (CCardiacPlanner).
    bool cardiacEvents = false;
    // With cardiac events: a 10-s clip or flat stretch of the ECG ending 0.2 to
    // 2.6 s before each wide run, narrow run and isolated S beat, where the
    // filters still ring when the ectopy starts.
    bool ecgArtefactsBeforeEctopy = false;
    // With cardiac events: a sine of this frequency and peak (stored steps)
    // added to the ECG from 15 s before to 25 s after each wide and narrow
    // run, as mains hum rising and falling over a second at its ends; 0
    // steps for none. No scored event: the beats are scored in it.
    double ecgRunHumHz = 50.0;
    double ecgRunHumSteps = 0.0;
    int mainsHz = 50;
    // Channels drawn at another rate than the model's table gives them, by
    // channel name, as a file from elsewhere brings them (1 to 4096 Hz).
    std::map<std::string, int> channelRatesHz;
    // Per-night traits drawn from the seed, as people differ (SynthSubject);
    // off: every night has the same traits.
    bool varySubject = false;
    // Background that is no event: short or weak sigma bursts, isolated slow
    // waves, alpha bursts in REM (slower than wake's) and N1, vertex waves in N1, movement and
    // sweat artefacts in wake; and what real nights show: wake with the eyes
    // open half of the time (saccades, blinks, muscle, seen on the frontal
    // EEG too), alpha dropping out of N1 in stretches and attenuated, delta in N2, breaths
    // and belts varying more.
    bool richBackground = false;
    // Lost seconds, in any order, none overlapping another (LossesFit).
    std::vector<SynthLoss> losses;
    // The EDF file's EEG and EOG at this many digital steps per microvolt
    // (0: one step per stored step), the same signal at another step.
    double edfEegStepsPerMicrovolt = 0.0;
    // Wall-clock start of the recording; fixed so that output never depends on today.
    int startYear = 2024;
    int startMonth = 3;
    int startDay = 1;
    int startHour = 22;
    int startMinute = 0;
};

} // namespace QEL::Tools::SynthNight

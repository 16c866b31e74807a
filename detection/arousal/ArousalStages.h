#pragma once
// What the scoring standard asks of an arousal once the epochs are scored,
// which the detector cannot see: at least 10 s of sleep before it, and in
// REM a concurrent rise of the chin EMG. The arousal pass and detect-eval
// judge by it alike.

#include "detection/arousal/Arousal.h"

namespace QEL::Arousal {

// `sleepBefore`: the epochs of the arousal's start and of 10 s before it
// are scored sleep; `rem`: its start lies in REM. An arousal whose chin
// EMG was not fed (chinRise -1, a recording without a chin channel) is kept
// in REM on the EEG alone.
inline bool KeptByStages(const ArousalEvent& event, bool sleepBefore, bool rem) {
    return sleepBefore && (!rem || event.chinRise != 0);
}

} // namespace QEL::Arousal

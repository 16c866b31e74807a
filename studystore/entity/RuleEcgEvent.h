#pragma once
// ECG lead filters and heart-rhythm event criteria, the row of "RuleECGTable".
// Cut-offs are in Hz (stored as integers), a notch flag 1 means on.

#include <cstdint>

namespace QEL::VY7::Entity {

struct RuleEcgEvent {
    double LL_RAHighPassFilterFre = 0;
    double LL_RALowPassFilterFre = 0;
    std::int32_t LL_RANotchFilterOpenFlag = 0;
    double LA_RAHighPassFilterFre = 0;
    double LA_RALowPassFilterFre = 0;
    std::int32_t LA_RANotchFilterOpenFlag = 0;
    // Beats per minute.
    std::int32_t Bradycardia = 0;
    std::int32_t Tachycardia = 0;
    // Seconds.
    std::int32_t HeartPause = 0;
    // Consecutive beats of a wide- or narrow-QRS tachycardia.
    std::int32_t InsistBeat = 0;
    // QRS width threshold, milliseconds.
    std::int32_t WaveWidth = 0;
    // Minimum heart rate of a wide- or narrow-QRS tachycardia, beats per minute.
    std::int32_t HeartRate = 0;
};

} // namespace QEL::VY7::Entity

#pragma once
// ECG and pulse wave drawn from the planned beat times: a P-QRS-T template per
// beat (wide, without P, for ectopic beats) and a pulse wave that follows each
// beat after the transit time.

#include "tools/src/synth-night/SynthPlan.h"

#include <vector>

namespace QEL::Tools::SynthNight {

class CCardiacSource {
public:
    // Table entry 0 of the pulse wave follows the R peak by this much.
    static constexpr double kPulseDelayS = 0.22;

    explicit CCardiacSource(const SynthPlan& plan);

    // Adds one second of lead-II ECG (R wave of 1) times `gain` to `out`.
    void AddEcg(int second, int rateHz, float gain, float* out) const;
    // Adds one second of the pulse wave (peak about 1, mean about 0) times `gain`.
    void AddPulse(int second, int rateHz, float gain, float* out) const;
    // Adds the ST episodes' shift of each beat over its ST segment and T wave (uV).
    void AddStShift(int second, int rateHz, float* out) const;
    // Beats per minute from the last four intervals before the end of `second`.
    double RateAt(int second) const;

private:
    static constexpr int kTableHz = 1000;
    void AddBeats(int second, int rateHz, float gain, double before, double after, double delay,
                  const std::vector<float>& normal, const std::vector<float>* ectopic, float* out,
                  const std::vector<float>* delays = nullptr) const;

    const SynthPlan& m_plan;
    std::vector<float> m_qrs, m_ectopicQrs, m_pulse;
    // With cardiac events: flat until its foot (entry 0), then a straight rise.
    std::vector<float> m_footedPulse;
    // The waves' averages over a second at 60 per minute, taken off the channel.
    double m_pulseMean = 0.0;
    double m_footedMean = 0.0;
};

} // namespace QEL::Tools::SynthNight

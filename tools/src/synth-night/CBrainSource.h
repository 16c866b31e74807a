#pragma once
// The cortical activity behind every EEG derivation, one second at a time:
// a 1/f background, alpha in wake and arousals, theta in N1, delta, spindles,
// K-complexes, sawtooth waves and the beta of arousals (abrupt, 8 to 15 µV), kept as separate components so
// that each derivation mixes them by scalp region.

#include "tools/src/synth-night/CEventTrack.h"
#include "tools/src/synth-night/CSynthRandom.h"
#include "tools/src/synth-night/SynthPlan.h"

#include <vector>

namespace QEL::Tools::SynthNight {

class CBrainSource {
public:
    enum class Region { Frontal, Central, Occipital };

    // A spindle's train is a sin² envelope over its planted span: it crosses
    // half its peak this share of the span inside each end.
    static constexpr double kSpindleHalfPeakShare = 0.25;

    CBrainSource(const SynthPlan& plan, std::uint64_t seed, int rateHz);

    // Seconds come in order.
    void Render(int second);
    // Adds the second's activity as seen from a region, times `gain`, in µV.
    void Mix(Region region, float gain, float* out) const;
    int RateHz() const { return m_rateHz; }

private:
    enum Component {
        kBackground,
        kAlpha,
        kTheta,
        kDelta,
        kSawtooth,
        kSpindle,
        kKComplex,
        kBeta,
        kMuscle,
        kComponents
    };

    const SynthPlan& m_plan;
    int m_rateHz;
    CSynthRandom m_random;
    // Muscle activity of real nights on a stream of its own.
    CSynthRandom m_muscleRandom;
    double m_muscleAmp = 0.0;
    double m_muscleLast = 0.0;
    // Share of the fast part of the background: less in real nights.
    double m_fastShare = 1.0;
    std::vector<float> m_parts[kComponents];
    CEventTrack m_spindles, m_kComplexes, m_sawtooth, m_arousals, m_background;
    double m_ar[3] = {};
    double m_alphaPhase = 0.0, m_thetaPhase = 0.0, m_deltaPhase = 0.0;
    // Beta of arousals: two waves, an amplitude that follows the arousal within 0.1 s.
    double m_betaPhase[2] = {};
    double m_betaAmp = 0.0;
    double m_bgAmp = 8.0, m_alphaAmp = 0.0, m_thetaAmp = 0.0, m_deltaAmp = 4.0;
};

} // namespace QEL::Tools::SynthNight

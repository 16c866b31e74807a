#pragma once
// The cortical activity behind every EEG derivation, one second at a time:
// a 1/f background, alpha in wake and arousals, theta in N1, delta, spindles,
// K-complexes and sawtooth waves, kept as separate components so that each
// derivation mixes them by scalp region.

#include "tools/src/synth-night/CEventTrack.h"
#include "tools/src/synth-night/CSynthRandom.h"
#include "tools/src/synth-night/SynthPlan.h"

#include <vector>

namespace QEL::Tools::SynthNight {

class CBrainSource {
public:
    enum class Region { Frontal, Central, Occipital };

    CBrainSource(const SynthPlan& plan, std::uint64_t seed, int rateHz);

    // Seconds come in order.
    void Render(int second);
    // Adds the second's activity as seen from a region, times `gain`, in µV.
    void Mix(Region region, float gain, float* out) const;
    int RateHz() const { return mRateHz; }

private:
    enum Component { kBackground, kAlpha, kTheta, kDelta, kSawtooth, kSpindle, kKComplex, kComponents };

    const SynthPlan& mPlan;
    int mRateHz;
    CSynthRandom mRandom;
    std::vector<float> mParts[kComponents];
    CEventTrack mSpindles, mKComplexes, mSawtooth, mArousals;
    double mAr[3] = {};
    double mAlphaPhase = 0.0, mThetaPhase = 0.0, mDeltaPhase = 0.0;
    double mBgAmp = 8.0, mAlphaAmp = 0.0, mThetaAmp = 0.0, mDeltaAmp = 4.0;
};

} // namespace QEL::Tools::SynthNight

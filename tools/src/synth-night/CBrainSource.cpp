#include "tools/src/synth-night/CBrainSource.h"

#include <algorithm>
#include <cmath>

namespace QEL::Tools::SynthNight {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Weight of each component per region: frontal, central, occipital.
constexpr float kWeights[7][3] = {
    {1.0f, 1.0f, 1.0f},  // background
    {0.3f, 0.6f, 1.0f},  // alpha
    {0.8f, 1.0f, 0.6f},  // theta
    {1.0f, 0.85f, 0.6f}, // delta
    {0.9f, 1.0f, 0.4f},  // sawtooth
    {0.7f, 1.0f, 0.4f},  // spindle
    {1.0f, 0.9f, 0.5f},  // K-complex
};

} // namespace

CBrainSource::CBrainSource(const SynthPlan& plan, std::uint64_t seed, int rateHz)
    : mPlan(plan), mRateHz(rateHz), mRandom(seed, 0xB2A1) {
    for (auto& part : mParts)
        part.assign(static_cast<std::size_t>(rateHz), 0.0f);
    for (const SynthEvent& e : plan.events) {
        if (e.kind == SynthKind::Spindle)
            mSpindles.Add(&e);
        else if (e.kind == SynthKind::KComplex)
            mKComplexes.Add(&e);
        else if (e.kind == SynthKind::Sawtooth)
            mSawtooth.Add(&e);
        else if (e.kind == SynthKind::Arousal)
            mArousals.Add(&e);
    }
}

void CBrainSource::Render(int second) {
    const int stage = mPlan.StageAt(second);
    const double dt = 1.0 / mRateHz;
    const double smooth = std::min(1.0, dt / 1.5);
    const double deltaSmooth = std::min(1.0, dt / 0.3);
    bool aroused = false;
    mArousals.ForOverlapping(second, second + 1.0, [&](const SynthEvent&) { aroused = true; });
    const double bgTarget = stage == Stages::kWake  ? 8
                            : stage == Stages::kN1  ? 9
                            : stage == Stages::kRem ? 7
                                                    : 11;
    const double alphaTarget = stage == Stages::kWake ? 18 : aroused ? 16 : stage == Stages::kN1 ? 3 : 0;
    const double thetaTarget = stage == Stages::kN1 ? 12 : stage == Stages::kRem ? 7 : 2;
    const double deltaTarget = mPlan.deltaUv.empty() ? 4.0 : mPlan.deltaUv[second];

    float* bg = mParts[kBackground].data();
    float* alpha = mParts[kAlpha].data();
    float* theta = mParts[kTheta].data();
    float* delta = mParts[kDelta].data();
    for (int i = 0; i < mRateHz; ++i) {
        const double t = second + i * dt;
        mBgAmp += (bgTarget - mBgAmp) * smooth;
        mAlphaAmp += (alphaTarget - mAlphaAmp) * smooth;
        mThetaAmp += (thetaTarget - mThetaAmp) * smooth;
        mDeltaAmp += (deltaTarget - mDeltaAmp) * deltaSmooth;
        // Three first-order stages with unit variance each: a rough 1/f spectrum.
        mAr[0] = 0.995 * mAr[0] + 0.0999 * mRandom.Normal();
        mAr[1] = 0.95 * mAr[1] + 0.3122 * mRandom.Normal();
        mAr[2] = 0.7 * mAr[2] + 0.7141 * mRandom.Normal();
        bg[i] = static_cast<float>(mBgAmp * (mAr[0] + mAr[1] + mAr[2]) * 0.577);
        mAlphaPhase += kTwoPi * (10.0 + 0.4 * std::sin(t * 0.05)) * dt;
        mThetaPhase += kTwoPi * (5.5 + 1.0 * std::sin(t * 0.07)) * dt;
        mDeltaPhase += kTwoPi * (1.1 + 0.3 * std::sin(t * 0.3)) * dt;
        alpha[i] = static_cast<float>(mAlphaAmp * (0.7 + 0.3 * std::sin(t * 0.6)) * std::sin(mAlphaPhase));
        theta[i] = static_cast<float>(mThetaAmp * std::sin(mThetaPhase));
        delta[i] = static_cast<float>(mDeltaAmp * std::sin(mDeltaPhase));
    }
    mAlphaPhase = std::fmod(mAlphaPhase, kTwoPi);
    mThetaPhase = std::fmod(mThetaPhase, kTwoPi);
    mDeltaPhase = std::fmod(mDeltaPhase, kTwoPi);

    for (int c : {kSawtooth, kSpindle, kKComplex})
        std::fill(mParts[c].begin(), mParts[c].end(), 0.0f);
    auto span = [&](const SynthEvent& e, auto&& shape, float* out) {
        const int first = std::max(0, static_cast<int>(std::ceil((e.startS - second) * mRateHz)));
        const int last = std::min(mRateHz, static_cast<int>(std::ceil((e.EndS() - second) * mRateHz)));
        for (int i = first; i < last; ++i)
            out[i] += static_cast<float>(
                shape((second + i * dt - e.startS) / e.durationS, second + i * dt - e.startS));
    };
    mSpindles.ForOverlapping(second, second + 1.0, [&](const SynthEvent& e) {
        span(
            e,
            [&](double x, double u) {
                const double window = std::sin(M_PI * x);
                return e.amplitude * window * window * std::sin(kTwoPi * e.frequencyHz * u);
            },
            mParts[kSpindle].data());
    });
    mKComplexes.ForOverlapping(second, second + 1.0, [&](const SynthEvent& e) {
        // A sharp negative wave, then a broader positive one.
        span(
            e,
            [&](double x, double) {
                return x < 0.35 ? -e.amplitude * std::sin(M_PI * x / 0.35)
                                : 0.6 * e.amplitude * std::sin(M_PI * (x - 0.35) / 0.65);
            },
            mParts[kKComplex].data());
    });
    mSawtooth.ForOverlapping(second, second + 1.0, [&](const SynthEvent& e) {
        span(
            e,
            [&](double x, double u) {
                const double cycle = std::fmod(u * e.frequencyHz, 1.0);
                const double saw = cycle < 0.8 ? cycle / 0.8 : (1.0 - cycle) / 0.2;
                return e.amplitude * std::sin(M_PI * x) * (2.0 * saw - 1.0);
            },
            mParts[kSawtooth].data());
    });
}

void CBrainSource::Mix(Region region, float gain, float* out) const {
    const int r = static_cast<int>(region);
    for (int c = 0; c < kComponents; ++c) {
        const float w = kWeights[c][r] * gain;
        const float* part = mParts[c].data();
        for (int i = 0; i < mRateHz; ++i)
            out[i] += w * part[i];
    }
}

} // namespace QEL::Tools::SynthNight

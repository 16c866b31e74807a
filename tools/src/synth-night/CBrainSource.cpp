/*
 * Renders the brain's activity one second at a time into a buffer per component, which Mix then
 * adds up with weights for a scalp region. The constructor sorts the plan's events by kind into
 * tracks. Render first writes the continuous rhythms and noise for the second, then adds the waves
 * of the events that overlap it. Amplitudes, phases and filter states carry over from one call to
 * the next, so the seconds join without a step only when they are rendered in order, once each.
 * Mix changes no state and can serve several derivations from the same second.
 */
#include "tools/src/synth-night/CBrainSource.h"

#include <algorithm>
#include <cmath>

namespace QEL::Tools::SynthNight {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Weight of each component per region: frontal, central, occipital.
constexpr float kWeights[9][3] = {
    {1.0f, 1.0f, 1.0f},  // background
    {0.3f, 0.6f, 1.0f},  // alpha
    {0.8f, 1.0f, 0.6f},  // theta
    {1.0f, 0.85f, 0.6f}, // delta
    {0.9f, 1.0f, 0.4f},  // sawtooth
    {0.7f, 1.0f, 0.4f},  // spindle
    {1.0f, 0.9f, 0.5f},  // K-complex
    {0.9f, 1.0f, 0.7f},  // beta of arousals
    {1.0f, 0.6f, 0.5f},  // muscle (frontalis and temporalis)
};

// An arousal's beta amplitude in µV, 8 to 15, fixed by its start.
double BetaAmplitude(const SynthEvent& e) {
    // The fraction of a large sine acts as a hash: it draws nothing from the random streams and
    // gives an arousal the same amplitude in each second it spans.
    const double h = std::sin(e.startS * 12.9898 + 78.233) * 43758.5453;
    return 8.0 + 7.0 * (h - std::floor(h));
}

} // namespace

// The plan is kept by reference and must outlive this object. Muscle noise has its own generator,
// so drawing it leaves the sequence of m_random as it was.
CBrainSource::CBrainSource(const SynthPlan& plan, std::uint64_t seed, int rateHz)
    : m_plan(plan), m_rateHz(rateHz), m_random(seed, 0xB2A1), m_muscleRandom(seed, 0xB2A2),
      m_fastShare(plan.muscleUv.empty() ? 1.0 : 0.45) {
    // Without muscleUv Render does not write the muscle buffer, so these zeros stay and Mix adds
    // nothing for it.
    for (auto& part : m_parts)
        part.assign(static_cast<std::size_t>(rateHz), 0.0f);
    // The tracks are given addresses of elements of plan.events, so treat that vector as fixed
    // from here on. The last test relies on the order of SynthKind: a kind added between
    // SigmaBurst and SweatArtefact lands in m_background, and one outside the tested kinds is left
    // out.
    for (const SynthEvent& e : plan.events) {
        if (e.kind == SynthKind::Spindle)
            m_spindles.Add(&e);
        else if (e.kind == SynthKind::KComplex)
            m_kComplexes.Add(&e);
        else if (e.kind == SynthKind::Sawtooth)
            m_sawtooth.Add(&e);
        else if (e.kind == SynthKind::Arousal)
            m_arousals.Add(&e);
        else if (e.kind >= SynthKind::SigmaBurst && e.kind <= SynthKind::SweatArtefact)
            m_background.Add(&e);
    }
}

void CBrainSource::Render(int second) {
    const int stage = m_plan.StageAt(second);
    const double dt = 1.0 / m_rateHz;
    // Share of the remaining gap closed per sample, a time constant of 1.5 s. At 200 Hz it is
    // 0.005 / 1.5 = 0.0033. The cap at 1 prevents overshoot at very low rates.
    const double smooth = std::min(1.0, dt / 1.5);
    const double deltaSmooth = std::min(1.0, dt / 0.3);
    bool aroused = false;
    // An arousal that touches any part of the second raises alpha for the whole second; the beta
    // further down follows it sample by sample.
    m_arousals.ForOverlapping(second, second + 1.0, [&](const SynthEvent&) { aroused = true; });
    const double bgTarget = stage == Stages::kWake  ? 8
                            : stage == Stages::kN1  ? 9
                            : stage == Stages::kRem ? 7
                                                    : 11;
    // Wake comes before the arousal, so an arousal during wake leaves the target at 18.
    double alphaTarget = stage == Stages::kWake ? 18 : aroused ? 16 : stage == Stages::kN1 ? 3 : 0;
    // A negative entry keeps the stage's value. During an arousal the planned value only counts
    // above 16: 5 gives 16, 20 stays 20.
    if (!m_plan.alphaUv.empty() && m_plan.alphaUv[second] >= 0.0f)
        alphaTarget = aroused ? std::max(16.0, static_cast<double>(m_plan.alphaUv[second]))
                              : static_cast<double>(m_plan.alphaUv[second]);
    const double thetaTarget = stage == Stages::kN1 ? 12 : stage == Stages::kRem ? 7 : 2;
    // When not empty, deltaUv needs an entry for each second rendered, as do alphaUv and muscleUv.
    const double deltaTarget = m_plan.deltaUv.empty() ? 4.0 : m_plan.deltaUv[second];

    float* bg = m_parts[kBackground].data();
    float* alpha = m_parts[kAlpha].data();
    float* theta = m_parts[kTheta].data();
    float* delta = m_parts[kDelta].data();
    for (int i = 0; i < m_rateHz; ++i) {
        const double t = second + i * dt;
        // The amplitudes ease towards their targets at each sample, so a change of stage makes no
        // jump in the signal.
        m_bgAmp += (bgTarget - m_bgAmp) * smooth;
        m_alphaAmp += (alphaTarget - m_alphaAmp) * smooth;
        m_thetaAmp += (thetaTarget - m_thetaAmp) * smooth;
        m_deltaAmp += (deltaTarget - m_deltaAmp) * deltaSmooth;
        // Three first-order stages with unit variance each: a rough 1/f spectrum.
        m_ar[0] = 0.995 * m_ar[0] + 0.0999 * m_random.Normal();
        // Each noise gain is the square root of 1 - a², which holds the variance at 1: for a =
        // 0.95 that is the root of 0.0975, or 0.3122.
        m_ar[1] = 0.95 * m_ar[1] + 0.3122 * m_random.Normal();
        m_ar[2] = 0.7 * m_ar[2] + 0.7141 * m_random.Normal();
        // Real nights: a steeper background (less of the fast part), so that
        // the fast activity of wake is the muscle's and the arousals'.
        bg[i] = static_cast<float>(m_bgAmp * (m_ar[0] + m_ar[1] + m_fastShare * m_ar[2]) * 0.577);
        // The phase is summed from the momentary frequency. Computing it as frequency times t
        // would make the wave jump as the frequency drifts.
        m_alphaPhase += kTwoPi * (m_plan.subject.alphaHz + 0.4 * std::sin(t * 0.05)) * dt;
        m_thetaPhase += kTwoPi * (5.5 + 1.0 * std::sin(t * 0.07)) * dt;
        m_deltaPhase += kTwoPi * (1.1 + 0.3 * std::sin(t * 0.3)) * dt;
        // Alpha waxes and wanes between 0.4 and 1 times its amplitude, about every 10 s.
        alpha[i] = static_cast<float>(m_alphaAmp * (0.7 + 0.3 * std::sin(t * 0.6)) * std::sin(m_alphaPhase));
        theta[i] = static_cast<float>(m_thetaAmp * std::sin(m_thetaPhase));
        delta[i] = static_cast<float>(m_deltaAmp * std::sin(m_deltaPhase));
    }
    if (!m_plan.muscleUv.empty()) {
        // Broadband muscle activity, mostly above 20 Hz: white noise differenced.
        float* muscle = m_parts[kMuscle].data();
        const double target = m_plan.muscleUv[second];
        for (int i = 0; i < m_rateHz; ++i) {
            m_muscleAmp += (target - m_muscleAmp) * smooth;
            const double n = m_muscleRandom.Normal();
            // The difference of two independent unit normals has variance 2, and 0.7071 undoes
            // that. m_muscleLast survives the call, so the first sample is differenced against the
            // last one of the second before.
            muscle[i] = static_cast<float>(m_muscleAmp * 0.7071 * (n - m_muscleLast));
            m_muscleLast = n;
        }
    }
    // Folding by whole turns leaves the sines unchanged and keeps the phases small, so that they
    // lose no precision over a long night.
    m_alphaPhase = std::fmod(m_alphaPhase, kTwoPi);
    m_thetaPhase = std::fmod(m_thetaPhase, kTwoPi);
    m_deltaPhase = std::fmod(m_deltaPhase, kTwoPi);

    // The waves below are added with +=, so these buffers must start from zero. Background, alpha
    // and delta were just overwritten by the loop above and must not be cleared here.
    for (int c : {kSawtooth, kSpindle, kKComplex, kBeta})
        std::fill(m_parts[c].begin(), m_parts[c].end(), 0.0f);
    std::vector<const SynthEvent*> arousals;
    m_arousals.ForOverlapping(second, second + 1.0, [&](const SynthEvent& e) { arousals.push_back(&e); });
    // The block keeps running after an arousal until its beta has faded, so the tail carries into
    // the next second. From 15 µV down to 0.001 takes about 1 s.
    if (!arousals.empty() || m_betaAmp > 1e-3) {
        const double betaSmooth = std::min(1.0, dt / 0.1);
        float* beta = m_parts[kBeta].data();
        for (int i = 0; i < m_rateHz; ++i) {
            const double t = second + i * dt;
            // Outside the arousals the target is 0. Where two overlap, the later one in the list
            // sets it.
            double target = 0.0;
            for (const SynthEvent* e : arousals)
                if (t >= e->startS && t < e->EndS())
                    target = BetaAmplitude(*e);
            m_betaAmp += (target - m_betaAmp) * betaSmooth;
            m_betaPhase[0] += kTwoPi * (19.0 + 2.0 * std::sin(t * 0.9)) * dt;
            m_betaPhase[1] += kTwoPi * (25.0 + 3.0 * std::sin(t * 1.3)) * dt;
            // Two sines at 0.7071 each have the power of one sine of amplitude m_betaAmp; where
            // they line up the peak reaches 1.41 times that.
            beta[i] = static_cast<float>(m_betaAmp * 0.7071 *
                                         (std::sin(m_betaPhase[0]) + std::sin(m_betaPhase[1])));
        }
        m_betaPhase[0] = std::fmod(m_betaPhase[0], kTwoPi);
        m_betaPhase[1] = std::fmod(m_betaPhase[1], kTwoPi);
    }
    // Adds the part of an event that falls in this second; x runs from 0 to 1 over the event and u
    // is the time since its start in seconds. Rounding both ends up makes the range half open, so
    // no sample is lost or added twice across seconds. An event from 10.25 to 11.25 s at 100 Hz
    // fills samples 25 to 99 of second 10 and 0 to 24 of second 11.
    auto span = [&](const SynthEvent& e, auto&& shape, float* out) {
        const int first = std::max(0, static_cast<int>(std::ceil((e.startS - second) * m_rateHz)));
        const int last = std::min(m_rateHz, static_cast<int>(std::ceil((e.EndS() - second) * m_rateHz)));
        for (int i = first; i < last; ++i)
            out[i] += static_cast<float>(
                shape((second + i * dt - e.startS) / e.durationS, second + i * dt - e.startS));
    };
    m_background.ForOverlapping(second, second + 1.0, [&](const SynthEvent& e) {
        switch (e.kind) {
            // Takes the shape and the buffer of a spindle, and so its region weights too.
            case SynthKind::SigmaBurst:
                span(
                    e,
                    [&](double x, double u) {
                        const double window = std::sin(M_PI * x);
                        return e.amplitude * window * window * std::sin(kTwoPi * e.frequencyHz * u);
                    },
                    m_parts[kSpindle].data());
                break;
            case SynthKind::SlowWave:
                // One round wave, as deep as it is high.
                span(
                    e, [&](double x, double) { return -e.amplitude * std::sin(kTwoPi * x); },
                    m_parts[kDelta].data());
                break;
            case SynthKind::AlphaBurst:
                span(
                    e,
                    [&](double x, double u) {
                        return e.amplitude * std::sin(M_PI * x) * std::sin(kTwoPi * e.frequencyHz * u);
                    },
                    m_parts[kAlpha].data());
                break;
            case SynthKind::VertexWave:
                // A single negative half wave, mixed with the K-complex weights.
                span(
                    e, [&](double x, double) { return -e.amplitude * std::sin(M_PI * x); },
                    m_parts[kKComplex].data());
                break;
            case SynthKind::MovementArtefact:
                // A slow swing with a burst of broadband activity on top.
                span(
                    e,
                    [&](double x, double u) {
                        // The noise comes from m_random, so a movement also shifts the draws of
                        // the background in later seconds.
                        return e.amplitude * std::sin(M_PI * x) *
                               (0.7 * std::sin(kTwoPi * 0.8 * u) + 0.3 * m_random.Normal());
                    },
                    m_parts[kBackground].data());
                break;
            case SynthKind::SweatArtefact:
                span(
                    e,
                    [&](double x, double u) {
                        return e.amplitude * std::sin(M_PI * x) * std::sin(kTwoPi * e.frequencyHz * u);
                    },
                    m_parts[kBackground].data());
                break;
            // Kinds that the constructor's range lets through but that have no case here add
            // nothing.
            default:
                break;
        }
    });
    m_spindles.ForOverlapping(second, second + 1.0, [&](const SynthEvent& e) {
        span(
            e,
            [&](double x, double u) {
                const double window = std::sin(M_PI * x);
                return e.amplitude * window * window * std::sin(kTwoPi * e.frequencyHz * u);
            },
            m_parts[kSpindle].data());
    });
    m_kComplexes.ForOverlapping(second, second + 1.0, [&](const SynthEvent& e) {
        // A sharp negative wave, then a broader positive one.
        span(
            e,
            [&](double x, double) {
                // Both half waves are zero at x = 0.35, so they join without a step. With
                // amplitude 100 over 1 s the trough is -100 at 0.175 s and the peak 60 at 0.675 s.
                return x < 0.35 ? -e.amplitude * std::sin(M_PI * x / 0.35)
                                : 0.6 * e.amplitude * std::sin(M_PI * (x - 0.35) / 0.65);
            },
            m_parts[kKComplex].data());
    });
    m_sawtooth.ForOverlapping(second, second + 1.0, [&](const SynthEvent& e) {
        span(
            e,
            [&](double x, double u) {
                const double cycle = std::fmod(u * e.frequencyHz, 1.0);
                // A slow rise over 80 % of the cycle and a fast fall over the rest. At cycle 0.4
                // saw is 0.5 and the wave crosses zero; at 0.8 it is at its top.
                const double saw = cycle < 0.8 ? cycle / 0.8 : (1.0 - cycle) / 0.2;
                return e.amplitude * std::sin(M_PI * x) * (2.0 * saw - 1.0);
            },
            m_parts[kSawtooth].data());
    });
}

void CBrainSource::Mix(Region region, float gain, float* out) const {
    const int r = static_cast<int>(region);
    for (int c = 0; c < kComponents; ++c) {
        // Rows of kWeights follow the order of Component and columns that of Region, so a change
        // to either enum needs the same change in the table. The caller provides RateHz()
        // initialised samples in `out`.
        const float w = kWeights[c][r] * gain * static_cast<float>(m_plan.subject.eegGain);
        const float* part = m_parts[c].data();
        for (int i = 0; i < m_rateHz; ++i)
            out[i] += w * part[i];
    }
}

} // namespace QEL::Tools::SynthNight

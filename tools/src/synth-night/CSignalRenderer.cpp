/*
 * Draws the planned night as 16-bit samples, one second of all channels per call. The constructor
 * gives each channel a role and a noise generator, builds one brain source per sampling rate and
 * sorts the events into tracks by kind. RenderSecond then fills a float buffer per channel
 * according to its role, lays the artefacts over it and converts the result to stored steps. Noise
 * generators and muscle tone carry over from call to call, so the output depends on the order in
 * which seconds are rendered. The plan, channels and options are held by reference and must
 * outlive the renderer.
 */
#include "tools/src/synth-night/CSignalRenderer.h"

#include "tools/src/synth-night/CBrainSource.h"
#include "tools/src/synth-night/CBreathPlanner.h"
#include "tools/src/synth-night/CBreathShape.h"
#include "tools/src/synth-night/CCardiacSource.h"
#include "tools/src/synth-night/CEventTrack.h"
#include "tools/src/synth-night/CRespEventShape.h"
#include "tools/src/synth-night/CSynthRandom.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace QEL::Tools::SynthNight {

namespace {

// Mains hum over the ECG rises and falls over a second, as an electrode's
// contact changes: a sine switched on at once would add a step of up to
// its peak, an artefact of its own.
double HumRamp(double u, double durationS) {
    constexpr double kRampS = 1.0;
    // Measured to the nearer end of the event: in a 10 s hum the factor is about 0.15 at 0.25 s,
    // 0.5 at 0.5 s and 1 from 1 s to 9 s. A hum shorter than 2 s does not reach full strength.
    const double edge = std::clamp(std::min(u, durationS - u) / kRampS, 0.0, 1.0);
    return 0.5 - 0.5 * std::cos(M_PI * edge);
}

constexpr double kTwoPi = 6.283185307179586;

enum class Kind {
    Eeg,
    EogLeft,
    EogRight,
    ChinEmg,
    Ecg,
    Leg,
    AuxBipolar,
    Flow,
    FlowThermistor,
    Chest,
    Abdomen,
    Belt,
    Snore,
    Sound,
    Pulse,
    SpO2,
    PulseRate,
    Position,
    Zero,
};

// The region is read for Eeg alone, and the gain for Eeg and Ecg; the other roles use constants in
// RenderSecond.
struct ChannelRole {
    Kind kind = Kind::Zero;
    CBrainSource::Region region = CBrainSource::Region::Central;
    float gain = 1.0f;
};

ChannelRole RoleOf(std::uint32_t code) {
    using R = CBrainSource::Region;
    // From 256 up the low byte is ignored: 773 >> 8 is 3, a central EEG. The two number ranges are
    // separate, so 17 is a belt here below 256 while 17 << 8 is an ECG.
    if (code >= 256) {
        switch (code >> 8) {
            case 3:
            case 4:
                return {Kind::Eeg, R::Central, 1.0f};
            case 5:
            case 6:
                return {Kind::Eeg, R::Frontal, 1.0f};
            case 7:
            case 8:
                return {Kind::Eeg, R::Occipital, 1.0f};
            case 25:
            case 27:
                return {Kind::Eeg, R::Central, 0.8f};
            case 9:
                return {Kind::EogLeft, R::Frontal, 1.0f};
            case 10:
                return {Kind::EogRight, R::Frontal, 1.0f};
            case 11:
            case 12:
                return {Kind::ChinEmg, R::Central, 1.0f};
            case 13:
            case 14:
            case 15:
            case 16:
                return {Kind::Leg, R::Central, 1.0f};
            case 17:
                return {Kind::Ecg, R::Central, 600.0f};
            case 19:
                return {Kind::Ecg, R::Central, 1000.0f};
            case 22:
                return {Kind::Ecg, R::Central, 800.0f};
            // An unlisted code from 256 up still gets a weak brain signal, whereas an unlisted
            // small code is drawn as zero.
            default:
                return {Kind::AuxBipolar, R::Central, 1.0f};
        }
    }
    switch (code) {
        case 6:
            return {Kind::Flow};
        case 26:
            return {Kind::FlowThermistor};
        case 7:
            return {Kind::Chest};
        case 8:
            return {Kind::Abdomen};
        case 17:
            return {Kind::Belt};
        case 18:
            return {Kind::Snore};
        case 27:
            return {Kind::Sound};
        case 12:
            return {Kind::Pulse};
        case 21:
            return {Kind::SpO2};
        case 31:
            return {Kind::PulseRate};
        case 19:
            return {Kind::Position};
        default:
            return {Kind::Zero};
    }
}

// The thermistor follows the airflow a little late; the abdomen lags the chest.
constexpr double kThermistorLag = 0.08;
// Flow and thermistor in recorder steps: each fills the same share of its row
// at the recorder's default sensitivities (1280 and 80 steps a row).
constexpr double kFlowSteps = 420.0;
// 420 * 80 / 1280 gives 26.25 steps.
constexpr double kThermistorSteps = kFlowSteps * 80.0 / 1280.0;
// The lags are fractions of a breath, not seconds: 0.05 of a 4 s breath is 0.2 s, so they stretch
// with slower breathing.
constexpr double kEffortLag = 0.05;
constexpr double kAbdomenLag = 0.03;

} // namespace

struct CSignalRenderer::State {
    State(const SynthPlan& p, const std::vector<SynthChannel>& c, const SynthOptions& o)
        : plan(p), channels(c), options(o), cardiac(p) {}

    const SynthPlan& plan;
    const std::vector<SynthChannel>& channels;
    const SynthOptions& options;
    CCardiacSource cardiac;
    // Channels of equal rate mix from one source, so they show the same brain activity.
    std::map<int, std::unique_ptr<CBrainSource>> brains; // by sampling rate
    // Roles, noise and emgAmp have one entry per channel, in the order of `channels`.
    std::vector<ChannelRole> roles;
    std::vector<CSynthRandom> noise;
    // Current chin muscle amplitude, kept between seconds so that tone glides across their
    // borders; other roles leave it alone.
    std::vector<double> emgAmp;
    std::vector<const SynthEvent*> respAt; // per second: the respiratory event shaping it
    CEventTrack eyes, snores, legs, bad, arousals;
    // Scratch buffer for the channel being drawn, cleared before each one.
    std::vector<float> work;
};

namespace {

// How much of the eyes' dipole an EEG derivation picks up (real nights).
double EyeLeak(CBrainSource::Region region) {
    switch (region) {
        case CBrainSource::Region::Frontal:
            return 0.3;
        case CBrainSource::Region::Central:
            return 0.08;
        default:
            return 0.03;
    }
}

} // namespace

// The eye movements of a second, times `gain`: horizontal ones (saccades,
// rapid and slow movements) with `side` (+1 left EOG, -1 right; the EEG
// takes +1), blinks the same on both sides.
void CSignalRenderer::AddEyes(State& st, int second, int n, double gain, double side, float* v) {
    const double dt = 1.0 / n;
    st.eyes.ForOverlapping(second, second + 1.0, [&](const SynthEvent& e) {
        for (int i = 0; i < n; ++i) {
            // Time since the event began, which may lie in an earlier second; the shape therefore
            // continues unbroken over the border.
            const double u = second + i * dt - e.startS;
            if (u < 0 || u >= e.durationS)
                continue;
            // Saccade: quick swing, slow drift back; slow movement: one
            // smooth excursion; blink: a short bump upwards on both sides.
            double shape = 0.0;
            // The event's `extra` gives the direction, and `side` turns it round for the right
            // eye.
            double sign = side * e.extra;
            if (e.kind == SynthKind::RapidEyeMovement || e.kind == SynthKind::WakeSaccade) {
                // Rises in a straight line to 1 over 60 ms, then decays: 0.41 s after the start
                // about 0.37 is left.
                shape = u < 0.06 ? u / 0.06 : std::exp(-(u - 0.06) / 0.35);
            } else if (e.kind == SynthKind::Blink) {
                shape = std::sin(M_PI * u / e.durationS);
                // Drops both the side and the event's own direction, so a blink points the same
                // way in both EOG channels.
                sign = 1.0;
            } else {
                shape = std::sin(M_PI * u / e.durationS);
            }
            v[i] += static_cast<float>(gain * sign * e.amplitude * st.plan.subject.eogGain * shape);
        }
    });
}

CSignalRenderer::CSignalRenderer(const SynthPlan& plan, const std::vector<SynthChannel>& channels,
                                 const SynthOptions& options)
    : m_state(std::make_unique<State>(plan, channels, options)) {
    State& st = *m_state;
    for (const SynthChannel& c : channels) {
        st.roles.push_back(RoleOf(c.code));
        // Seeded by the channel's code and not its position, so reordering the channels leaves the
        // noise of each as it was.
        st.noise.emplace_back(options.seed, 0x10000 + c.code);
        st.emgAmp.push_back(10.0);
        const Kind kind = st.roles.back().kind;
        const bool usesBrain =
            kind == Kind::Eeg || kind == Kind::EogLeft || kind == Kind::EogRight || kind == Kind::AuxBipolar;
        // The rate enters the seed too, so sources of different rates are seeded differently.
        if (usesBrain && !st.brains.count(c.rateHz))
            st.brains[c.rateHz] =
                std::make_unique<CBrainSource>(plan, options.seed + 977u * c.rateHz, c.rateHz);
    }
    st.respAt.assign(static_cast<std::size_t>(plan.seconds), nullptr);
    // The tracks and respAt keep pointers into plan.events, so that vector must not be changed or
    // moved while the renderer lives.
    for (const SynthEvent& e : plan.events) {
        switch (e.kind) {
            case SynthKind::Respiration:
                // Starts a second early and runs on for the recovery breaths: an event from 100.4
                // to 115.2 s covers seconds 99 to 134. By then the overshoot has faded to almost
                // nothing. The bounds keep the index inside the night.
                for (int s = std::max(0, static_cast<int>(e.startS) - 1);
                     s < std::min(plan.seconds, static_cast<int>(e.EndS()) + 20); ++s)
                    if (st.respAt[s] == nullptr || st.respAt[s]->startS < e.startS)
                        st.respAt[s] = &e;
                break;
            case SynthKind::RapidEyeMovement:
            case SynthKind::SlowEyeMovement:
            case SynthKind::WakeSaccade:
            case SynthKind::Blink:
                st.eyes.Add(&e);
                break;
            case SynthKind::Snore:
                st.snores.Add(&e);
                break;
            case SynthKind::LegMovement:
                st.legs.Add(&e);
                break;
            case SynthKind::Arousal:
                st.arousals.Add(&e);
                break;
            case SynthKind::BadHum:
            case SynthKind::BadPop:
            case SynthKind::BadFlat:
            case SynthKind::BadClip:
            case SynthKind::EcgHum:
                st.bad.Add(&e);
                break;
            default:
                break;
        }
    }
}

CSignalRenderer::~CSignalRenderer() = default;

// AuxBipolar is left out, although it also mixes in brain activity.
bool CSignalRenderer::IsEegOrEog(std::uint32_t code) {
    const Kind kind = RoleOf(code).kind;
    return kind == Kind::Eeg || kind == Kind::EogLeft || kind == Kind::EogRight;
}

// The second must lie within the plan: the per-second arrays are indexed without a check. The
// outer vector and its samples are resized here, so the caller can pass the same one again.
void CSignalRenderer::RenderSecond(int second, std::vector<std::vector<std::uint16_t>>& out) {
    State& st = *m_state;
    const SynthPlan& plan = st.plan;
    out.resize(st.channels.size());
    // Must come before the channels are drawn, since they mix from what the sources rendered for
    // this second.
    for (auto& [rate, brain] : st.brains)
        brain->Render(second);
    const int stage = plan.StageAt(second);
    bool aroused = false;
    // An arousal that touches any part of the second flags the whole of it; the gradual change of
    // muscle tone softens the edges.
    st.arousals.ForOverlapping(second, second + 1.0, [&](const SynthEvent&) { aroused = true; });
    const double phase0 = plan.breathPhase[second];
    const double rate = plan.breathRateHz[second];
    const SynthEvent* resp = st.respAt[second];
    // Found once and shared; each breathing channel steps on from here with its own counter.
    const std::size_t firstBreath = CBreathPlanner::At(plan.breaths, second);

    for (std::size_t c = 0; c < st.channels.size(); ++c) {
        const SynthChannel& ch = st.channels[c];
        const ChannelRole& role = st.roles[c];
        const int n = ch.rateHz;
        const double dt = 1.0 / n;
        CSynthRandom& rnd = st.noise[c];
        // Starts from zero because several roles add to the buffer, and the Zero role leaves it
        // untouched.
        st.work.assign(static_cast<std::size_t>(n), 0.0f);
        float* v = st.work.data();
        switch (role.kind) {
            case Kind::Eeg:
                st.brains[n]->Mix(role.region, role.gain, v);
                // Without the rich background the EEG carries no eye movements, while the EOG
                // channels still do.
                if (st.options.richBackground)
                    AddEyes(st, second, n, EyeLeak(role.region), 1.0, v);
                for (int i = 0; i < n; ++i)
                    v[i] += static_cast<float>(1.5 * rnd.Normal());
                break;
            case Kind::AuxBipolar:
                st.brains[n]->Mix(CBrainSource::Region::Central, 0.2f, v);
                for (int i = 0; i < n; ++i)
                    v[i] += static_cast<float>(3.0 * rnd.Normal());
                break;
            case Kind::EogLeft:
            case Kind::EogRight: {
                // Brain activity enters both eyes with the same sign, unlike the horizontal eye
                // movements added next, which are opposed.
                st.brains[n]->Mix(CBrainSource::Region::Frontal, 0.35f, v);
                const double sign = role.kind == Kind::EogLeft ? 1.0 : -1.0;
                AddEyes(st, second, n, 1.0, sign, v);
                for (int i = 0; i < n; ++i)
                    v[i] += static_cast<float>(2.0 * rnd.Normal());
                break;
            }
            case Kind::ChinEmg: {
                // Tone falls with depth of sleep and is lowest in REM.
                const double target = (stage == Stages::kWake ? 14
                                       : stage == Stages::kN1 ? 9
                                       : stage == Stages::kN2 ? 7
                                       : stage == Stages::kN3 ? 6
                                                              : 2.2) +
                                      (aroused ? 14 : 0);
                // A reference, so the value reached at the end of this second is where the next
                // one starts.
                double& amp = st.emgAmp[c];
                for (int i = 0; i < n; ++i) {
                    // Closes the gap with a time constant of 0.5 s: at 200 Hz each sample covers
                    // 0.005 / 0.5, or 1 %, of what remains. The limit of 1 stops rates below 2 Hz
                    // from overshooting the target.
                    amp += (target - amp) * std::min(1.0, dt / 0.5);
                    v[i] = static_cast<float>(amp * rnd.Normal());
                }
                break;
            }
            case Kind::Leg:
                for (int i = 0; i < n; ++i)
                    v[i] = static_cast<float>(1.5 * rnd.Normal());
                st.legs.ForOverlapping(second, second + 1.0, [&](const SynthEvent& e) {
                    // The track holds the movements of both legs' channels together, so those of
                    // other channels are skipped here.
                    if (e.channel != ch.code)
                        return;
                    for (int i = 0; i < n; ++i) {
                        const double u = second + i * dt - e.startS;
                        if (u >= 0 && u < e.durationS) {
                            // Rises over 0.1 s and falls over the last 0.2 s: a movement of 1 s is
                            // at full strength from 0.1 to 0.8 s.
                            const double env = std::min({1.0, u / 0.1, (e.durationS - u) / 0.2});
                            v[i] += static_cast<float>(e.amplitude * env * rnd.Normal());
                        }
                    }
                });
                break;
            case Kind::Ecg:
                st.cardiac.AddEcg(second, n, role.gain, v);
                st.cardiac.AddStShift(second, n, v);
                // The baseline sways with breathing. The phase counts breaths, so at 0.25 Hz it
                // advances a quarter cycle in the second.
                for (int i = 0; i < n; ++i)
                    v[i] += static_cast<float>(25.0 * std::sin(kTwoPi * (phase0 + rate * i * dt)) +
                                               4.0 * rnd.Normal());
                break;
            case Kind::Pulse:
                st.cardiac.AddPulse(second, n, 60.0f, v);
                // Breathing scales the pulse wave between 0.9 and 1.1 of its height; the noise is
                // added afterwards and is not scaled.
                for (int i = 0; i < n; ++i)
                    v[i] =
                        static_cast<float>(v[i] * (1.0 - 0.1 * std::sin(kTwoPi * (phase0 + rate * i * dt))) +
                                           0.5 * rnd.Normal());
                break;
            case Kind::Flow:
            case Kind::FlowThermistor:
            case Kind::Chest:
            case Kind::Abdomen:
            case Kind::Belt:
                for (std::size_t i = 0, k = firstBreath; i < static_cast<std::size_t>(n); ++i) {
                    const double t = second + i * dt;
                    // A new breath can begin within the second, so the index moves on sample by
                    // sample. After the last planned breath it stays there; the plan must hold at
                    // least one.
                    while (k + 1 < plan.breaths.size() && plan.breaths[k + 1].onsetS <= t)
                        ++k;
                    const SynthBreath& breath = plan.breaths[k];
                    // Position within the breath: 1 s into a 4 s breath gives 0.25.
                    const double u = (t - breath.onsetS) / breath.periodS;
                    // Evaluated for each sample, since the event's ramps of 1.5 s change
                    // noticeably within one second. With no event at this second it returns normal
                    // breathing.
                    const Breathing b = CRespEventShape::During(resp, t);
                    double value = 0.0;
                    // Pressure flow alone takes the flattening of a hypopnea. The thermistor has
                    // its own factor and lag, so its phase is negative just after an onset: -0.08
                    // at u = 0.
                    if (role.kind == Kind::Flow)
                        value = kFlowSteps * breath.amplitude * b.flow * CBreathShape::Flow(u, b.flattening) +
                                3.0 * rnd.Normal();
                    else if (role.kind == Kind::FlowThermistor)
                        value = kThermistorSteps * breath.amplitude * b.thermistor *
                                    CBreathShape::Flow(u - kThermistorLag) +
                                0.25 * rnd.Normal();
                    else {
                        // Depth of the breath times the event's effort factor; chest and abdomen
                        // share it and differ in gain and phase.
                        const double effort = breath.amplitude * b.effort;
                        const double chest =
                            650.0 * breath.chestGain * effort * CBreathShape::Effort(u - kEffortLag);
                        // The paradox angle becomes a share of a breath: pi gives 0.5, which puts
                        // the abdomen half a breath away from the chest, in antiphase.
                        const double belly =
                            550.0 * breath.abdomenGain * effort *
                            CBreathShape::Effort(u - kEffortLag - kAbdomenLag + b.paradoxRad / kTwoPi);
                        // The single belt records the sum, so chest and belly moving against each
                        // other partly cancel.
                        value = (role.kind == Kind::Chest     ? chest
                                 : role.kind == Kind::Abdomen ? belly
                                                              : chest + belly) +
                                4.0 * rnd.Normal();
                    }
                    v[i] = static_cast<float>(value);
                }
                break;
            case Kind::Snore:
            case Kind::Sound: {
                // The sound channel hears snores a little weaker and over twice the background
                // noise of the snore sensor.
                const double gain = role.kind == Kind::Snore ? 1.0 : 0.8;
                const double floor = role.kind == Kind::Snore ? 2.0 : 4.0;
                for (int i = 0; i < n; ++i)
                    v[i] = static_cast<float>(floor * rnd.Normal());
                st.snores.ForOverlapping(second, second + 1.0, [&](const SynthEvent& e) {
                    for (int i = 0; i < n; ++i) {
                        const double u = second + i * dt - e.startS;
                        if (u >= 0 && u < e.durationS) {
                            // Half a sine over the whole snore shapes fresh noise, so the sound
                            // swells and dies away without a click.
                            const double w = std::sin(M_PI * u / e.durationS);
                            v[i] += static_cast<float>(gain * e.amplitude * w * rnd.Normal());
                        }
                    }
                });
                break;
            }
            case Kind::SpO2:
                // This and the next two roles write one value a second into v[0], so their
                // channels need a rate of at least 1.
                v[0] = std::round(plan.spo2[second]);
                break;
            case Kind::PulseRate:
                v[0] = static_cast<float>(std::round(st.cardiac.RateAt(second)));
                break;
            case Kind::Position:
                // Positions are planned per epoch, so the integer division picks the epoch that
                // contains this second.
                v[0] = static_cast<float>(plan.positions[second / Stages::kEpochSeconds]);
                break;
            case Kind::Zero:
                break;
        }

        // Artefacts grow with the channel's zoom group, as its signal does.
        const double artefactScale = ch.zoom;
        // Runs after the role has been drawn, because a flat or clipping electrode replaces or
        // distorts the finished signal.
        st.bad.ForOverlapping(second, second + 1.0, [&](const SynthEvent& e) {
            if (e.channel != ch.code)
                return;
            for (int i = 0; i < n; ++i) {
                const double u = second + i * dt - e.startS;
                if (u < 0 || u >= e.durationS)
                    continue;
                // Both hums take their phase from the time of the night, so hums of one frequency
                // agree across channels. A pop starts at full height and falls to about 37 % after
                // 0.4 s. EcgHum is multiplied by k because the conversion below divides by it, so
                // an amplitude of 200 peaks at 200 stored steps. BadFlat leaves the channel at its
                // base value. The last branch is BadClip, the one kind of this track not tested
                // before.
                if (e.kind == SynthKind::BadHum)
                    v[i] += static_cast<float>(artefactScale * e.amplitude *
                                               std::sin(kTwoPi * e.frequencyHz * (second + i * dt)));
                else if (e.kind == SynthKind::BadPop)
                    v[i] += static_cast<float>(artefactScale * e.amplitude * std::exp(-u / 0.4));
                else if (e.kind == SynthKind::EcgHum) // in stored steps, whatever the zoom
                    v[i] += static_cast<float>(ch.k * e.amplitude * HumRamp(u, e.durationS) *
                                               std::sin(kTwoPi * e.frequencyHz * (second + i * dt)));
                else if (e.kind == SynthKind::BadFlat)
                    v[i] = 0.0f;
                else // a swinging electrode drives the amplifier into both rails
                    v[i] = static_cast<float>(v[i] * 50.0 +
                                              artefactScale * 60000.0 * std::sin(kTwoPi * 0.5 * u));
            }
        });

        std::vector<std::uint16_t>& samples = out[c];
        samples.resize(static_cast<std::size_t>(n));
        // Level channels are stored without an offset; CRecordingWriter describes them with the
        // same rule in its heads.
        const double base = ch.IsLevelChannel() ? 0.0 : ch.baseValue;
        const double perStep = 1.0 / ch.k;
        for (int i = 0; i < n; ++i) {
            // With base 32768 and k 0.5, a value of 100 becomes 32768 + 200 = 32968.
            const double stored = std::nearbyint(base + v[i] * perStep);
            // Limited before the cast, because converting a double outside the 16-bit range is
            // undefined. It also gives a clipping electrode its flat tops at 0 and 65535.
            samples[i] = static_cast<std::uint16_t>(std::clamp(stored, 0.0, 65535.0));
        }
    }
}

} // namespace QEL::Tools::SynthNight

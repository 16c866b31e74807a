/*
 * Builds a repeatable ECG and pulse wave from a list of beat times and answers a detector's reads
 * from them. The constructor sums background and beat shapes in microvolts, lays any artefact over
 * the sum, converts it to 16-bit steps and may filter the result; the pulse wave is built
 * separately from the same beats. Attach must come before detection, as it registers Supply with
 * this object as its context. Supply logs each request, then copies the window into one shared
 * buffer.
 */
#include "detection/ecgdetect/tests/CSyntheticEcg.h"

#include "detection/analysiscore/AnalysisCore.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace QEL::EcgDetect::Test {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A bell curve of height 1 that falls to 1/e at one width from its centre, so the width is not a
// standard deviation.
double Bump(double u, double centre, double width) {
    const double x = (u - centre) / width;
    return std::exp(-x * x);
}

// Lead II in uV, u in s from the R peak.
double NormalBeat(double u) {
    return 1000.0 * (0.15 * Bump(u, -0.16, 0.025) - 0.12 * Bump(u, -0.025, 0.008) + Bump(u, 0.0, 0.009) -
                     0.28 * Bump(u, 0.027, 0.009) + 0.32 * Bump(u, 0.26, 0.045));
}

// Unlike NormalBeat it has no bump well ahead of the QRS, its main peak is 0.025 wide instead of
// 0.009, and its late wave points down.
double WideBeat(double u) {
    return 1000.0 * (-0.2 * Bump(u, -0.04, 0.02) + 1.1 * Bump(u, 0.0, 0.025) - 0.45 * Bump(u, 0.06, 0.025) -
                     0.35 * Bump(u, 0.3, 0.06));
}

// 1 over the ST segment and T wave, 0 elsewhere, with short ramps.
double StPlateau(double u) {
    if (u < 0.04 || u > 0.45) {
        return 0.0;
    }
    // The lowest of the three terms wins: at u = 0.05 the rise gives 0.5, at u = 0.2 the cap gives
    // 1, and at u = 0.40 the fall gives 0.5.
    return std::min({1.0, (u - 0.04) / 0.02, (0.45 - u) / 0.1});
}

// Flat until the foot, a straight rise over 80 ms, then an exponential fall.
double PulseWave(double u) {
    if (u < 0.0) {
        return 0.0;
    }
    if (u < 0.08) {
        return u / 0.08;
    }
    return std::exp(-(u - 0.08) / 0.15);
}

// Zero lies at 32768. Values beyond the 16-bit range stick at 0 or 65535 instead of wrapping,
// which is how a clip gets its flat tops.
std::uint16_t Stored(double steps) {
    return static_cast<std::uint16_t>(std::clamp(std::lround(32768.0 + steps), 0L, 65535L));
}

// The default ECG filter of the channel table (0.3-70 Hz), a linear-phase
// FIR as long in time as 101 taps at 250 Hz, each output at its centre.
std::vector<std::uint16_t> PassFiltered(const std::vector<std::uint16_t>& stored, int rate) {
    // Scales the length with the rate and keeps it odd, so that there is a centre tap: 101 taps at
    // 250 Hz, 203 at 500 Hz, 81 at 200 Hz.
    const int taps = 2 * (101 * rate / 250 / 2) + 1;
    std::vector<double> h(static_cast<std::size_t>(taps));
    const double nyquist = rate / 2.0;
    AnalysisCore_DesignFir(0.3 / nyquist, 70.0 / nyquist, taps, h.data(), 0);
    const long n = static_cast<long>(stored.size());
    const long half = taps / 2;
    std::vector<std::uint16_t> out(stored.size());
    for (long i = 0; i < n; ++i) {
        double sum = 0.0;
        for (long k = 0; k < taps; ++k) {
            // The tap k = half falls on sample i itself, which keeps the output undelayed. Past
            // either end the nearest stored sample is repeated.
            const long j = std::clamp(i + half - k, 0L, n - 1);
            sum += h[static_cast<std::size_t>(k)] * (stored[static_cast<std::size_t>(j)] - 32768.0);
        }
        out[static_cast<std::size_t>(i)] = Stored(sum);
    }
    return out;
}

} // namespace

// The interval must be above 0, or the loop does not end. If fromMs is not before toMs, no beat is
// added and fromMs comes back.
double AddRegular(std::vector<PlannedBeat>& beats, double fromMs, double toMs, double rrMs) {
    double t = fromMs;
    for (; t < toMs; t += rrMs) {
        beats.push_back({t, 'N'});
    }
    return t;
}

CSyntheticEcg::CSyntheticEcg(const std::vector<PlannedBeat>& beats, const EcgShape& shape) : m_shape(shape) {
    const auto n = static_cast<std::size_t>(shape.seconds * shape.rate);
    std::vector<double> uv(n, 0.0);
    // The fixed seed gives the same noise for the same shape on each run.
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / shape.rate;
        uv[i] = shape.wanderUv * std::sin(kTwoPi * 0.3 * t) +
                shape.humUv * std::sin(kTwoPi * shape.humHz * t) + shape.noiseUv * noise(random);
    }
    for (const PlannedBeat& b : beats) {
        const double r = b.ms / 1000.0;
        // Decided by the R time, so a beat is shifted as a whole or not at all, even where its T
        // wave crosses the limit.
        const bool shifted = b.ms >= shape.stShiftFromMs && b.ms < shape.stShiftToMs;
        const auto from = static_cast<long>(std::floor((r - 0.3) * shape.rate));
        const auto to = static_cast<long>(std::ceil((r + 0.6) * shape.rate));
        for (long i = std::max(0L, from); i < std::min(static_cast<long>(n), to); ++i) {
            const double u = static_cast<double>(i) / shape.rate - r;
            double v = b.label == 'V' ? WideBeat(u) : NormalBeat(u);
            if (shifted) {
                v += shape.stShiftUv * StPlateau(u);
            }
            // Scales the beat with its ST shift but not the noise, hum or wander. It goes by the
            // beat's own time and has no end, so artefactToMs plays no part.
            if (shape.artefact == EcgShape::Artefact::Gain && b.ms >= shape.artefactFromMs) {
                v *= shape.gainAfter;
            }
            uv[static_cast<std::size_t>(i)] += shape.inverted ? -v : v;
        }
    }
    m_ecg.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double ms = 1000.0 * static_cast<double>(i) / shape.rate;
        const bool inside = ms >= shape.artefactFromMs && ms < shape.artefactToMs;
        // Artefacts replace the finished sum, so this must follow the beat loop. The peak of
        // 600000 uV is 75000 steps, well past the 32768 on either side of zero.
        if (inside && shape.artefact == EcgShape::Artefact::Clip) {
            // Far past both rails and back, twice a second.
            uv[i] = 600000.0 * std::sin(kTwoPi * (ms - shape.artefactFromMs) / 2000.0);
        } else if (inside && shape.artefact == EcgShape::Artefact::Flat) {
            uv[i] = 0.0;
        }
        m_ecg[i] = Stored(uv[i] / kMicrovoltsPerStep);
    }
    if (shape.passFilter) {
        m_ecg = PassFiltered(m_ecg, shape.rate);
    }

    const auto p = static_cast<std::size_t>(shape.seconds * shape.pulseRate);
    std::vector<double> wave(p, 0.0);
    for (const PlannedBeat& b : beats) {
        const double foot = (b.ms + shape.pttMs) / 1000.0;
        const auto from = static_cast<long>(std::floor(foot * shape.pulseRate));
        // After 1.5 s the fall is down to about 0.00008, under a tenth of a step at the scale of
        // 1000 used below, so cutting it there leaves no visible edge.
        const auto to = static_cast<long>(std::ceil((foot + 1.5) * shape.pulseRate));
        for (long i = std::max(0L, from); i < std::min(static_cast<long>(p), to); ++i) {
            wave[static_cast<std::size_t>(i)] += PulseWave(static_cast<double>(i) / shape.pulseRate - foot);
        }
    }
    m_pulse.resize(p);
    for (std::size_t i = 0; i < p; ++i) {
        m_pulse[i] = Stored(1000.0 * wave[i]);
    }
}

// A negative length means the real one. The detector is given this object's address, so the
// fixture must stay alive and in place while detection can run.
void CSyntheticEcg::Attach(EcgDetector* detector, int lengthSeconds) {
    const int seconds = lengthSeconds >= 0 ? lengthSeconds : static_cast<int>(m_shape.seconds);
    EcgDetect_SetDataCallback(detector, &CSyntheticEcg::Supply, this);
    EcgDetect_SetSignal(detector, 1, m_shape.rate, seconds);
    EcgDetect_SetSignal(detector, 2, m_shape.pulseRate, seconds);
}

const std::uint16_t* CSyntheticEcg::Supply(void* context, int kind, int timeMs, int lengthMs) {
    auto* self = static_cast<CSyntheticEcg*>(context);
    // Logged before any check, so refused requests show up in Requests() too.
    self->m_requests.push_back({kind, timeMs, lengthMs});
    const std::vector<std::uint16_t>* source = kind == 1   ? &self->m_ecg
                                               : kind == 2 ? &self->m_pulse
                                                           : nullptr;
    // Only the start of the window counts: with a gap of 57000 to 58000, a read from 0 to 61000 is
    // still answered.
    if (source == nullptr || (kind == 1 && timeMs >= self->m_gapFrom && timeMs < self->m_gapTo)) {
        return nullptr;
    }
    const int rate = kind == 1 ? self->m_shape.rate : self->m_shape.pulseRate;
    const auto first = static_cast<std::size_t>(static_cast<long long>(timeMs) * rate / 1000);
    const auto count = static_cast<std::size_t>(static_cast<long long>(lengthMs) * rate / 1000);
    // A window that does not fit whole is refused, not shortened. The negative test is needed
    // because the sum can wrap: -1000 ms for 2000 ms at 250 Hz gives -250 + 500 = 250, which would
    // pass.
    if (timeMs < 0 || first + count > source->size()) {
        return nullptr;
    }
    // A fresh copy each time, overwritten by the next call, as a pass's filter output is.
    self->m_buffer.assign(source->begin() + static_cast<std::ptrdiff_t>(first),
                          source->begin() + static_cast<std::ptrdiff_t>(first + count));
    if (kind == 1 && self->m_shape.readJitterSteps > 0) {
        // Seeded by the start time, so repeating a read gives the same samples, while an
        // overlapping read from another start gets its own rounding.
        std::mt19937 random(static_cast<unsigned>(timeMs));
        std::uniform_int_distribution<int> jitter(-self->m_shape.readJitterSteps,
                                                  self->m_shape.readJitterSteps);
        for (std::uint16_t& v : self->m_buffer) {
            v = static_cast<std::uint16_t>(std::clamp(v + jitter(random), 0, 65535));
        }
    }
    return self->m_buffer.data();
}

} // namespace QEL::EcgDetect::Test

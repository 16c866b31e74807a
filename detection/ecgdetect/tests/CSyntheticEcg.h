#pragma once
// ECG and pulse wave built in the test from planned beats, served to the
// object through its data-supply callback the way the passes serve them.

#include "detection/ecgdetect/EcgDetect.h"

#include <cstdint>
#include <vector>

namespace QEL::EcgDetect::Test {

struct PlannedBeat {
    double ms;
    char label; // 'N', 'S' (premature narrow), 'V' (wide)
};

struct EcgShape {
    int rate = 250;
    double seconds = 60.0;
    bool inverted = false;
    double wanderUv = 0.0; // 0.3-Hz baseline wander, peak
    double humUv = 0.0;    // mains interference, peak
    double humHz = 50.0;
    double noiseUv = 5.0;
    // ST shift between stShiftFromMs and stShiftToMs of the recording.
    double stShiftUv = 0.0;
    double stShiftFromMs = 0.0;
    double stShiftToMs = 0.0;
    int pulseRate = 50;
    double pttMs = 200.0;
    // Artefacts over [artefactFromMs, artefactToMs): none, the amplifier
    // swinging into both rails (a loose electrode), a dead flat line, or
    // the QRS at gainAfter times its size from artefactFromMs on.
    enum class Artefact { None, Clip, Flat, Gain } artefact = Artefact::None;
    double artefactFromMs = 0.0;
    double artefactToMs = 0.0;
    double gainAfter = 1.0;
    // The ECG served as the R-wave pass serves it: the stored samples through
    // the channel's 0.3-70 Hz band-pass FIR (101 taps at 250 Hz), centred. A
    // clip then reaches the object off the rails and rings on both sides.
    bool passFilter = false;
    // Each ECG read answered with its own rounding, up to this many steps
    // either way, as a pass's filter started at each read's own second
    // answers: the samples of two overlapping reads differ a little.
    int readJitterSteps = 0;
};

// Beats every rrMs from fromMs while before toMs; returns the next beat time.
double AddRegular(std::vector<PlannedBeat>& beats, double fromMs, double toMs, double rrMs);

class CSyntheticEcg {
public:
    static constexpr double kMicrovoltsPerStep = 8.0;

    CSyntheticEcg(const std::vector<PlannedBeat>& beats, const EcgShape& shape);

    const std::vector<std::uint16_t>& Ecg() const { return m_ecg; }
    const std::vector<std::uint16_t>& Pulse() const { return m_pulse; }

    // Tells the object both signals and this fixture as its callback.
    void Attach(EcgDetector* detector, int lengthSeconds = -1);

    // Windows asked for: kind, time, length.
    struct Request {
        int kind, timeMs, lengthMs;
    };
    const std::vector<Request>& Requests() const { return m_requests; }
    // Windows starting in [fromMs, toMs) of the ECG answer null.
    void SetGap(int fromMs, int toMs) { m_gapFrom = fromMs, m_gapTo = toMs; }

private:
    static const std::uint16_t* Supply(void* context, int kind, int timeMs, int lengthMs);

    EcgShape m_shape;
    std::vector<std::uint16_t> m_ecg;
    std::vector<std::uint16_t> m_pulse;
    std::vector<std::uint16_t> m_buffer;
    std::vector<Request> m_requests;
    int m_gapFrom = -1;
    int m_gapTo = -1;
};

} // namespace QEL::EcgDetect::Test

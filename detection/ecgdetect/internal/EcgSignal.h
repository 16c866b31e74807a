#pragma once
// Reading one kind of signal through the data-supply callback, and the
// zero-phase filtering the detectors run on each window.

#include "detection/analysiscore/CIirFilter.h"
#include "detection/ecgdetect/EcgDetect.h"

#include <vector>

namespace QEL::EcgDetect {

struct SignalSpec {
    int rate = 0;
    int lengthSeconds = 0;
    bool IsTold() const { return rate > 0; }
    int LengthMs() const { return lengthSeconds * 1000; }
};

struct Source {
    EcgDataCallback callback = nullptr;
    void* context = nullptr;
};

// A window of samples: the first sample lies at `startMs`.
struct Window {
    int startMs = 0;
    int rate = 0;
    std::vector<double> x;
    double MsOf(double index) const { return startMs + index * 1000.0 / rate; }
    double IndexOf(double ms) const { return (ms - startMs) * rate / 1000.0; }
    // Linear interpolation; the nearest end outside.
    double At(double ms) const;
};

class CSignalReader {
public:
    static constexpr int kStepMs = 60000;
    static constexpr int kMarginMs = 1000;
    // The R-wave pass's margin: the morphology filter's ringing (2 s) and the
    // search about a peak, so that a beat at a step's edge is described as
    // in the middle of a window. Whole seconds: the passes' supply reads
    // from a whole second.
    static constexpr int kWideMarginMs = 3000;

    CSignalReader(const Source& source, int kind, const SignalSpec& spec, int marginMs = kMarginMs)
        : m_source(source), m_kind(kind), m_spec(spec), m_marginMs(marginMs) {}

    // Step k covers [k x 60 s, (k + 1) x 60 s) of the told length; the window
    // read adds the margins inside the length. False for a gap or past the end.
    int Steps() const;
    int LengthSeconds() const { return m_spec.lengthSeconds; }
    bool Read(int step, Window& window, int& coreFromMs, int& coreToMs);

private:
    Source m_source;
    int m_kind;
    SignalSpec m_spec;
    int m_marginMs;
};

// Runs the filter forwards and backwards (no delay), each pass started at
// the steady state of its first value.
void ZeroPhase(const AnalysisCore::CIirFilter& design, std::vector<double>& x);

// The slope of `x` (units a second at `rate`) by central differences, 0 at
// its ends.
void CentralSlope(const std::vector<double>& x, double rate, std::vector<double>& slope);

} // namespace QEL::EcgDetect

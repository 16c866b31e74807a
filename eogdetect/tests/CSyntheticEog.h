#pragma once
// Synthetic EOG nights for the detector: flat channels (32768) with eye
// movements drawn in at chosen samples, mirrored between the two channels as
// conjugate eye movements are, and fed the way the review program feeds them.

#include "detection/analysiscore/AnalysisCore.h"
#include "eogdetect/EogDetect.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace QEL::EogDetect::Test {

class CSyntheticEog {
public:
    // `rate` samples per second; the movements keep their lengths in time.
    explicit CSyntheticEog(int samples, int rate = 250)
        : m_rate(rate), m_eog1(samples, 0.0), m_eog2(samples, 0.0) {}

    // A saccade: EOG1 swings up by `amplitude` within 100 ms and back within
    // 100 ms, then undershoots by half the amplitude for 320 ms.
    void AddRapid(int onset, double amplitude = 3000.0) {
        const int swing = Samples(25);
        for (int k = 0; k < swing; ++k) {
            Add(onset + k, amplitude * k / swing);
            Add(onset + swing + k, amplitude * (swing - k) / swing);
        }
        const int undershoot = Samples(80);
        for (int k = 0; k < undershoot; ++k) {
            Add(onset + Samples(60) + k, -amplitude / 2.0 * std::sin(std::numbers::pi * k / undershoot));
        }
    }

    // A slow roving movement: EOG1 sinks smoothly by `depth` over `samples`.
    void AddSlow(int onset, int samples, double depth = 1500.0) {
        for (int k = 0; k < samples; ++k) {
            Add(onset + k, -depth * std::sin(std::numbers::pi * k / samples));
        }
    }

    // The same movement on both channels (no conjugate opposition).
    void CopyFirstToSecond() { m_eog2 = m_eog1; }

    const std::vector<double>& Eog1() const { return m_eog1; }
    const std::vector<double>& Eog2() const { return m_eog2; }

    std::vector<unsigned short> Stored(const std::vector<double>& values) const {
        std::vector<unsigned short> stored(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            stored[i] = static_cast<unsigned short>(std::clamp(std::lround(32768.0 + values[i]), 0L, 65535L));
        }
        return stored;
    }

    // Feeds the night in 30-s blocks through the 0.5-35 Hz band-pass that the
    // review program designs, and returns the detector's events.
    std::vector<EogEvent> Detect(EogDetector* detector) const {
        std::vector<double> coefficients(101);
        AnalysisCore_DesignFir(0.004, 0.28, 101, coefficients.data(), 0);
        Ana_EOG_SetThresh(detector, 250, coefficients.data(), 101);
        const std::vector<unsigned short> eog1 = Stored(m_eog1);
        const std::vector<unsigned short> eog2 = Stored(m_eog2);
        for (size_t at = 0; at < eog1.size(); at += 7500) {
            const int count = static_cast<int>(std::min<size_t>(7500, eog1.size() - at));
            Ana_EOG_GoAnalyze(detector, eog1.data() + at, eog2.data() + at, count);
        }
        int count = 0;
        const EogEvent* events = Ana_EOG_GetResult(detector, &count);
        return events == nullptr ? std::vector<EogEvent>() : std::vector<EogEvent>(events, events + count);
    }

private:
    // Samples at this rate of a length given in samples at 250 Hz.
    int Samples(int at250) const { return static_cast<int>(std::lround(at250 * m_rate / 250.0)); }

    void Add(int at, double value) {
        if (at >= 0 && at < static_cast<int>(m_eog1.size())) {
            m_eog1[at] += value;
            m_eog2[at] -= value;
        }
    }

    int m_rate;
    std::vector<double> m_eog1;
    std::vector<double> m_eog2;
};

} // namespace QEL::EogDetect::Test

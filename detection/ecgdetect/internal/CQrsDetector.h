#pragma once
// R waves of the ECG window by window (Pan and Tompkins 1985 with the
// refinements of Hamilton and Tompkins 1986), each beat with the morphology
// the labels need: R position and direction, QRS onset and offset from the
// slope of the 0.5-40 Hz filtered ECG, and the correlation with a running
// template of normal beats.

#include "detection/analysiscore/CIirFilter.h"
#include "detection/ecgdetect/internal/EcgSignal.h"

#include <deque>
#include <vector>

namespace QEL::EcgDetect {

struct Beat {
    double ms = 0.0;   // R peak
    int direction = 1; // +1, -1
    double amplitude = 0.0;
    double onsetMs = 0.0;  // relative to the R peak
    double offsetMs = 0.0; // relative
    double similarity = 1.0;
    double rr = 0.0; // 0: unknown (first beat, after a gap)
    double rrAfter = 0.0;
    int label = 0;
    bool premature = false;
    double Width() const { return offsetMs - onsetMs; }
};

class CQrsDetector {
public:
    explicit CQrsDetector(int rate);

    // The core [coreFromMs, coreToMs) of a window read with margins.
    void Process(const Window& window, int coreFromMs, int coreToMs);
    // A stretch without samples: no interval is measured across it.
    void Gap();

    std::vector<Beat>& Beats() { return m_beats; }

private:
    struct Candidate {
        double ms = 0.0;
        double height = 0.0;
        double slope = 0.0;
        bool tWave = false;
        Beat beat;
        std::vector<double> segment;
    };

    void Learn(const std::vector<double>& integ, std::size_t from, std::size_t to);
    Candidate Describe(const Window& morph, const std::vector<double>& slope, std::size_t peak, double height,
                       double maxSlope) const;
    void Consider(Candidate& c);
    void Accept(Candidate& c);
    double Threshold1() const { return m_npk + 0.25 * (m_spk - m_npk); }
    double RrAverage() const;

    int m_rate;
    AnalysisCore::CIirFilter m_band;
    AnalysisCore::CIirFilter m_morph;
    int m_integrate;
    int m_segmentBefore;
    int m_segmentAfter;

    bool m_learned = false;
    double m_spk = 0.0;
    double m_npk = 0.0;
    bool m_haveLast = false;
    double m_lastMs = 0.0;
    double m_lastSlope = 0.0;
    bool m_afterGap = true;
    std::deque<double> m_rrs;
    std::vector<Candidate> m_rejected;

    std::vector<double> m_template;
    std::deque<double> m_normalRrs;
    int m_unlike = 0;

    std::vector<Beat> m_beats;
};

// Beat labels from the detected beats' RR and morphology (the
// compensatory pause needs the beat after, so this runs after detection).
void LabelBeats(std::vector<Beat>& beats);

} // namespace QEL::EcgDetect

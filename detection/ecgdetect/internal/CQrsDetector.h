#pragma once
// R waves of the ECG window by window (Pan and Tompkins 1985 with the
// refinements of Hamilton and Tompkins 1986), each beat with the morphology
// the labels need: R position and direction, QRS onset and offset from the
// slope of the 0.5-40 Hz filtered ECG, and the correlation of its QRS with
// the dominant one of the beat templates. Artefacts (a clipped amplifier,
// peaks far above any QRS) are passed over without touching the thresholds;
// after a long stretch without a beat the thresholds are learned again from
// its peaks, so that no artefact or change of amplitude stops the detection
// for the rest of the night. The peaks kept for the search-back cover the last
// seconds only: memory and time per night do not grow with artefacts.
// No artefact decides what a clean beat is: the beats within the filters'
// ringing of an artefact, a gap or the start, and those whose QRS edges are
// lost in noise (mains hum hides none: the edges are read without it, and
// the shapes are compared without it), are measured but train no template,
// and the dominant template is the one most beats at the rhythm's pace (the
// median of the last intervals, which follows a change of rate) matched
// lately. Windows overlap by the filters' ringing and the search about a
// peak; each window hands the next the quiet point where it stopped, so that
// every peak is judged once, on one window's values.

#include "detection/analysiscore/CIirFilter.h"
#include "detection/ecgdetect/internal/CCalmWindow.h"
#include "detection/ecgdetect/internal/EcgSignal.h"

#include <deque>
#include <vector>

namespace QEL::EcgDetect {

struct Beat {
    double ms = 0.0;   // R peak
    int direction = 1; // +1, -1
    double amplitude = 0.0;
    // Relative to the R peak; both 0 when neither edge was found (`unread`).
    double onsetMs = 0.0;
    double offsetMs = 0.0;
    double similarity = 1.0;
    double rr = 0.0; // 0: unknown (first beat, after a gap)
    double rrAfter = 0.0;
    int label = 0;
    bool premature = false;
    // Its shape says little: it lies within the filters' ringing of a
    // stretch without usable ECG (an artefact, a gap, the start), or
    // neither edge of its QRS stands out from the noise (no width was
    // measured). It trains no template.
    bool unsure = false;
    // Neither edge of its QRS was found: the complex was not read, it has no
    // width, and no label but O fits it.
    bool unread = false;
    double Width() const { return offsetMs - onsetMs; }
};

class CQrsDetector {
public:
    explicit CQrsDetector(int rate);

    // The core [coreFromMs, coreToMs) of a window read with margins.
    void Process(const Window& window, int coreFromMs, int coreToMs);
    // A stretch without samples after what was processed: no interval is
    // measured across it.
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

    // Samples of the window that are artefact, with the margins around
    // them: on the rails (a clipped amplifier) or a dead flat line in the
    // samples `x` (without `integ`), or far above any QRS in the integrated
    // signal `integ` (added to what is marked). True when it marked a
    // sample not marked before.
    bool MarkNoise(const std::vector<double>& x, const std::vector<double>* integ);
    void CleanArtefacts(std::vector<double>& x) const;
    // The window's morphology and detection signals, its artefacts marked
    // so far bridged first.
    void Filter(const Window& window);
    // Thresholds from the first seconds of clean samples in [from, to).
    void Learn(std::size_t from, std::size_t to, double startMs);
    Candidate Describe(const Window& morph, std::size_t peak, double height, double maxSlope);
    // The QRS edges about the R peak at sample `r` where the slope stays
    // under a tenth of its steepest for a while; false when neither is found.
    bool Edges(const std::vector<double>& slope, long r, long& onset, long& offset) const;
    // Part of its QRS lies in a bridged artefact: an R peak on the
    // artefact's tail, or a complex that cannot be read or placed. No beat.
    bool CutByArtefact(const Candidate& c) const;
    void Consider(Candidate& c);
    // The largest peak passed over since the last beat that clears the
    // second threshold; false when there is none.
    bool SearchBack();
    // After a long stretch without a beat: thresholds from the peaks of
    // that stretch, which are then looked at again.
    void Relearn(double nowMs);
    void Accept(Candidate& c);
    // The thresholds' verdict on a peak after the search-back: a beat, a T
    // wave or noise.
    void Decide(Candidate& c);
    // An artefact from `startMs` on: the rhythm is not followed across it.
    void NoiseBreak(double startMs);
    double Threshold1() const { return m_npk + 0.25 * (m_spk - m_npk); }
    double RrAverage() const;
    // The median height of the last beats (0 before the first).
    double Typical() const;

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
    // Since when no beat was found: the last beat, or the end of an artefact or gap.
    double m_quietSinceMs = 0.0;
    bool m_inNoise = false;
    std::deque<double> m_rrs;
    // Peaks passed over since the last beat, the last seconds only.
    std::deque<Candidate> m_rejected;
    std::deque<double> m_heights;
    // The last beats' R amplitudes (their size).
    std::deque<double> m_amplitudes;

    // Beat shapes seen, each the running mean of the beats most like it;
    // the dominant one, matched by most beats at the rhythm's pace lately,
    // is the normal beat the similarity is measured against.
    struct BeatTemplate {
        std::vector<double> shape;
        double weight = 0.0;
        int count = 0;
    };
    // The beat's correlation with the dominant template (1 before there is one).
    double Similarity(const std::vector<double>& shape) const;
    // Adds the shape to its template (or a new one) and weighs it when the
    // beat came at the rhythm's pace.
    void Train(const std::vector<double>& shape, bool atPace);
    // The median of the last intervals (0 before the first): the rhythm's
    // pace, which follows a change of rate within a few beats and is not
    // moved by an isolated early or late beat.
    double Pace() const;
    std::vector<BeatTemplate> m_templates;
    std::size_t m_dominant = 0;
    // A beat trains the templates only once the ECG has stayed usable for
    // the filters' ringing time after it: one next to an artefact never does.
    struct PendingShape {
        double ms = 0.0;
        std::vector<double> shape;
        bool atPace = false;
    };
    // Trains with the waiting beats up to `untilMs`.
    void TrainUntil(double untilMs);
    std::deque<PendingShape> m_pending;
    // Where the ECG became usable again (the start, the end of an artefact
    // or a gap), and the end of what was processed.
    double m_usableSinceMs = 0.0;
    bool m_restarting = true;
    double m_processedToMs = 0.0;
    // Where the last window's scan stopped, from where the next one goes on
    // (negative after a gap: the next starts at its core).
    double m_scanFromMs = -1.0;

    // Work buffers of one window, kept from window to window.
    Window m_morphWindow;
    std::vector<double> m_bandX;
    std::vector<double> m_derivative;
    std::vector<double> m_prefix;
    std::vector<double> m_integ;
    std::vector<double> m_slope;
    std::vector<unsigned char> m_noise;
    // The morphology window without the mains, for the beats in hum.
    CCalmWindow m_calm;

    std::vector<Beat> m_beats;
};

// Beat labels from the detected beats' RR and morphology (the
// compensatory pause needs the beat after, so this runs after detection).
void LabelBeats(std::vector<Beat>& beats);

} // namespace QEL::EcgDetect

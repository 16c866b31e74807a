#pragma once
// One leg's movements from its EMG: 10-Hz high-pass, rectified 50-ms frame
// envelope, resting level as the 10th percentile of the last 60 s, onset
// at OnsetMicrovolts above rest, end at the start of 0.5 s within
// RestMicrovolts of rest. The frames find a movement; its edges are then
// placed on the samples: the step between rest and the movement's level
// that fits the rectified samples around each edge best (least squares),
// so a burst of N samples reads N samples long whatever its amplitude.

#include "detection/analysiscore/CIirFilter.h"
#include "detection/analysiscore/CRunningQuantile.h"
#include "detection/legdetect/internal/CLegSettings.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace QEL::LegDetect {

struct Movement {
    double startS = 0.0;
    double endS = 0.0;
};

class CLegTracker {
public:
    explicit CLegTracker(const LegSettings& settings);

    // Samples in time order.
    void Feed(const unsigned short* x, int n);
    // A stretch without samples: an open movement is dropped.
    void Skip(int n);

    // Movements ended so far.
    const std::vector<Movement>& Done() const { return m_done; }
    // The movement still open, closed at the end of the data.
    std::optional<Movement> OpenAtEnd() const;

private:
    void Frame(double e);
    std::int64_t FrameStart(std::int64_t frame) const { return m_sampleBase + frame * m_frameSamples; }
    // The oldest sample still held, at or after the stream's first.
    std::int64_t Oldest() const;
    double Rectified(std::int64_t sample) const;
    double MeanRectified(std::int64_t from, std::int64_t to) const;
    // The sample where the movement starts (ends: the first sample after
    // it) between `from` and `to`, for a step from `rest` to `level`.
    std::int64_t RisingEdge(std::int64_t from, std::int64_t to, double rest, double level) const;
    std::int64_t FallingEdge(std::int64_t from, std::int64_t to, double rest, double level) const;
    void PlaceStart(std::int64_t lastFrame);
    std::int64_t EndSample() const;
    void Close();

    LegSettings m_settings;
    AnalysisCore::CIirFilter m_highPass;
    AnalysisCore::CRunningQuantile m_rest;
    int m_frameSamples;
    double m_frameS;
    int m_quietFramesToEnd;

    bool m_started = false;
    // Frames are counted from the first sample; a gap of samples is counted too.
    std::int64_t m_sampleBase = 0; // sample index of frame 0 of the current stream
    std::int64_t m_frame = 0;      // frames of the current stream
    int m_taken = 0;
    double m_sum = 0.0;
    std::int64_t m_samples = 0;

    // The rectified samples of the last seconds, by sample index modulo its size.
    std::vector<double> m_recent;

    double m_prevE = 0.0;
    double m_prevRest = 0.0;
    bool m_prevValid = false;

    bool m_active = false;
    bool m_startPending = false;
    std::int64_t m_onsetFrame = 0;
    double m_onsetRest = 0.0;
    std::int64_t m_start = 0;
    std::int64_t m_lastActive = 0;
    double m_lastRest = 0.0;
    int m_quiet = 0;

    std::vector<Movement> m_done;
};

} // namespace QEL::LegDetect

#pragma once
// Fills one curve with one channel's samples of a window: waveforms through
// the display filter chain (reduced to the extremes of each pixel column for
// the signal view, every sample for the magnifier) and the one-value-per-
// second channels (body position, SpO2, pressures). Times on the curves are
// the review axis: device ms - 2000.

#include "analysis/view/analysisview_export.h"
#include "buffer/CSecondRecording.h"

#include <string>
#include <vector>

namespace QEL::VY7::Buffer {
class CKXBuffer;
}
namespace QEL::VY7::Curve {
class CKXCurve;
}

namespace QEL::VY7::Analysis::View {

// The review axis lies this far before the recording's device time.
inline constexpr int kReviewAxisShiftMs = 2000;

// One channel's filter settings and the window on the device axis.
struct WaveRequest {
    int channelCode = 0;
    int sampleRate = 0;
    std::string highPass = "-";
    std::string lowPass = "-";
    bool notch = false;
    int notchFrequency = 50;
    int startMs = 0;
    int endMs = 0;
    // A second recording (the ventilator's) read on its own device time line:
    // the parts of it the window holds, each where it lies on the review's
    // recording (CSecondRecording::Map); its seconds outside them are not
    // drawn, and each part starts a new line. Empty for the review's recording.
    std::vector<Buffer::CSecondRecording::Span> pieces{};
    // Two's complement samples (the ventilator's series).
    bool signedSamples = false;
};

enum class FillResult {
    Drawn,
    LeadInTooLong, // FATAL logged, the curve left empty
    NoSamples,     // the read failed or found no whole second, logged, the curve left empty
    TooFewSamples, // fewer samples than a stage's taps, the curve left empty
    NoBytes,       // the channel has no bytes per second, the curve left empty
};

// How a one-value-per-second channel is drawn.
enum class SecondKind {
    Position,        // 3, 6 and above 6 drawn as 0; closing point after a last value 0-2, 4, 5
    PositionBuilder, // the same values, no closing point, values above 6 logged
    Spo2,            // above 100 left out (gap, INFO log), closing point after a drawn last value
    Spo2Builder,     // the same with the builder's log text
    Spo2Magnifier,   // the same with the magnifier's log text
    Plain,           // every value, closing point
};

// Every fill starts a new line after a hole in the time index (the first
// point of the second after it gets flag 0): no line is drawn where nothing
// was recorded.
class ANALYSISVIEW_EXPORT CWaveFill {
public:
    // Samples per pixel column: rate x screen seconds / (width x 10), at least 1.
    static int SamplesPerColumn(int sampleRate, int screenSeconds, int screenWidth);

    // The signal view's page: removes the curve's points, reads the page
    // with its lead-in, filters it and adds at most two points per column for
    // the seconds of the page. Null curve: nothing happens.
    static FillResult FillReduced(Buffer::CKXBuffer& reader, const WaveRequest& request,
                                  Curve::CKXCurve* curve, int screenSeconds, int screenWidth);
    // The magnifier: removes the points and adds every filtered sample.
    static FillResult FillFull(Buffer::CKXBuffer& reader, const WaveRequest& request, Curve::CKXCurve* curve);

    // One value per second of [startMs, endMs + 1000] (the first sample of
    // each stored second); the curve's points are removed first. A closing
    // point after the recording's last second, and after the last second
    // before a hole, lies 1000 ms after it. pieces and signedSamples as in
    // WaveRequest.
    // Returns the number of seconds read, -1 when no sample was read.
    static int FillSeconds(Buffer::CKXBuffer& reader, int channelCode, int startMs, int endMs,
                           Curve::CKXCurve* curve, SecondKind kind,
                           const std::vector<Buffer::CSecondRecording::Span>& pieces = {},
                           bool signedSamples = false);
};

} // namespace QEL::VY7::Analysis::View

#pragma once
// The channel set of a stored recording: per channel a CChannelBuf<unsigned
// short> whose handler carries the display filters. FillData reads a time
// range of every shown channel back from the recording (which gives each
// sample at the time it was taken, the recorder's compensation filter taken
// out), runs the display filters with samples before and after the range,
// places each output at the time of the sample it is centred on and adds the
// samples to the curves, all of them or the smallest and largest per group
// for long pages. A second recording of the study (the
// ventilator's) can be drawn into the same curves, aligned on the computers'
// clock; its series read as the ventilator's record describes them (signed).
//
// Each curve's user data is the ChannelInfo* of its channel. Ranges are read
// in pieces of at most 1803 s and never longer than the recording's read
// cache allows (3 s less than its seconds). UI thread only.

#include "buffer/CSecondRecording.h"
#include "suitecommon/channels/CChannelBuf.h"
#include "suitecommon/channels/CVY7Channel.h"
#include "suitecommon/suitecommon_export.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace QEL::VY7::Curve {
class CKXContainer;
class CKXCurve;
} // namespace QEL::VY7::Curve
namespace QEL::VY7::Buffer {
class CKXBuffer;
}

class SUITECOMMON_EXPORT CVY7ChannelHistory : public CVY7Channel {
public:
    using Buffer = QEL::VY7::Common::Filter::CChannelBuf<unsigned short>;
    using CKXContainer = QEL::VY7::Curve::CKXContainer;
    using CKXCurve = QEL::VY7::Curve::CKXCurve;
    using CKXBuffer = QEL::VY7::Buffer::CKXBuffer;

    // Longest piece read at once, in seconds.
    static constexpr int kPieceSeconds = 1803;

    // What one piece of the last FillData did for one curve.
    struct FillPiece {
        std::uint32_t code = 0;
        int readFrom = 0; // range asked of the recording, ms
        int readTo = 0;
        int got = 0;     // samples the recording gave
        int passed = 0;  // samples handed to the display filters (or drawn unfiltered)
        int drawn = 0;   // samples that came out
        int firstMs = 0; // time of the first of them
        int join = 0;
    };

    CVY7ChannelHistory();
    ~CVY7ChannelHistory() override;

    int LoadAllChannel(unsigned int deviceModel) override;
    int FilterChannelByProtocol(const std::uint32_t* codes, int count) override;
    void OnViewFilterChange(unsigned int code, const double* lowPass, const double* highPass, int notch,
                            int mains) override;

    Buffer* GetChannelByID(std::uint32_t code) const;

    // Where a second recording of the study (the ventilator's) lies on
    // `recording`'s device time line over [from, to): piece by piece, each
    // where its seconds arrived by the computers' clock. The store's rule
    // (CSecondRecording::Map), by which an export of the second recording
    // dates it too.
    using SecondSpan = QEL::VY7::Buffer::CSecondRecording::Span;
    // Empty when nothing of `second` lies there, or a recording keeps no local times.
    static std::vector<SecondSpan> MapSecond(const CKXBuffer& recording, const CKXBuffer& second, int from,
                                             int to);

    // Draws [from, to) of the recording's device time line into every curve
    // of `container` (when not null) or into `curve`. `second`: the second
    // recording or null. Bit 0 of mode: every sample; clear: min and max per group.
    void FillData(int from, int to, CKXContainer* container, CKXCurve* curve, CKXBuffer* recording,
                  CKXBuffer* second, unsigned int mode);

    // Width of the full screen in pixels, which sizes the min/max groups;
    // taken from the primary screen when there is one, else 1920.
    void SetScreenWidth(int pixels);
    int GetScreenWidth() const { return m_screenWidth; }
    const std::vector<FillPiece>& GetLastFill() const { return m_lastFill; }

protected:
    void Clear() override;
    void BuildBuffers() override;

    // One recording's continuous stretches touching [from, to); margins: leave
    // out the first 2 s and the last 1 s of each stretch.
    void FillData(int start, int from, int to, CKXContainer* container, CKXCurve* curve, CKXBuffer* recording,
                  int margins, unsigned int mode);
    void FillData(int start, int from, int to, CKXCurve* curve, CKXBuffer* recording, int join,
                  unsigned int mode);
    void FillData(int start, int from, int to, CKXContainer* container, CKXBuffer* recording, int join,
                  unsigned int mode);

private:
    int PieceLimitMs(const CKXBuffer* recording) const;

    std::map<std::uint32_t, std::unique_ptr<Buffer>> m_buffers;
    // A signed series (the ventilator's) held offset by half the range, so
    // the filters and the min/max groups see it in order.
    std::vector<unsigned short> m_offsetSamples;
    // A range read up to a part's end, its last sample repeated for the filters' look-ahead.
    std::vector<unsigned short> m_paddedSamples;
    int m_screenWidth = 1920;
    std::vector<FillPiece> m_lastFill;
};

#include "analysis/view/CWaveFill.h"

#include "analysis/view/CViewFilters.h"

#include "buffer/CKXBuffer.h"
#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "curve/CKXCurve.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace QEL::VY7::Analysis::View {

using Buffer::CKXBuffer;
using Curve::CKXCurve;

namespace {

// A second stored after a hole in the time index starts a new line: nothing
// was recorded in between to draw.
int JoinFlag(const int* times, int second) {
    return second > 0 && times[second] - times[second - 1] > 1000 ? 0 : 1;
}

// Reads the window with its lead-in and runs the chain; the filtered samples
// start at the first stored second at or after the window start. Signed
// samples go through the chain offset by half the range (into `offset`).
FillResult ReadFiltered(CKXBuffer& reader, const WaveRequest& request, CDataHandler& handler,
                        std::vector<unsigned short>& offset, const unsigned short*& out, int& outCount) {
    out = nullptr;
    outCount = 0;
    const ChainPlan plan = PrepareChain(handler, request.sampleRate, request.highPass, request.lowPass,
                                        request.notch, request.notchFrequency);
    if (!plan.usable)
        return FillResult::LeadInTooLong;
    int count = 0;
    const std::uint16_t* samples = reader.GetData(static_cast<std::uint32_t>(request.channelCode),
                                                  request.startMs - plan.leadMs, request.endMs + 1000, count);
    const int skip = request.sampleRate * (plan.leadMs / 1000) - plan.delay;
    if (samples == nullptr || count <= skip) {
        QEL_LOG_WARN("No samples of channel %d from %d ms: the page of the channel stays empty",
                     request.channelCode, request.startMs);
        return FillResult::NoSamples;
    }
    if (request.signedSamples) {
        offset.assign(samples, samples + count);
        for (unsigned short& v : offset)
            v = QEL::Vtlt::Device::VtltHeldSample(v);
        samples = offset.data();
    }
    if (handler.Handle(samples + skip, count - skip, outCount) == 0) {
        outCount = 0;
        return FillResult::TooFewSamples;
    }
    out = handler.GetOutput();
    return FillResult::Drawn;
}

} // namespace

int CWaveFill::SamplesPerColumn(int sampleRate, int screenSeconds, int screenWidth) {
    const long long columns = static_cast<long long>(screenWidth) * 10;
    const long long perColumn =
        columns > 0 ? static_cast<long long>(sampleRate) * screenSeconds / columns : sampleRate;
    return static_cast<int>(std::max<long long>(perColumn, 1));
}

FillResult CWaveFill::FillReduced(CKXBuffer& reader, const WaveRequest& request, CKXCurve* curve,
                                  int screenSeconds, int screenWidth) {
    if (curve == nullptr)
        return FillResult::NoSamples;
    // A failed page never leaves the previous page's samples on the curve.
    curve->RemoveAllPoints();
    CDataHandler handler;
    std::vector<unsigned short> offset;
    const unsigned short* out = nullptr;
    int outCount = 0;
    const FillResult read = ReadFiltered(reader, request, handler, offset, out, outCount);
    if (read != FillResult::Drawn)
        return read;
    const int bytesPerSecond =
        reader.GetChannelDataBytesPerSecond(static_cast<std::uint32_t>(request.channelCode));
    if (bytesPerSecond < 1)
        return FillResult::NoBytes;
    int entries = 0;
    const int* times = reader.GetDeviceTime(request.startMs, entries);
    const int rate = request.sampleRate;
    const int zero = request.signedSamples ? QEL::Vtlt::Device::kVtltHeldZero : 0;
    int seconds = std::min(entries, static_cast<int>(static_cast<long long>(outCount) * 2 / bytesPerSecond));
    // Only the seconds of the page: the one read beyond it only feeds the filter.
    while (seconds > 0 && times[seconds - 1] >= request.endMs)
        --seconds;
    if (seconds <= 0 || rate <= 0)
        return FillResult::Drawn;
    const int perColumn = SamplesPerColumn(rate, screenSeconds, screenWidth);
    const int columns = (rate + perColumn - 1) / perColumn;
    curve->ReservePoints(seconds * columns * 2 + 1);
    int lastMax = 0;
    int lastTime = 0;
    for (int s = 0; s < seconds; ++s) {
        const unsigned short* second = out + static_cast<long long>(s) * rate;
        const int base = times[s] + request.shiftMs - kReviewAxisShiftMs;
        int flag = JoinFlag(times, s);
        for (int c = 0; c < columns; ++c) {
            const int from = c * perColumn;
            const int to = std::min(from + perColumn, rate);
            int minAt = from;
            int maxAt = from;
            for (int j = from + 1; j < to; ++j) {
                if (second[j] < second[minAt])
                    minAt = j;
                if (second[j] >= second[maxAt])
                    maxAt = j;
            }
            const int minTime = minAt * 1000 / rate + base;
            const int maxTime = maxAt * 1000 / rate + base;
            const int minValue = second[minAt] - zero;
            const int maxValue = second[maxAt] - zero;
            if (minAt == maxAt) {
                curve->AddPoint(maxTime, maxValue, flag);
            } else if (minAt < maxAt) {
                curve->AddPoint(minTime, minValue, flag);
                curve->AddPoint(maxTime, maxValue, 1);
            } else {
                curve->AddPoint(maxTime, maxValue, flag);
                curve->AddPoint(minTime, minValue, 1);
            }
            flag = 1;
            lastMax = maxValue;
            lastTime = base;
        }
    }
    // The line reaches the end of the last second.
    curve->AddPoint(lastTime + 1000, lastMax, 1);
    return FillResult::Drawn;
}

FillResult CWaveFill::FillFull(CKXBuffer& reader, const WaveRequest& request, CKXCurve* curve) {
    if (curve == nullptr)
        return FillResult::NoSamples;
    curve->RemoveAllPoints();
    CDataHandler handler;
    std::vector<unsigned short> offset;
    const unsigned short* out = nullptr;
    int outCount = 0;
    const FillResult read = ReadFiltered(reader, request, handler, offset, out, outCount);
    if (read != FillResult::Drawn)
        return read;
    const int bytesPerSecond =
        reader.GetChannelDataBytesPerSecond(static_cast<std::uint32_t>(request.channelCode));
    if (bytesPerSecond < 1)
        return FillResult::NoBytes;
    int entries = 0;
    const int* times = reader.GetDeviceTime(request.startMs, entries);
    const int rate = request.sampleRate;
    const int seconds =
        std::min(entries, static_cast<int>(static_cast<long long>(outCount) * 2 / bytesPerSecond));
    if (seconds <= 0 || rate <= 0)
        return FillResult::Drawn;
    const int step = 1000 / rate;
    const int zero = request.signedSamples ? QEL::Vtlt::Device::kVtltHeldZero : 0;
    curve->ReservePoints(seconds * rate + 1);
    for (int s = 0; s < seconds; ++s) {
        const unsigned short* second = out + static_cast<long long>(s) * rate;
        const int base = times[s] + request.shiftMs - kReviewAxisShiftMs;
        for (int j = 0; j < rate; ++j)
            curve->AddPoint(base + j * step, second[j] - zero, j == 0 ? JoinFlag(times, s) : 1);
    }
    // The last step drawn to the end of its second.
    const int lastBase = times[seconds - 1] + request.shiftMs - kReviewAxisShiftMs;
    curve->AddPoint(lastBase + 1000, out[static_cast<long long>(seconds) * rate - 1] - zero, 1);
    return FillResult::Drawn;
}

int CWaveFill::FillSeconds(CKXBuffer& reader, int channelCode, int startMs, int endMs, CKXCurve* curve,
                           SecondKind kind, int shiftMs, bool signedSamples) {
    if (curve == nullptr)
        return -1;
    curve->RemoveAllPoints();
    const auto code = static_cast<std::uint32_t>(channelCode);
    int count = 0;
    const std::uint16_t* samples = reader.GetData(code, startMs, endMs + 1000, count);
    const int bytesPerSecond = reader.GetChannelDataBytesPerSecond(code);
    if (samples == nullptr || bytesPerSecond < 1)
        return -1;
    const int perSecond = std::max(bytesPerSecond / 2, 1);
    int entries = 0;
    const int* times = reader.GetDeviceTime(startMs, entries);
    const int seconds = std::min(entries, count / perSecond);
    const bool spo2 =
        kind == SecondKind::Spo2 || kind == SecondKind::Spo2Builder || kind == SecondKind::Spo2Magnifier;
    int flag = 1;
    bool lastDrawn = false;
    int lastValue = 0;
    for (int i = 0; i < seconds; ++i) {
        const std::uint16_t raw = samples[static_cast<long long>(i) * perSecond];
        const int v = signedSamples ? static_cast<std::int16_t>(raw) : raw;
        const int t = times[i] + shiftMs;
        if (JoinFlag(times, i) == 0) {
            // The last value before the hole is drawn to the end of its second.
            if (lastDrawn && kind != SecondKind::PositionBuilder)
                curve->AddPoint(times[i - 1] + 1000 + shiftMs - kReviewAxisShiftMs, lastValue, 1);
            flag = 0;
        }
        lastDrawn = false;
        if (spo2) {
            if (v > 100) {
                flag = 0;
                if (kind == SecondKind::Spo2)
                    QEL_LOG_INFO("Abnormal SPO2 Value:%d, Occur：%ld ms   Solution: Blank.", v,
                                 static_cast<long>(t));
                else if (kind == SecondKind::Spo2Builder)
                    QEL_LOG_INFO("Abnormal SPO2 Value：%d, Occur：%ld ms   Solution: Not Display.", v,
                                 static_cast<long>(t));
                else
                    QEL_LOG_INFO("Abnormal SPO2 Value:%d, Occur:%ld ms   Solution: Blank.", v,
                                 static_cast<long>(t));
                continue;
            }
            curve->AddPoint(t - kReviewAxisShiftMs, v, flag);
            flag = 1;
            lastDrawn = true;
            lastValue = v;
        } else if (kind == SecondKind::Plain) {
            curve->AddPoint(t - kReviewAxisShiftMs, v, flag);
            flag = 1;
            lastDrawn = true;
            lastValue = v;
        } else {
            const bool named = v == 0 || v == 1 || v == 2 || v == 4 || v == 5;
            if (!named && v > 6 && kind == SecondKind::PositionBuilder)
                QEL_LOG_INFO("Position Outliers: %d, Happened: %ld Second, Solution: set it as 'Unsure'", v,
                             static_cast<long>(t));
            curve->AddPoint(t - kReviewAxisShiftMs, named ? v : 0, flag);
            flag = 1;
            lastDrawn = named;
            lastValue = v;
        }
    }
    if (seconds > 0 && lastDrawn && kind != SecondKind::PositionBuilder) {
        const int next = (seconds < entries ? times[seconds] : times[seconds - 1] + 1000) + shiftMs;
        curve->AddPoint(next - kReviewAxisShiftMs, lastValue, 1);
    }
    return seconds;
}

} // namespace QEL::VY7::Analysis::View

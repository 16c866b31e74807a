#include "analysis/view/CWaveFill.h"

#include "analysis/view/CViewFilters.h"

#include "buffer/CKXBuffer.h"
#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "curve/CKXCurve.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace QEL::VY7::Analysis::View {

using Buffer::CKXBuffer;
using Curve::CKXCurve;

namespace {

using Span = Buffer::CSecondRecording::Span;

// A second stored after a hole in the time index starts a new line: nothing
// was recorded in between to draw.
int JoinFlag(const int* times, int second) {
    return second > 0 && times[second] - times[second - 1] > 1000 ? 0 : 1;
}

// The part of a second recording that holds its stored second `deviceMs`,
// and what to add to the second's time to reach the review's recording; -1
// when none does. Without parts the reader is the review's recording: part 0.
int PieceOf(const std::vector<Span>& pieces, int deviceMs, int& shift) {
    shift = 0;
    if (pieces.empty())
        return 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (deviceMs >= pieces[k].from && deviceMs < pieces[k].to) {
            shift = pieces[k].startMs - pieces[k].from;
            return static_cast<int>(k);
        }
    }
    return -1;
}

// The first point of a second: a new line after a hole or where a new part begins.
int FirstFlag(const int* times, int second, int piece, int lastPiece) {
    return lastPiece >= 0 && piece != lastPiece ? 0 : JoinFlag(times, second);
}

// Reads the window with its lead-in and runs the chain; the filtered samples
// start at the first stored second at or after the window start. Signed
// samples go through the chain offset by half the range (into `offset`).
// `heldSeconds`: how many stored seconds from the window start were read
// (the filtered samples hold no more).
FillResult ReadFiltered(CKXBuffer& reader, const WaveRequest& request, CDataHandler& handler,
                        std::vector<unsigned short>& offset, const unsigned short*& out, int& outCount,
                        int& heldSeconds) {
    out = nullptr;
    outCount = 0;
    heldSeconds = INT_MAX;
    const ChainPlan plan = PrepareChain(handler, request.sampleRate, request.highPass, request.lowPass,
                                        request.notch, request.notchFrequency);
    if (!plan.usable)
        return FillResult::LeadInTooLong;
    const auto code = static_cast<std::uint32_t>(request.channelCode);
    const int readFrom = request.startMs - plan.leadMs;
    const int readTo = request.endMs + 1000;
    int count = 0;
    // A part of a second recording may end before a gap or end the
    // recording: its last stored second is read too, and as no second
    // follows it, its last sample stands in for what the chain looks ahead to.
    bool pad = false;
    const std::uint16_t* samples = nullptr;
    if (request.pieces.empty()) {
        samples = reader.GetData(code, readFrom, readTo, count);
    } else {
        samples = reader.GetSecondsIn(code, readFrom, readTo, count);
        int entries = 0;
        const int* times = reader.GetDeviceTime(request.startMs, entries);
        heldSeconds = 0;
        while (heldSeconds < entries && times[heldSeconds] < readTo)
            ++heldSeconds;
        pad = heldSeconds == 0 || times[heldSeconds - 1] < request.endMs;
    }
    const int skip = request.sampleRate * (plan.leadMs / 1000) - plan.delay;
    if (samples == nullptr || count <= skip) {
        QEL_LOG_WARN("No samples of channel %d from %d ms: the page of the channel stays empty",
                     request.channelCode, request.startMs);
        return FillResult::NoSamples;
    }
    if (request.signedSamples || pad) {
        offset.assign(samples, samples + count);
        if (pad)
            offset.resize(offset.size() + static_cast<std::size_t>(request.sampleRate), offset.back());
        if (request.signedSamples)
            for (unsigned short& v : offset)
                v = QEL::Vtlt::Device::VtltHeldSample(v);
        samples = offset.data();
        count = static_cast<int>(offset.size());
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
    int held = 0;
    const FillResult read = ReadFiltered(reader, request, handler, offset, out, outCount, held);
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
    int seconds =
        std::min({entries, held, static_cast<int>(static_cast<long long>(outCount) * 2 / bytesPerSecond)});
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
    int lastPiece = -1;
    for (int s = 0; s < seconds; ++s) {
        int shift = 0;
        const int piece = PieceOf(request.pieces, times[s], shift);
        if (piece < 0)
            continue;
        const unsigned short* second = out + static_cast<long long>(s) * rate;
        const int base = times[s] + shift - kReviewAxisShiftMs;
        int flag = FirstFlag(times, s, piece, lastPiece);
        lastPiece = piece;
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
    if (lastPiece >= 0)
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
    int held = 0;
    const FillResult read = ReadFiltered(reader, request, handler, offset, out, outCount, held);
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
        std::min({entries, held, static_cast<int>(static_cast<long long>(outCount) * 2 / bytesPerSecond)});
    if (seconds <= 0 || rate <= 0)
        return FillResult::Drawn;
    const int step = 1000 / rate;
    const int zero = request.signedSamples ? QEL::Vtlt::Device::kVtltHeldZero : 0;
    curve->ReservePoints(seconds * rate + 1);
    int lastPiece = -1;
    int lastBase = 0;
    int lastValue = 0;
    for (int s = 0; s < seconds; ++s) {
        int shift = 0;
        const int piece = PieceOf(request.pieces, times[s], shift);
        if (piece < 0)
            continue;
        const unsigned short* second = out + static_cast<long long>(s) * rate;
        const int base = times[s] + shift - kReviewAxisShiftMs;
        const int flag = FirstFlag(times, s, piece, lastPiece);
        for (int j = 0; j < rate; ++j)
            curve->AddPoint(base + j * step, second[j] - zero, j == 0 ? flag : 1);
        lastPiece = piece;
        lastBase = base;
        lastValue = second[rate - 1] - zero;
    }
    // The last step drawn to the end of its second.
    if (lastPiece >= 0)
        curve->AddPoint(lastBase + 1000, lastValue, 1);
    return FillResult::Drawn;
}

int CWaveFill::FillSeconds(CKXBuffer& reader, int channelCode, int startMs, int endMs, CKXCurve* curve,
                           SecondKind kind, const std::vector<Span>& pieces, bool signedSamples) {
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
    int lastPiece = -1;
    int lastAt = 0; // where the last second read lies on the review's recording
    for (int i = 0; i < seconds; ++i) {
        int shift = 0;
        const int piece = PieceOf(pieces, times[i], shift);
        if (piece < 0)
            continue;
        const std::uint16_t raw = samples[static_cast<long long>(i) * perSecond];
        const int v = signedSamples ? static_cast<std::int16_t>(raw) : raw;
        const int t = times[i] + shift;
        if (FirstFlag(times, i, piece, lastPiece) == 0) {
            // The last value before the hole is drawn to the end of its second.
            if (lastDrawn && kind != SecondKind::PositionBuilder)
                curve->AddPoint(lastAt + 1000 - kReviewAxisShiftMs, lastValue, 1);
            flag = 0;
        }
        lastPiece = piece;
        lastAt = t;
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
    if (lastPiece >= 0 && lastDrawn && kind != SecondKind::PositionBuilder) {
        // Up to the next stored second of the recording, or the end of the last one.
        int shift = 0;
        const bool nextInPiece =
            pieces.empty() ? seconds < entries
                           : seconds < entries && PieceOf(pieces, times[seconds], shift) == lastPiece;
        const int next = nextInPiece ? times[seconds] + shift : lastAt + 1000;
        curve->AddPoint(next - kReviewAxisShiftMs, lastValue, 1);
    }
    return seconds;
}

} // namespace QEL::VY7::Analysis::View

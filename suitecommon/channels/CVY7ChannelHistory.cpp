#include "suitecommon/channels/CVY7ChannelHistory.h"

#include "buffer/CKXBuffer.h"
#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "platform/log/CQelLog.h"
#include "suitecommon/channels/internal/CPointAdder.h"
#include "suitecommon/channels/internal/CSampleClock.h"
#include "suitecommon/channels/internal/CViewFilterSetup.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

using QEL::VY7::Buffer::Continuum;
using QEL::VY7::Common::internal::CPointAdder;
using QEL::VY7::Common::internal::CSampleClock;
using QEL::VY7::Common::internal::CViewFilterSetup;

namespace {

constexpr int kStatusRate = 50;
// Stretch margins the display filters need around what they draw.
constexpr int kLeadMs = 2000;
constexpr int kTailMs = 1000;
constexpr int kPieceMarginSeconds = 3;

int Half(int on, int order) {
    return on ? order / 2 : 0;
}

int HalfPlusOne(int on, int order) {
    return on ? Half(on, order) + 1 : 0;
}

} // namespace

CVY7ChannelHistory::CVY7ChannelHistory() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            SetScreenWidth(screen->size().width());
}

CVY7ChannelHistory::~CVY7ChannelHistory() {
    CVY7ChannelHistory::Clear();
}

int CVY7ChannelHistory::LoadAllChannel(unsigned int deviceModel) {
    Clear();
    GetAllChannelInfo(deviceModel);
    BuildBuffers();
    return 1;
}

void CVY7ChannelHistory::BuildBuffers() {
    m_buffers.clear();
    for (const auto& [code, info] : m_channels) {
        const int rate = info->WaveSampleFrequency;
        auto buffer = std::make_unique<Buffer>();
        buffer->Allocate(rate * kPieceSeconds, 0, 1);
        buffer->ready = 1;
        auto& handler = buffer->handler;
        handler.SetConversion(0, info->WaveNumber);
        if (rate >= kStatusRate)
            CViewFilterSetup::Apply(
                handler, rate, info->LowPassFrequencyCurrent >= 0 ? &info->LowPassFrequencyCurrent : nullptr,
                info->HighPassFrequencyCurrent >= 0 ? &info->HighPassFrequencyCurrent : nullptr,
                info->NotchFilterFlagCurrent == 1, 50);
        handler.SetRate(rate);
        m_buffers[code] = std::move(buffer);
    }
}

int CVY7ChannelHistory::FilterChannelByProtocol(const std::uint32_t* codes, int count) {
    SetProtocol(codes, count);
    for (auto it = m_buffers.begin(); it != m_buffers.end();)
        it = IsInProtocol(it->first) ? std::next(it) : m_buffers.erase(it);
    return 1;
}

void CVY7ChannelHistory::OnViewFilterChange(unsigned int code, const double* lowPass, const double* highPass,
                                            int notch, int mains) {
    Buffer* buffer = GetChannelByID(code);
    const ChannelInfo* info = GetChannelInfo(code);
    if (buffer == nullptr || info == nullptr)
        return;
    CViewFilterSetup::Apply(buffer->handler, info->WaveSampleFrequency, lowPass, highPass, notch, mains);
}

CVY7ChannelHistory::Buffer* CVY7ChannelHistory::GetChannelByID(std::uint32_t code) const {
    const auto it = m_buffers.find(code);
    return it != m_buffers.end() ? it->second.get() : nullptr;
}

void CVY7ChannelHistory::SetScreenWidth(int pixels) {
    if (pixels > 0)
        m_screenWidth = pixels;
}

void CVY7ChannelHistory::Clear() {
    m_buffers.clear();
    CVY7Channel::Clear();
}

void CVY7ChannelHistory::FillData(int from, int to, CKXContainer* container, CKXCurve* curve,
                                  CKXBuffer* recording, CKXBuffer* second, unsigned int mode) {
    m_lastFill.clear();
    if (recording == nullptr || !recording->IsOpen())
        return;
    FillData(from, from, to, container, curve, recording, 1, mode);
    if (second == nullptr)
        return;
    for (const SecondSpan& span : MapSecond(*recording, *second, from, to))
        FillData(span.startMs, span.from, span.to, container, curve, second, 0, mode);
}

std::vector<CVY7ChannelHistory::SecondSpan>
CVY7ChannelHistory::MapSecond(const CKXBuffer& recording, const CKXBuffer& second, int from, int to) {
    return QEL::VY7::Buffer::CSecondRecording::Map(recording, second, from, to);
}

int CVY7ChannelHistory::PieceLimitMs(const CKXBuffer* recording) const {
    const int cacheSeconds = recording->GetReadBufTime() - kPieceMarginSeconds;
    return std::min(kPieceSeconds, cacheSeconds) * 1000;
}

void CVY7ChannelHistory::FillData(int start, int from, int to, CKXContainer* container, CKXCurve* curve,
                                  CKXBuffer* recording, int margins, unsigned int mode) {
    const int pieceMs = PieceLimitMs(recording);
    if (pieceMs <= 0) {
        QEL_LOG_ERROR("The recording's read cache of %d s is too small to draw from",
                      recording->GetReadBufTime());
        return;
    }
    recording->UpdateTimeContinuum();
    std::vector<Continuum> stretches;
    recording->GetTimeContinuums(from, to, stretches);
    for (const Continuum& stretch : stretches) {
        // A stretch ends where its last second (stretch.end) ends.
        int g = std::max(stretch.start, from);
        int f = stretch.end + 1000;
        if (margins) {
            g = std::max(stretch.start + kLeadMs, from);
            f = stretch.end - kTailMs;
        }
        f = std::min(f, to);
        int join = 0;
        while (g < f) {
            const int h = f - g > pieceMs ? g + pieceMs : f;
            if (container != nullptr)
                FillData(g - from + start, g, h, container, recording, join, mode);
            else
                FillData(g - from + start, g, h, curve, recording, join, mode);
            join = 1;
            g = h;
        }
    }
}

void CVY7ChannelHistory::FillData(int start, int from, int to, CKXContainer* container, CKXBuffer* recording,
                                  int join, unsigned int mode) {
    int count = 0;
    CKXCurve* const* curves = container->GetAllCurves(count);
    for (int i = 0; i < count; ++i)
        FillData(start, from, to, curves[i], recording, join, mode);
}

void CVY7ChannelHistory::FillData(int start, int from, int to, CKXCurve* curve, CKXBuffer* recording,
                                  int join, unsigned int mode) {
    const auto* info =
        curve != nullptr ? reinterpret_cast<const ChannelInfo*>(curve->GetUserData()) : nullptr;
    if (info == nullptr)
        return;
    const auto code = static_cast<std::uint32_t>(info->WaveNumber);
    const int rate = info->WaveSampleFrequency;
    if (!recording->HasChannel(code) || rate <= 0)
        return;
    // Samples drawn at the definition's rate must have been stored at it.
    if (recording->GetChannelDataBytesPerSecond(code) != 2 * rate) {
        QEL_LOG_ERROR("Channel %u is stored at %d bytes per second, not at %d samples per second; not drawn",
                      code, recording->GetChannelDataBytesPerSecond(code), rate);
        return;
    }
    FillPiece piece;
    piece.code = code;
    piece.join = join;
    const int zero = QEL::Vtlt::Device::IsSignedVtltChannel(code) ? QEL::Vtlt::Device::kVtltHeldZero : 0;
    // Signed samples are drawn offset by half the range, and back.
    const auto offsetSigned = [&](const unsigned short*& samples, int n) {
        if (zero == 0)
            return;
        m_offsetSamples.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            m_offsetSamples[static_cast<std::size_t>(i)] = QEL::Vtlt::Device::VtltHeldSample(samples[i]);
        samples = m_offsetSamples.data();
    };
    Buffer* buffer = GetChannelByID(code);
    const unsigned short* data = nullptr;
    int count = 0;
    std::int64_t firstIndex = 0;
    if (buffer != nullptr) {
        auto& handler = buffer->handler;
        const int n = HalfPlusOne(handler.IsNotchOn(), handler.GetNotch().GetOrder());
        const int d = HalfPlusOne(handler.IsDisplayFilterOn(), handler.GetDisplayFilter().GetOrder());
        piece.readFrom = from - kLeadMs;
        piece.readTo = to + kTailMs;
        // Every stored second before readTo, the recording's last one too (a
        // GetData range stops before its last index entry, so a part of the
        // second recording would lose its last second).
        int got = 0;
        data = recording->GetSecondsIn(code, piece.readFrom, piece.readTo, got);
        int entries = 0;
        const int* times = recording->GetDeviceTime(piece.readFrom, entries);
        int inRange = 0; // the seconds read before `to`
        while (inRange < entries && times[inRange] < to)
            ++inRange;
        piece.got = got;
        int skip = 2 * rate - n - d;
        // A slow channel cannot give its filters the samples they need before the page.
        if (skip < 0) {
            QEL_LOG_WARN("Channel %u at %d samples per second cannot run its display filters", code, rate);
            return;
        }
        // A stretch that begins inside the lead-in (the second recording, drawn
        // without margins from its first second on) has no seconds before it:
        // what was read starts that many seconds later, and what the filters
        // cannot reach is left out at the page's start.
        int late = 0;
        if (times != nullptr && entries > 0 && times[0] - piece.readFrom >= 1000) {
            skip -= (times[0] - piece.readFrom) / 1000 * rate;
            late = std::max(0, -skip);
            skip = std::max(0, skip);
        }
        // The filters look ahead this many samples past the range. Where no
        // second follows it (the end of a part of the second recording, or
        // of the recording) the last sample read stands in for them.
        const int ahead = (d > 0 ? d - 1 : 0) + (n > 0 ? n - 1 : 0);
        const int after = std::max(0, got - inRange * rate);
        count = got - after + ahead - skip;
        const int missing = std::min(std::max(0, ahead - after), count);
        if (data == nullptr || count <= 0 || got - skip <= 0)
            return;
        data += skip;
        if (missing > 0) {
            m_paddedSamples.assign(data, data + (count - missing));
            m_paddedSamples.resize(static_cast<std::size_t>(count), m_paddedSamples.back());
            data = m_paddedSamples.data();
        }
        piece.passed = count;
        offsetSigned(data, count);
        if (handler.IsNotchOn() || handler.IsDisplayFilterOn()) {
            if (count > buffer->capacity)
                buffer->Allocate(count, 0, 1);
            handler.Handle(data, buffer->samples.get(), count);
            data = buffer->samples.get();
        }
        // The recording gives each sample at the time it was taken; the
        // display filters' outputs are centred on their inputs, so the first
        // lies their half orders after the first sample handed to them.
        firstIndex = static_cast<std::int64_t>(late) - (n + d) +
                     Half(handler.IsNotchOn(), handler.GetNotch().GetOrder()) +
                     Half(handler.IsDisplayFilterOn(), handler.GetDisplayFilter().GetOrder());
    } else {
        piece.readFrom = from;
        piece.readTo = to;
        data = recording->GetData(code, from, to, piece.got);
        count = piece.got;
        piece.passed = count;
        if (data == nullptr || count <= 0)
            return;
        offsetSigned(data, count);
    }
    // The filters' look-ahead read past the range: only what lies before its end is drawn.
    const std::int64_t before = (static_cast<std::int64_t>(to - from) * rate + 999) / 1000 - firstIndex;
    count = static_cast<int>(std::clamp<std::int64_t>(before, 0, count));
    piece.drawn = std::max(count, 0);
    piece.firstMs = CSampleClock::TimeOf(start, firstIndex, rate);
    m_lastFill.push_back(piece);
    CPointAdder::Add(curve, start, firstIndex, data, count, rate, join, mode, m_screenWidth, zero);
}

/*
 * Keeps one owned buffer per channel code and applies set-wide operations by walking that map.
 * Loading clears the set, fetches the channel definitions for the model and builds the buffers
 * from them, in that order, since building iterates over the definitions. A protocol can then
 * remove buffers, while the record and display switches are kept in members as well as in the
 * handlers, so they outlast a reload. Lookups return a bare pointer into the map, valid only until
 * the set is cleared, rebuilt or filtered.
 */
#include "suitecommon/channels/CVY7ChannelRealtime.h"

#include "suitecommon/channels/internal/CViewFilterSetup.h"

using QEL::VY7::Common::internal::CViewFilterSetup;

namespace {

constexpr int kStatusRate = 50;
constexpr int kCompensationTaps = 33;
constexpr int kLiveCapacity = 65536;
constexpr int kBatchAt50Hz = 30;

} // namespace

CVY7ChannelRealtime::CVY7ChannelRealtime() = default;

CVY7ChannelRealtime::~CVY7ChannelRealtime() {
    CVY7ChannelRealtime::Clear();
}

int CVY7ChannelRealtime::LoadAllChannel(unsigned int deviceModel) {
    Clear();
    GetAllChannelInfo(deviceModel);
    BuildBuffers();
    return 1;
}

void CVY7ChannelRealtime::BuildBuffers() {
    m_buffers.clear();
    for (const auto& [code, info] : m_channels) {
        const int rate = info->WaveSampleFrequency;
        auto buffer = std::make_unique<Buffer>();
        auto& handler = buffer->handler;
        if (rate < kStatusRate) {
            // Slow channels get neither conversion nor display filters, so a batch of one delays
            // nothing.
            buffer->Allocate(1, 0, 1);
        } else if (rate == kStatusRate) {
            buffer->Allocate(kLiveCapacity, 0, kBatchAt50Hz);
        } else {
            // The history is added to the capacity, so the full live capacity remains for new
            // samples. The batch lasts 0.6 s, as 30 samples do at 50 per second: a rate of 200
            // gives 200 * 6 / 10 = 120.
            buffer->Allocate(kCompensationTaps + kLiveCapacity, kCompensationTaps, rate * 6 / 10);
            handler.DesignCompensation();
            handler.SetCompensation(1);
        }
        if (rate >= kStatusRate) {
            handler.SetConversion(1, info->WaveNumber);
            // A negative low or high pass frequency means that filter is off and is passed as
            // null; zero still counts as a setting.
            CViewFilterSetup::Apply(
                handler, rate, info->LowPassFrequencyCurrent >= 0 ? &info->LowPassFrequencyCurrent : nullptr,
                info->HighPassFrequencyCurrent >= 0 ? &info->HighPassFrequencyCurrent : nullptr,
                info->NotchFilterFlagCurrent == 1, 50);
        }
        handler.SetTime(0);
        handler.SetRate(rate);
        // A set already recording or displaying does so with its new buffers too.
        handler.EnableRecord(m_recordEnabled);
        handler.EnableDisplay(m_displayEnabled);
        m_buffers[code] = std::move(buffer);
    }
}

int CVY7ChannelRealtime::FilterChannelByProtocol(const std::uint32_t* codes, int count) {
    SetProtocol(codes, count);
    // Erasing returns the next valid iterator, so the loop must not advance again after a removal.
    for (auto it = m_buffers.begin(); it != m_buffers.end();)
        it = IsInProtocol(it->first) ? std::next(it) : m_buffers.erase(it);
    return 1;
}

void CVY7ChannelRealtime::OnViewFilterChange(unsigned int code, const double* lowPass, const double* highPass,
                                             int notch, int mains) {
    Buffer* buffer = GetChannelByID(code);
    const ChannelInfo* info = GetChannelInfo(code);
    if (buffer == nullptr || info == nullptr)
        return;
    CViewFilterSetup::Apply(buffer->handler, info->WaveSampleFrequency, lowPass, highPass, notch, mains);
}

CVY7ChannelRealtime::Buffer* CVY7ChannelRealtime::GetChannelByID(std::uint32_t code) const {
    const auto it = m_buffers.find(code);
    return it != m_buffers.end() ? it->second.get() : nullptr;
}

int CVY7ChannelRealtime::GetStoredSampleShift(std::uint32_t code) const {
    const Buffer* buffer = GetChannelByID(code);
    if (buffer == nullptr || !buffer->handler.IsCompensationOn())
        return 0;
    // A symmetric FIR delays by half its order; an order of 32 would give 16 samples.
    return buffer->handler.GetCompensation().GetOrder() / 2;
}

int CVY7ChannelRealtime::IsAllReady() const {
    for (const auto& entry : m_buffers)
        if (!entry.second->ready)
            return 0;
    return 1;
}

void CVY7ChannelRealtime::Reset() {
    for (auto& entry : m_buffers) {
        Buffer& buffer = *entry.second;
        // Pending samples must go out before the counters below are cleared, or they would be
        // lost. The position then returns to the end of the history, not to 0.
        buffer.Flush();
        buffer.ready = 0;
        buffer.sequenceKnown = 0;
        buffer.handled = buffer.history;
        buffer.count = 0;
        buffer.handler.RestartLine();
    }
}

void CVY7ChannelRealtime::SetTime(int ms) {
    for (auto& entry : m_buffers)
        entry.second->handler.SetTime(ms);
}

void CVY7ChannelRealtime::EnableRecord(int on) {
    // Any nonzero value is stored as 1, and the member lets BuildBuffers give later buffers the
    // same state.
    m_recordEnabled = on ? 1 : 0;
    for (auto& entry : m_buffers)
        entry.second->handler.EnableRecord(m_recordEnabled);
}

void CVY7ChannelRealtime::EnableDisplay(int on) {
    m_displayEnabled = on ? 1 : 0;
    for (auto& entry : m_buffers)
        entry.second->handler.EnableDisplay(m_displayEnabled);
}

void CVY7ChannelRealtime::Clear() {
    m_buffers.clear();
    CVY7Channel::Clear();
}

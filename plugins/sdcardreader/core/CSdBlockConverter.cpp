/*
 * Turns single frames into stored channel samples, a block at a time. Add copies frames into
 * m_block and runs ConvertBlock when it is full; Finish converts the rest and has to be called
 * after the last frame, or the tail is lost. ConvertBlock writes the block's times, then takes one
 * channel after another through shared scratch buffers. Filter histories, DC states and the clock
 * carry over between blocks in members, so frames have to arrive in recording order.
 */
#include "plugins/sdcardreader/core/CSdBlockConverter.h"

#include "platform/win32/PrivateProfile.h"
#include "signalprep/SignalPrep.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace QEL::VY7::Plugins::Sd {

namespace {

constexpr int kFastRate = 250;
constexpr int kSlowRate = 50;
constexpr int kCompensationKind = 8;
constexpr int kNotch50Kind = 9;
constexpr int kNotch60Kind = 10;
constexpr int kMaxTaps = 100;

int NotchKind(const FilterSettings& filters) {
    return filters.notchFrequency == 60 ? kNotch60Kind : kNotch50Kind;
}

// The taps of a fixed filter kind, as the conversion runs it.
int TapsOf(int kind) {
    // At least one tap, and at most the kMaxTaps for which the coefficient and m_joined buffers
    // are sized.
    return std::clamp(DataPrep_GetFirCoeOrder(0, kind), 1, kMaxTaps);
}

} // namespace

FilterSettings FilterSettings::Load(const std::filesystem::path& folder) {
    FilterSettings s;
    const std::filesystem::path file = folder / "Filter.ini";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return s;
    // Once the file exists a missing key reads as 0, so a file without Compens_Enable switches the
    // compensation off, although it is on when there is no file.
    s.notch = QEL::Win32::GetPrivateProfileInt("Filter_Info", "Notch_Enable", 0, file) == 1;
    s.compensation = QEL::Win32::GetPrivateProfileInt("Filter_Info", "Compens_Enable", 0, file) == 1;
    s.notchFrequency =
        QEL::Win32::GetPrivateProfileInt("Filter_Info", "Notch_Frequency", 0, file) == 60 ? 60 : 50;
    return s;
}

CSdBlockConverter::CSdBlockConverter(QEL::VY7::Buffer::CKXBuffer& recording,
                                     std::vector<ChannelEntry> channels, FilterSettings filters, LogSink log)
    : m_recording(recording), m_channels(std::move(channels)), m_log(std::move(log)) {
    int fast = 0;
    int maxRate = 1;
    for (const ChannelEntry& c : m_channels) {
        // Rates 250, 50, 250 give the slots 0, -1, 1: histories are kept for the 250 Hz channels
        // alone.
        m_slot.push_back(c.rate == kFastRate ? fast++ : -1);
        m_dc.emplace_back();
        maxRate = std::max<int>(maxRate, c.rate);
    }
    auto design = [fast](int kind) {
        Fir fir;
        fir.coefficients.assign(kMaxTaps, 0.0);
        fir.order = TapsOf(kind);
        // The order is passed by pointer, so a copy goes in and fir.order stays the clamped value
        // that sizes the history.
        int designed = fir.order;
        DataPrep_FirCoeDesign(0, 0, fir.coefficients.data(), &designed, kind);
        fir.history.assign(fast, std::vector<int>(fir.order, 0));
        fir.first.assign(fast, true);
        return fir;
    };
    if (filters.compensation)
        m_compensation = design(kCompensationKind);
    if (filters.notch)
        m_notch = design(NotchKind(filters));
    const std::size_t samples = static_cast<std::size_t>(maxRate) * kBlockFrames;
    m_block.resize(static_cast<std::size_t>(kBlockFrames) * kFrameSize);
    m_decode.resize(samples);
    m_stage.resize(samples);
    m_filtered.resize(samples);
    m_work.resize(samples);
    // FilterStep joins 2 * order samples in a channel's first block and order + count later; the
    // extra 2 * kMaxTaps has room for both.
    m_joined.resize(samples + 2 * kMaxTaps);
    m_out.resize(samples);
}

int CSdBlockConverter::StoredSampleShift(const FilterSettings& filters, int rate) {
    if (rate != kFastRate)
        return 0;
    // Each filter runs behind a history of its taps: its output lies half
    // its taps and one sample after its input.
    int shift = 0;
    // With 50 taps the shift is -(50 / 2 + 1) = -26; a notch of 40 taps behind it adds -21, -47 in
    // all.
    if (filters.compensation)
        shift -= TapsOf(kCompensationKind) / 2 + 1;
    if (filters.notch)
        shift -= TapsOf(NotchKind(filters)) / 2 + 1;
    return shift;
}

void CSdBlockConverter::Log(const std::string& message) const {
    if (m_log)
        m_log(message);
}

void CSdBlockConverter::Add(const unsigned char* frame) {
    if (frame[0] != 0xAA)
        return;
    std::memcpy(m_block.data() + static_cast<std::size_t>(m_frames) * kFrameSize, frame, kFrameSize);
    ++m_frames;
    if (m_frames == kBlockFrames)
        ConvertBlock();
}

void CSdBlockConverter::Finish() {
    if (m_frames > 0)
        ConvertBlock();
}

void CSdBlockConverter::WriteTimes() {
    char line[128];
    for (int f = 0; f < m_frames; ++f) {
        const unsigned char* frame = m_block.data() + static_cast<std::size_t>(f) * kFrameSize;
        std::int64_t clock = 0;
        std::int64_t seconds = 0;
        if (FrameClock(frame, clock)) {
            if (!m_haveStart) {
                m_haveStart = true;
                m_start = clock;
            }
            seconds = clock - m_start;
        } else {
            // Without a clock the second follows its predecessor.
            seconds = m_haveLast ? m_last + 1 : 0;
            std::snprintf(line, sizeof line, "The %d second carries no valid date, taken as the next second",
                          static_cast<int>(seconds));
            Log(line);
        }
        m_recording.WriteTime(seconds);
        // Starting from -1 makes a first second of 0 the regular successor. After second 5, a 9 is
        // logged as a gap of 9 - 5 - 1 = 3 seconds, while a repeated 5 falls into the turn-back
        // branch.
        const std::int64_t last = m_haveLast ? m_last : -1;
        if (seconds - last > 1) {
            std::snprintf(line, sizeof line, "Download data time interval at %d second total %d second ",
                          static_cast<int>(seconds), static_cast<int>(seconds - last - 1));
            Log(line);
        } else if (seconds - last < 1) {
            std::snprintf(line, sizeof line,
                          "Download data time turn back at %d second and last time is %d second",
                          static_cast<int>(seconds), static_cast<int>(last));
            Log(line);
        }
        m_last = seconds;
        m_haveLast = true;
    }
}

void CSdBlockConverter::FilterStep(Fir& fir, int slot, const int* in, int count, int* out) {
    const int o = fir.order;
    std::vector<int>& history = fir.history[slot];
    int produced = 0;
    // A channel's first block has no earlier inputs, so its own first `order` samples stand in for
    // them. The first call fills out[0] to out[order - 1], the second goes on from out + order,
    // which keeps the output as long as the input.
    if (fir.first[slot]) {
        std::copy(in, in + o, m_joined.begin());
        std::copy(in, in + o, m_joined.begin() + o);
        DataPrep_Filter_Int(m_joined.data(), 2 * o, fir.coefficients.data(), o, out, &produced);
        DataPrep_Filter_Int(in, count, fir.coefficients.data(), o, out + o, &produced);
        fir.first[slot] = false;
    } else {
        std::copy(history.begin(), history.end(), m_joined.begin());
        std::copy(in, in + count, m_joined.begin() + o);
        DataPrep_Filter_Int(m_joined.data(), o + count, fir.coefficients.data(), o, out, &produced);
    }
    // Needs count >= order. That holds even for a block of one frame: 250 samples against at most
    // 100 taps.
    std::copy(in + count - o, in + count, history.begin());
}

void CSdBlockConverter::ConvertBlock() {
    WriteTimes();
    for (std::size_t p = 0; p < m_channels.size(); ++p) {
        const ChannelEntry& c = m_channels[p];
        const int count = m_frames * c.rate;
        for (int f = 0; f < m_frames; ++f)
            DecodeSamples(m_block.data() + static_cast<std::size_t>(f) * kFrameSize, c,
                          m_decode.data() + static_cast<std::size_t>(f) * c.rate);
        const int code = static_cast<int>(c.code);
        if (c.rate == kFastRate) {
            // source moves on to the output of the last filter that ran; with both off, the
            // decoded samples go straight to the DC step.
            const int* source = m_decode.data();
            if (m_compensation) {
                FilterStep(*m_compensation, m_slot[p], source, count, m_stage.data());
                source = m_stage.data();
            }
            if (m_notch) {
                FilterStep(*m_notch, m_slot[p], source, count, m_filtered.data());
                source = m_filtered.data();
            }
            // The DC state is indexed by channel, not by filter slot, because 50 Hz channels have
            // one too.
            DataPrep_RemoveDCNew(code, source, m_work.data(), count, m_dc[p].get());
            DataPrep_IntConvertUnShort(code, m_work.data(), m_out.data(), count);
        } else if (c.rate == kSlowRate) {
            DataPrep_RemoveDCNew(code, m_decode.data(), m_work.data(), count, m_dc[p].get());
            DataPrep_IntConvertUnShort(code, m_work.data(), m_out.data(), count);
        } else {
            for (int i = 0; i < count; ++i)
                m_out[i] = static_cast<std::uint16_t>(m_decode[i]);
        }
        m_recording.WriteData(c.code, m_out.data(), count * 2);
        // m_decode is shared by the channels, so it is zeroed to keep these samples from showing
        // through in the next one.
        std::fill(m_decode.begin(), m_decode.begin() + count, 0);
    }
    m_written += m_frames;
    ++m_blocks;
    m_frames = 0;
}

} // namespace QEL::VY7::Plugins::Sd

/*
 * Stores a generated night in a CKXBuffer recording, one second at a time. Open turns the channels
 * into heads and creates the recording, WriteSecond takes the samples in that same channel order,
 * and Close reads the folder back to confirm the length. The codes, level flags and held values
 * filled by Open share one channel index. Seconds must arrive in rising order, because a dropped
 * link repeats values remembered from earlier ones. Results are 1 for success and 0 for failure.
 */
#include "tools/src/synth-night/CRecordingWriter.h"

#include "buffer/CKXBuffer.h"

#include <system_error>

namespace QEL::Tools::SynthNight {

namespace {

// What the acquisition stores in a waveform channel while the link is down.
constexpr std::uint16_t kStoredZero = 32768;

} // namespace

using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

// Defined here because the header only forward-declares CKXBuffer, and the unique_ptr member needs
// the complete type.
CRecordingWriter::CRecordingWriter() = default;

// The result of the check is lost here; a caller that needs it must call Close itself.
CRecordingWriter::~CRecordingWriter() {
    Close();
}

int CRecordingWriter::Open(const std::filesystem::path& folder, const std::vector<SynthChannel>& channels,
                           const SynthOptions& options) {
    Close();
    // With an error code the call reports failure instead of throwing, and a folder that already
    // exists is no error.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return 0;
    const QEL::VY7::Buffer::_DateTime start{static_cast<std::uint16_t>(options.startYear),
                                            static_cast<std::uint8_t>(options.startMonth),
                                            static_cast<std::uint8_t>(options.startDay),
                                            static_cast<std::uint8_t>(options.startHour),
                                            static_cast<std::uint8_t>(options.startMinute),
                                            0,
                                            0};
    std::vector<FileDataHead> heads;
    m_codes.clear();
    m_levels.clear();
    for (const SynthChannel& c : channels) {
        FileDataHead h;
        h.version = 2;
        h.timeKind = 3;
        h.createTime = start;
        h.deviceType = static_cast<std::int32_t>(options.deviceType);
        h.dataID = c.code;
        h.frequency = static_cast<std::uint16_t>(c.rateHz);
        h.bytesPerSample = 2;
        // As a live recording writes them: K is convertCoef times zoom.
        h.zoom = c.zoom;
        // With k 8 and zoom 4 this stores 2, and 2 times 4 gives back 8; zoom must not be zero.
        h.convertCoef = c.k / c.zoom;
        h.SetLabel(c.name);
        h.SetUnit(c.unit);
        h.SetDeviceId("SYNTH");
        h.digitalMax = 65535;
        h.digitalMin = 0;
        // The stored value that stands for physical zero; CSignalRenderer converts with the same
        // rule, so change both together. With base 32768 and k 0.5 the range runs from -16384 to
        // 16383, the fraction being cut off.
        const int base = c.IsLevelChannel() ? 0 : c.baseValue;
        h.physicalMax = static_cast<std::int32_t>((65535 - base) * c.k);
        h.physicalMin = static_cast<std::int32_t>(-base * c.k);
        h.highPass = c.highPassHz > 0 ? c.highPassHz : 0.0;
        h.lowPass = c.lowPassHz > 0 ? c.lowPassHz : 0.0;
        h.deviceStartTime = start;
        h.localStartTime = start;
        heads.push_back(h);
        m_codes.push_back(c.code);
        m_levels.push_back(c.IsLevelChannel());
    }
    m_held.assign(m_codes.size(), 0);
    m_losses = options.losses;
    m_folder = folder;
    m_seconds = 0;
    m_buffer = std::make_unique<CKXBuffer>(0, 60, 0);
    // After a failure the buffer is dropped, so WriteSecond answers 0 and Close has nothing to
    // check.
    if (heads.empty() ||
        !m_buffer->Open(folder, CKXBuffer::kModeCreate, heads.data(), static_cast<unsigned>(heads.size()))) {
        m_buffer.reset();
        return 0;
    }
    return 1;
}

// The range excludes its end: a loss from 100 lasting 3 covers 100, 101 and 102. Where losses
// overlap, the first in the list wins.
const SynthLoss* CRecordingWriter::LossAt(int second) const {
    for (const SynthLoss& loss : m_losses)
        if (second >= loss.firstSecond && second - loss.firstSecond < loss.seconds)
            return &loss;
    return nullptr;
}

int CRecordingWriter::WriteChannel(std::size_t channel, const std::vector<std::uint16_t>& samples) {
    // Samples are stored little-endian, whatever the host.
    m_bytes.resize(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        m_bytes[2 * i] = static_cast<unsigned char>(samples[i] & 0xFF);
        m_bytes[2 * i + 1] = static_cast<unsigned char>(samples[i] >> 8);
    }
    return m_buffer->WriteData(m_codes[channel], m_bytes.data(), static_cast<int>(m_bytes.size()));
}

int CRecordingWriter::WriteSecond(int second, const std::vector<std::vector<std::uint16_t>>& samples) {
    if (!m_buffer || samples.size() != m_codes.size())
        return 0;
    const SynthLoss* loss = LossAt(second);
    // A hole stores neither time nor samples and is left out of m_seconds, yet it counts as
    // success.
    if (loss != nullptr && loss->kind == SynthLoss::Kind::Hole)
        return 1;
    // Widened before multiplying, so a large second cannot overflow int.
    m_buffer->WriteTime(second, static_cast<std::int64_t>(second) * 1000);
    for (std::size_t c = 0; c < m_codes.size(); ++c) {
        if (loss == nullptr) {
            // Updated in intact seconds alone, so during a loss it still holds the value from
            // before the drop.
            if (m_levels[c] && !samples[c].empty())
                m_held[c] = samples[c].back();
            if (!WriteChannel(c, samples[c]))
                return 0;
            continue;
        }
        // The link stops halfway through the first lost second.
        m_filled = samples[c];
        // Of 200 samples the first 100 stay real; a single sample gives 1 / 2 = 0 and is replaced
        // at once.
        const std::size_t real = second == loss->firstSecond ? m_filled.size() / 2 : 0;
        for (std::size_t i = real; i < m_filled.size(); ++i)
            m_filled[i] = m_levels[c] ? m_held[c] : kStoredZero;
        if (!WriteChannel(c, m_filled))
            return 0;
    }
    // The stretch is marked in one call, once its last second is written: 102 for a loss from 100
    // lasting 3.
    if (loss != nullptr && second == loss->firstSecond + loss->seconds - 1 &&
        !m_buffer->MarkFilled(loss->firstSecond, loss->seconds))
        return 0;
    ++m_seconds;
    return 1;
}

int CRecordingWriter::Close() {
    if (!m_buffer)
        return 1;
    // The writing buffer must be closed before the same folder is opened to read.
    m_buffer->Close();
    m_buffer.reset();
    // The store reports no failure of its last flush: read the folder back.
    CKXBuffer check(0, 0, 0);
    if (!check.Open(m_folder, CKXBuffer::kModeRead, nullptr, 0))
        return 0;
    int seconds = 0;
    const bool complete = check.GetDeviceTime(seconds) != nullptr && seconds == m_seconds;
    check.Close();
    return complete ? 1 : 0;
}

} // namespace QEL::Tools::SynthNight

#pragma once
// Writes a generated night as a recording folder of the recording store.

#include "tools/src/synth-night/SynthChannel.h"
#include "tools/src/synth-night/SynthOptions.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace QEL::VY7::Buffer {
class CKXBuffer;
}

namespace QEL::Tools::SynthNight {

class CRecordingWriter {
public:
    CRecordingWriter();
    ~CRecordingWriter();
    CRecordingWriter(const CRecordingWriter&) = delete;
    CRecordingWriter& operator=(const CRecordingWriter&) = delete;

    // 0 when the folder holds a recording already or cannot be made.
    int Open(const std::filesystem::path& folder, const std::vector<SynthChannel>& channels,
             const SynthOptions& options);
    // One second of every channel, in channel order; a second the options
    // lose is stored as the acquisition stores it (see SynthLoss).
    int WriteSecond(int second, const std::vector<std::vector<std::uint16_t>>& samples);
    // Closes the recording and opens it again to read: 1 when it holds every
    // second written (also when nothing was open).
    int Close();

private:
    std::unique_ptr<QEL::VY7::Buffer::CKXBuffer> m_buffer;
    const SynthLoss* LossAt(int second) const;
    int WriteChannel(std::size_t channel, const std::vector<std::uint16_t>& samples);

    std::vector<std::uint32_t> m_codes;
    std::vector<bool> m_levels;
    // Each level channel's last recorded value, held through a dropped link.
    std::vector<std::uint16_t> m_held;
    std::vector<SynthLoss> m_losses;
    std::vector<std::uint16_t> m_filled;
    std::vector<unsigned char> m_bytes;
    std::filesystem::path m_folder;
    int m_seconds = 0;
};

} // namespace QEL::Tools::SynthNight

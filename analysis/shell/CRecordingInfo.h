#pragma once
// What the study choice reads of a recording folder, in one pass: whether it
// opens for reading, its channel codes, its length and the files that hold
// less than the rest of it. The recording is opened through the recording
// store (which rebuilds a missing time index in memory, never on disk) and
// closed again; a folder that does not exist is not created.

#include "analysis/shell/analysisshell_export.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis {

class ANALYSISSHELL_EXPORT CRecordingInfo {
public:
    // Read caches of the readers that only look (seconds per channel).
    static constexpr int kCaseListCacheSeconds = 3602;
    static constexpr int kCheckCacheSeconds = 3600;

    // Reads the folder; IsOpen() says whether it opened.
    static CRecordingInfo Read(const std::filesystem::path& folder, int readCacheSeconds);

    bool IsOpen() const { return m_open; }
    bool HasChannel(std::uint32_t code) const { return m_channels.count(code) != 0; }
    const std::set<std::uint32_t>& Channels() const { return m_channels; }
    // Whole seconds from the device start to the end of the recording
    // (the last time-index entry) plus one; 0 when it did not open.
    int DurationSeconds() const { return m_durationSeconds; }
    // One line per file that holds less than the recording indexes (a cut
    // channel file) or than the channels hold (a cut or missing time file).
    const std::vector<std::string>& ShortFiles() const { return m_shortFiles; }

private:
    bool m_open = false;
    std::vector<std::string> m_shortFiles;
    std::set<std::uint32_t> m_channels;
    int m_durationSeconds = 0;
};

} // namespace QEL::VY7::Analysis

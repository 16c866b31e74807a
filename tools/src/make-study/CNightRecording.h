#pragma once
// One synthetic night of synth-night written as a recording folder with its
// ground truth (hypnogram.csv, events.csv) beside the channel files.

#include "tools/src/synth-night/SynthOptions.h"

#include <filesystem>
#include <string>

namespace QEL::Tools::MakeStudy {

class CNightRecording {
public:
    // 1 when the night is written; `seconds` is its length. `error` says why not.
    static int Write(const SynthNight::SynthOptions& options, const std::filesystem::path& folder,
                     int& seconds, std::string& error);
    // Removes the recording's time index, as a recording that lost it.
    static int RemoveTimeFile(const std::filesystem::path& folder, std::string& error);
};

} // namespace QEL::Tools::MakeStudy

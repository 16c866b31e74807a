#pragma once
// Checks and repairs of a recording folder done before it is opened: cutting
// the files to a common number of whole seconds and rebuilding a missing time
// file or channel list from the channel files.

#include <filesystem>

namespace QEL::VY7::Buffer::internal {

class CFolderRepair {
public:
    // Smallest number of whole seconds over the "Signal*" files with the magic
    // number (0 when none); with truncate set, cuts them all to it.
    static int Align(const std::filesystem::path& folder, bool truncate);
    // Writes "Signal.time" with one record per whole second of the shortest channel.
    static int TryRecoveryTimeFile(const std::filesystem::path& folder);
    // Writes "SignalCfg.kxft" from the heads of the channel files.
    static int TryRecoveryProfile(const std::filesystem::path& folder);
};

} // namespace QEL::VY7::Buffer::internal

#pragma once
// Checks and repairs of a recording folder done before it is opened: the
// common number of whole seconds of its files, and rebuilding a missing or
// damaged time file or a missing channel list from the channel files. Repairs
// never follow links and never shorten channel data.

#include "buffer/FileDataHead.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace QEL::VY7::Buffer::internal {

class CChannelList;

class CFolderRepair {
public:
    // Smallest number of whole seconds over the "Signal*" files with the magic
    // number (0 when none); with truncate set, cuts them all to it.
    static int Align(const std::filesystem::path& folder, bool truncate);
    // Writes a new "Signal.time" with one record per whole second of the shortest channel.
    static int TryRecoveryTimeFile(const std::filesystem::path& folder);
    // What TryRecoveryTimeFile would write, without writing: the time head and
    // the number of records. 0 when no channel file holds a readable head.
    static int RebuiltTimeFile(const std::filesystem::path& folder, FileDataHead& head,
                               std::int64_t& records);
    // Whole seconds of the shortest channel file with a readable head (what a
    // rebuilt time file indexes); -1 when no file has one.
    static std::int64_t ShortestChannelSeconds(const std::filesystem::path& folder);
    // Writes a new "SignalCfg.kxft" from the heads of the channel files.
    static int TryRecoveryProfile(const std::filesystem::path& folder);
    // The list TryRecoveryProfile would write, built in memory; its channel count.
    static int RebuiltProfile(const std::filesystem::path& folder, CChannelList& list);

    // Before an append opens anything for writing: every listed channel file and
    // the time file are plain files (no links) holding at least their head.
    // 0 with the reason in `problem` otherwise.
    static int CheckAppendable(const std::filesystem::path& folder, std::string& problem,
                               bool& timeFileAtFault);
    // Whole seconds of the longest channel: by the channel list's rates when it
    // loads, else by the heads of the channel files.
    static std::int64_t LongestChannelSeconds(const std::filesystem::path& folder);
    // Makes "Signal.time" usable: rebuilds a missing one; moves one that is no
    // time file (shorter than its head, no recording mark) aside as
    // "Damaged-Signal.time" and rebuilds it; cuts one holding more records than
    // the longest channel has seconds to that many. 0 with the reason in
    // `problem` when that cannot be done (a link is never touched).
    static int RepairTimeFile(const std::filesystem::path& folder, std::string& problem);
};

} // namespace QEL::VY7::Buffer::internal

#pragma once
// Names and scans of a recording folder. Names are matched without regard to
// case, as the folders come from a file system that ignores it. Symbolic links
// are seen as what they are, never followed.

#include "buffer/FileDataHead.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace QEL::VY7::Buffer::internal {

class CRecordingFolder {
public:
    enum class EntryKind { kMissing, kFile, kLink, kOther };

    struct FileInfo {
        std::filesystem::path path;
        std::uint64_t length = 0;
    };

    // The entry of that name in the folder (exact name first, then any case);
    // folder / name when there is none.
    static std::filesystem::path Find(const std::filesystem::path& folder, const std::string& name);
    // 1 when the name is taken by a file or a link (a link is refused when opened).
    static int Exists(const std::filesystem::path& folder, const std::string& name);
    static EntryKind KindOf(const std::filesystem::path& path);
    // Regular files (not links) longer than minLength whose names pass the filter, in
    // case-insensitive name order (the order the folder search gives).
    static std::vector<FileInfo> List(const std::filesystem::path& folder,
                                      const std::function<bool(const std::string&)>& nameFilter,
                                      std::uint64_t minLength);
    // "Signal<n>.dat": the only channel file name a channel list may give.
    static bool IsBareChannelFileName(const std::string& name);
    static bool StartsWithSignal(const std::string& name);
    // "Signal*.dat*".
    static bool IsChannelFilePattern(const std::string& name);
    // The name of a channel list, time file or channel file (file or link) the
    // folder already holds; empty when it holds none.
    static std::string FindRecordingFile(const std::filesystem::path& folder);
    // The first 512 bytes of a file as a head (read only).
    static int ReadHead(const std::filesystem::path& file, FileDataHead& head);
};

} // namespace QEL::VY7::Buffer::internal

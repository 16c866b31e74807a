#pragma once
// The folder an import writes its recording into: what it holds before the
// recording is made is remembered, so that a failed import takes away exactly
// what it made (the folder itself and any folders above it it had to make, or
// the files it added to a folder that was there), and the room its disk has.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

namespace QEL::VY7::EDF {

class CImportFolder {
public:
    // Remembers what stands at `folder` now; call before anything is written.
    explicit CImportFolder(std::filesystem::path folder);

    // Removes what was made since; true when nothing of it is left.
    bool RemoveMade() const;

    // Bytes a new file of the folder may take (the free space of the disk it
    // lies on, or of its nearest folder that exists; the recording store's
    // small-disk test seam when it is on); -1 when it cannot be read.
    std::int64_t FreeBytes() const;

private:
    std::filesystem::path m_folder;
    // The outermost folder the import makes; empty when `m_folder` was there.
    std::filesystem::path m_firstMade;
    // The names `m_folder` held before, when it was there.
    std::set<std::string> m_before;
};

} // namespace QEL::VY7::EDF

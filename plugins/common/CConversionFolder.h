#pragma once
// The folder a conversion writes its recording into, as it was before: a
// failed conversion leaves nothing behind. What it wrote goes, and the folder
// too when the conversion made it, with the folders above it that it had to
// make; whatever was there before stays. It also tells the room the folder's
// disk has, so that a conversion can be refused before it writes.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

namespace QEL::VY7::Plugins {

class CConversionFolder {
public:
    // Notes what `folder` holds now (nothing when it is missing).
    explicit CConversionFolder(std::filesystem::path folder);

    // Makes the folder and the missing folders above it without following a
    // link another user may have put on the way (one of a folder others may
    // write in); false with `why`: the folder, then what stands in the way
    // (the link named) or the system's words.
    bool Make(std::string& why) const;

    // Removes every entry that was not there when the object was made, and
    // the folder itself when it was missing then, with the folders above it
    // that were missing too; true when none of that is left.
    bool RemoveWhatWasWritten() const;

    // Bytes new files of the folder may take: the free space of the disk it
    // lies on (or its nearest folder that exists), and no more than the room
    // of the recording store's small-disk test seam while that is on; -1 when
    // it cannot be read.
    std::int64_t FreeBytes() const;

private:
    std::filesystem::path m_folder;
    bool m_existed = false;
    // The outermost folder missing when the object was made; empty when `m_folder` was there.
    std::filesystem::path m_firstMissing;
    std::set<std::filesystem::path> m_before;
};

} // namespace QEL::VY7::Plugins

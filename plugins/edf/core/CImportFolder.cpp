/*
 * Takes stock of a target folder, removes what was added to it later and tells how much room its
 * disk has. The constructor's snapshot decides how RemoveMade works: it deletes either the
 * outermost folder that was missing or the entries whose names are new. FreeBytes does not use the
 * snapshot and looks at the disk at the time of the call.
 */
#include "plugins/edf/core/CImportFolder.h"

#include "buffer/CSmallDisk.h"

#include <algorithm>
#include <cstdint>
#include <sys/statvfs.h>
#include <system_error>

namespace QEL::VY7::EDF {

namespace fs = std::filesystem;

namespace {

// The link itself is looked at, not its target, so a dangling link counts as existing. So does a
// path whose status cannot be read for another reason than absence.
bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

} // namespace

CImportFolder::CImportFolder(fs::path folder) : m_folder(std::move(folder)) {
    if (m_folder.empty())
        return;
    fs::path missing;
    // With a/b/c wanted and just a present, the walk ends with a/b as the outermost missing
    // folder.
    for (fs::path at = m_folder; !at.empty() && !Exists(at); at = at.parent_path()) {
        missing = at;
        if (at == at.parent_path())
            break;
    }
    m_firstMade = missing;
    if (!m_firstMade.empty())
        return;
    std::error_code error;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error))
        m_before.insert(it->path().filename().string());
}

bool CImportFolder::RemoveMade() const {
    std::error_code error;
    if (!m_firstMade.empty()) {
        fs::remove_all(m_firstMade, error);
        return !Exists(m_firstMade);
    }
    bool removed = true;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        // Top-level names are compared, so an entry that was there before is kept whatever changed
        // inside it.
        if (m_before.count(it->path().filename().string()) != 0)
            continue;
        std::error_code gone;
        fs::remove_all(it->path(), gone);
        removed = removed && !gone;
    }
    return removed && !error;
}

std::int64_t CImportFolder::FreeBytes() const {
    fs::path at = m_folder;
    while (!at.empty() && !Exists(at) && at != at.parent_path())
        at = at.parent_path();
    // A relative folder none of whose parts exist lies in the working folder.
    if (at.empty())
        at = ".";
    struct statvfs disk {};
    if (::statvfs(at.c_str(), &disk) != 0)
        return -1;
    // Bounded while still unsigned, so a huge disk cannot turn negative in the cast.
    auto free = static_cast<std::int64_t>(std::min<unsigned long long>(
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize, INT64_MAX));
    if (const std::int64_t room = Buffer::CSmallDisk::Room(); room >= 0)
        free = std::min(free, room);
    return free;
}

} // namespace QEL::VY7::EDF

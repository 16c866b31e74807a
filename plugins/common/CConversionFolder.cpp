/*
 * Remembers the state of a folder at construction and later removes the difference. The object
 * must therefore be made before Make or any writing: a folder created earlier would count as
 * already there and be kept. Neither Make nor the removal changes the remembered state.
 */
#include "plugins/common/CConversionFolder.h"

#include "buffer/CSmallDisk.h"
#include "foundation/utility/CPathHelper.h"
#include "platform/win32/CNoFollowFolder.h"

#include <algorithm>
#include <system_error>

namespace QEL::VY7::Plugins {

namespace fs = std::filesystem;

namespace {

// Gathers bare names, not full paths, so two listings can be compared. A folder that cannot be
// opened gives an empty set.
std::set<fs::path> EntriesOf(const fs::path& folder) {
    std::set<fs::path> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename());
    return names;
}

// Looks at the entry itself without following a link, so a dangling link still counts as there. So
// does an entry whose status cannot be read.
bool IsThere(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

} // namespace

CConversionFolder::CConversionFolder(fs::path folder) : m_folder(std::move(folder)) {
    std::error_code ec;
    m_existed = fs::exists(m_folder, ec);
    m_before = EntriesOf(m_folder);
    // A recording made deep makes every folder above it that is missing.
    if (!m_existed && !m_folder.empty())
        m_firstMissing = QEL::Util::CPathHelper::OutermostMissing(m_folder);
}

bool CConversionFolder::Make(std::string& why) const {
    Win32::CNoFollowFolder folder;
    std::string reason;
    if (folder.Open(m_folder, Win32::CNoFollowFolder::Missing::Create, reason))
        return true;
    why = m_folder.string() + " cannot be made: " + reason;
    return false;
}

bool CConversionFolder::RemoveWhatWasWritten() const {
    std::error_code ec;
    if (!m_existed) {
        // Starts at the outermost folder that was missing: if only /a existed and the target was
        // /a/b/c, /a/b goes with all it holds.
        const fs::path made = m_firstMissing.empty() ? m_folder : m_firstMissing;
        fs::remove_all(made, ec);
        return !IsThere(made);
    }
    bool removed = true;
    // The listing is complete before the first removal, so deleting does not disturb the loop. One
    // failure makes the result false, but the remaining entries are still tried.
    for (const fs::path& name : EntriesOf(m_folder)) {
        if (m_before.count(name) != 0)
            continue;
        fs::remove_all(m_folder / name, ec);
        removed = removed && !IsThere(m_folder / name);
    }
    return removed;
}

std::int64_t CConversionFolder::FreeBytes() const {
    std::uint64_t bytes = 0;
    if (!QEL::Util::CPathHelper::GetDiskFreeSpaceW(m_folder, &bytes, nullptr, nullptr))
        return -1;
    // Capped before the cast, so that a huge value cannot turn negative and look like the -1 of a
    // failure. A negative Room sets no limit.
    auto free = static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, INT64_MAX));
    if (const std::int64_t room = Buffer::CSmallDisk::Room(); room >= 0)
        free = std::min(free, room);
    return free;
}

} // namespace QEL::VY7::Plugins

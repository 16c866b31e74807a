#include "plugins/common/CConversionFolder.h"

#include "buffer/CSmallDisk.h"

#include <algorithm>
#include <sys/statvfs.h>
#include <system_error>

namespace QEL::VY7::Plugins {

namespace fs = std::filesystem;

namespace {

std::set<fs::path> EntriesOf(const fs::path& folder) {
    std::set<fs::path> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename());
    return names;
}

bool IsThere(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

} // namespace

CConversionFolder::CConversionFolder(fs::path folder) : m_folder(std::move(folder)) {
    std::error_code ec;
    m_existed = fs::exists(m_folder, ec);
    m_before = EntriesOf(m_folder);
    if (m_existed || m_folder.empty())
        return;
    // A recording made deep makes every folder above it that is missing.
    for (fs::path at = m_folder; !at.empty() && !IsThere(at); at = at.parent_path()) {
        m_firstMissing = at;
        if (at == at.parent_path())
            break;
    }
}

bool CConversionFolder::RemoveWhatWasWritten() const {
    std::error_code ec;
    if (!m_existed) {
        const fs::path made = m_firstMissing.empty() ? m_folder : m_firstMissing;
        fs::remove_all(made, ec);
        return !IsThere(made);
    }
    bool removed = true;
    for (const fs::path& name : EntriesOf(m_folder)) {
        if (m_before.count(name) != 0)
            continue;
        fs::remove_all(m_folder / name, ec);
        removed = removed && !IsThere(m_folder / name);
    }
    return removed;
}

std::int64_t CConversionFolder::FreeBytes() const {
    fs::path at = m_folder;
    while (!at.empty() && !IsThere(at) && at != at.parent_path())
        at = at.parent_path();
    // A relative folder none of whose parts exist lies in the working folder.
    if (at.empty())
        at = ".";
    struct statvfs disk {};
    if (::statvfs(at.c_str(), &disk) != 0)
        return -1;
    const unsigned long long bytes = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
    auto free = static_cast<std::int64_t>(std::min<unsigned long long>(bytes, INT64_MAX));
    if (const std::int64_t room = Buffer::CSmallDisk::Room(); room >= 0)
        free = std::min(free, room);
    return free;
}

} // namespace QEL::VY7::Plugins

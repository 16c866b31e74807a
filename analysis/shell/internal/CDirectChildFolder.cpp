#include "analysis/shell/internal/CDirectChildFolder.h"

#include "foundation/utility/CPathHelper.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace QEL::VY7::Analysis::internal {

namespace fs = std::filesystem;

bool CDirectChildFolder::IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool CDirectChildFolder::IsDirectChild(const fs::path& parent, const std::string& name) {
    std::error_code error;
    if (!IsPlainName(name) || !parent.is_absolute() || !fs::is_directory(parent, error))
        return false;
    const fs::path realParent = fs::canonical(parent, error);
    if (error)
        return false;
    const fs::path child = parent / name;
    const fs::file_status status = fs::symlink_status(child, error);
    if (status.type() == fs::file_type::not_found)
        return true;
    if (error || fs::is_symlink(status))
        return false;
    const fs::path realChild = fs::canonical(child, error);
    return !error && realChild.parent_path() == realParent && realChild.filename() == name;
}

int CDirectChildFolder::Remove(const fs::path& parent, const std::string& name, std::string& reason) {
    if (!IsDirectChild(parent, name)) {
        reason = "the folder is not a direct child of its parent folder";
        return 0;
    }
    std::error_code error;
    const fs::path child = parent / name;
    if (fs::symlink_status(child, error).type() == fs::file_type::not_found)
        return 1;
    if (!fs::is_directory(child, error)) {
        reason = "the path is no folder";
        return 0;
    }
    if (!QEL::Util::CPathHelper::ClearPath(child, 1)) {
        std::vector<std::string> stayed;
        for (fs::directory_iterator it(child, error), end; !error && it != end; it.increment(error))
            stayed.push_back(it->path().filename().string());
        reason = "the folder cannot be removed completely" +
                 (stayed.empty() ? std::string() : "; what stayed in it: " + Listed(stayed));
        return 0;
    }
    return 1;
}

namespace {

constexpr std::size_t kListedItems = 5;

// What of `folder` cannot be removed, its sub-folders first; `relative`: its
// path below the folder being removed, empty for that folder itself.
void CollectUnremovable(const fs::path& folder, const std::string& relative,
                        std::vector<std::string>& items) {
    const std::string shown = relative.empty() ? "the folder" : relative;
    std::error_code error;
    bool holdsEntries = false;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        holdsEntries = true;
        const std::string entry = it->path().filename().string();
        const std::string entryPath = relative.empty() ? entry : relative + "/" + entry;
        if (entry.front() == '.') {
            items.push_back(entryPath + " (a name beginning with a dot is kept)");
            continue;
        }
        std::error_code kind;
        if (it->symlink_status(kind).type() == fs::file_type::directory)
            CollectUnremovable(it->path(), entryPath, items);
    }
    if (error) {
        items.push_back(shown + " cannot be listed (" + error.message() + ")");
        return;
    }
    // Removing an entry takes the right to write and search its folder.
    if (holdsEntries && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        items.push_back("what lies in " + shown + " cannot be removed (" + std::strerror(errno) + ")");
}

} // namespace

std::vector<std::string> CDirectChildFolder::WhatCannotBeRemoved(const fs::path& parent,
                                                                 const std::string& name) {
    std::vector<std::string> items;
    std::error_code error;
    const fs::path child = parent / name;
    if (!fs::is_directory(fs::symlink_status(child, error)))
        return items;
    CollectUnremovable(child, {}, items);
    if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        items.push_back("the folder cannot be removed from its parent folder (" +
                        std::string(std::strerror(errno)) + ")");
    return items;
}

std::string CDirectChildFolder::Listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < kListedItems; ++i)
        text += (i == 0 ? "" : "; ") + items[i];
    if (items.size() > kListedItems)
        text += "; and " + std::to_string(items.size() - kListedItems) + " more";
    return text;
}

} // namespace QEL::VY7::Analysis::internal

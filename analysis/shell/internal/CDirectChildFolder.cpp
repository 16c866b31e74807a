#include "analysis/shell/internal/CDirectChildFolder.h"

#include "foundation/utility/CPathHelper.h"

#include <system_error>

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
        reason = "the folder cannot be removed completely";
        return 0;
    }
    return 1;
}

} // namespace QEL::VY7::Analysis::internal

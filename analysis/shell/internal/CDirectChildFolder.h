#pragma once
// The one guard before the study choice builds, makes or removes a folder
// inside another (an analysis inside its record folder, a record folder
// inside its data root): the folder must be a direct child of the parent
// after every link and "." or ".." is resolved.

#include <filesystem>
#include <string>

namespace QEL::VY7::Analysis::internal {

class CDirectChildFolder {
public:
    // True when `name` is one plain component (no separator, not "." or "..").
    static bool IsPlainName(const std::string& name);
    // True when parent/name, resolved, lies directly in the resolved parent
    // under that name; the child need not exist, the parent must be an
    // existing absolute folder. A child that is itself a link is refused.
    static bool IsDirectChild(const std::filesystem::path& parent, const std::string& name);
    // Removes parent/name with everything in it after the check above. 1 when
    // removed or not there; 0 when refused or a removal failed (`reason` says which).
    static int Remove(const std::filesystem::path& parent, const std::string& name, std::string& reason);
};

} // namespace QEL::VY7::Analysis::internal

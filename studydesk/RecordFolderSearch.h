#pragma once
// Finding record folders below a folder the user chose: a record folder is
// named by its patient's GUID in braces (upper-case hexadecimal) and holds
// "PersonalDB". A GUID-named folder is never searched further, whether it
// holds the database or not; other folders are searched in the order the
// file system lists them. Symbolic links are not followed.

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::StudyDesk {

// True for "{" 8-4-4-4-12 upper-case hexadecimal digits "}".
bool IsBracedGuid(const std::string& name);

// Every record folder at or below `folder` (the folder itself counts when its
// own name is a braced GUID), full paths in listing order. Unreadable
// folders are skipped.
std::vector<std::filesystem::path> FindRecordFolders(const std::filesystem::path& folder);

} // namespace QEL::VY7::StudyDesk

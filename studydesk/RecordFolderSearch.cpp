/*
 * Walks a folder tree depth first and collects the record folders. FindRecordFolders tidies the
 * start path and hands it to Search, which judges a folder by its own name through IsBracedGuid,
 * then either checks it for the database or goes down into its subfolders. The calls share one
 * result vector, so the order found is the order returned.
 */
#include "studydesk/RecordFolderSearch.h"

#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace QEL::VY7::StudyDesk {

// Compares the name with a pattern of 38 characters in which "x" stands for a digit and the rest
// must match exactly. The length is checked first, so one index is valid in both strings.
bool IsBracedGuid(const std::string& name) {
    static constexpr const char* kShape = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    const std::string shape = kShape;
    if (name.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (shape[i] == 'x') {
            // Written as ranges because isxdigit would also accept "a" to "f", and lower-case
            // names are not record folders.
            const bool digit = c >= '0' && c <= '9';
            const bool upper = c >= 'A' && c <= 'F';
            if (!digit && !upper) {
                return false;
            }
        } else if (c != shape[i]) {
            return false;
        }
    }
    return true;
}

namespace {

void Search(const fs::path& folder, std::vector<fs::path>& out) {
    const std::string leaf = folder.filename().string();
    if (IsBracedGuid(leaf)) {
        std::error_code error;
        if (fs::is_regular_file(folder / "PersonalDB", error)) {
            out.push_back(folder);
        }
        return;
    }
    std::error_code error;
    // A folder that cannot be opened, or does not exist, sets the error and adds nothing; the
    // search goes on with its siblings.
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error) {
        return;
    }
    for (const fs::directory_entry& entry : it) {
        std::error_code statusError;
        // The link test comes first because is_directory follows links: a link to a folder further
        // up would otherwise send the search round in circles. An entry whose status cannot be
        // read is passed over as well.
        if (entry.is_symlink(statusError) || !entry.is_directory(statusError)) {
            continue;
        }
        Search(entry.path(), out);
    }
}

} // namespace

std::vector<fs::path> FindRecordFolders(const fs::path& folder) {
    std::vector<fs::path> out;
    // "C:/x/" names the same folder as "C:/x"; its leaf is the last name.
    fs::path start = folder;
    // Without this the leaf of a path with a trailing slash would be empty, and a chosen record
    // folder would not be recognised by its name.
    if (!start.empty() && !start.has_filename()) {
        start = start.parent_path();
    }
    Search(start, out);
    return out;
}

} // namespace QEL::VY7::StudyDesk

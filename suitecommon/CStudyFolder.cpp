/*
 * Decides which folder on disk a study's row may lead to. Locate makes the decision, with the
 * candidate roots for a copied data folder supplied by DataRootsInDataFolder; LocateByGuid only
 * reads the stored root from the database and passes it on. Paths are compared in resolved form,
 * so links cannot make an outside folder look inside, but the returned path keeps its unresolved
 * form. File checks take an error code, so an unreadable path counts as no match.
 */
#include "suitecommon/CStudyFolder.h"

#include "studystore/CPatientDao.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace QEL::VY7::Common {

namespace fs = std::filesystem;

namespace {

// The path with links, "." and ".." resolved as far as it exists.
fs::path Resolved(const fs::path& path) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

// `folder` resolved already (Resolved).
bool IsInside(const fs::path& path, const fs::path& folder) {
    // Compares whole components: against /data, the path /data/rec gives "rec" and is inside,
    // while /database gives "../database" and is not. The folder itself gives "." and does not
    // count as inside.
    const fs::path relative = Resolved(path).lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

bool IsRealFolder(const fs::path& path) {
    std::error_code error;
    // symlink_status does not follow a link in the last component, so a link to a folder is not
    // accepted.
    return fs::is_directory(fs::symlink_status(path, error));
}

// The data folder of the suite that `path` lies in: the nearest folder at or
// above it that holds a system database; empty when none does.
fs::path DataFolderOf(const fs::path& path) {
    for (fs::path folder = path; !folder.empty(); folder = folder.parent_path()) {
        std::error_code error;
        if (fs::is_regular_file(folder / CStudyFolder::kSysDBName, error))
            return folder;
        // The parent of "/" is "/" again, so without this test the loop would not end.
        if (folder == folder.parent_path())
            break;
    }
    return {};
}

} // namespace

bool CStudyFolder::IsValidGuid(std::string_view guid) {
    constexpr std::size_t kLength = 38;
    // The length is tested first, so front() and back() are not called on an empty view. Without
    // separators or dots among the allowed characters, a GUID adds exactly one component to a
    // path.
    return guid.size() == kLength && guid.front() == '{' && guid.back() == '}' &&
           std::all_of(guid.begin() + 1, guid.end() - 1,
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == '-'; });
}

CStudyFolder::Place CStudyFolder::Locate(const fs::path& sysDBPath, const std::string& filePath,
                                         const std::string& guid) {
    Place place;
    if (!IsValidGuid(guid)) {
        place.refusal = "the study's GUID is malformed";
        return place;
    }
    const fs::path dataFolder = sysDBPath.parent_path().lexically_normal();
    const fs::path stored = fs::path(filePath).lexically_normal();
    // An empty stored path counts as relative too and is refused here.
    if (stored.is_relative()) {
        place.refusal = "the data root of the study " + guid + " is no absolute path";
        return place;
    }
    const fs::path resolvedData = Resolved(dataFolder);
    if (IsInside(stored, resolvedData) || Resolved(stored) == resolvedData) {
        place.recordFolder = stored / guid;
        return place;
    }
    // A copy of a data folder: the study's own folder under the stored path's tail.
    for (const fs::path& root : DataRootsInDataFolder(sysDBPath, filePath)) {
        const fs::path candidate = root / guid;
        // The first hit wins, so the order of the roots matters. Both tests are needed: the folder
        // must exist, and a link on the way to it must not lead out of the data folder.
        if (IsInside(candidate, resolvedData) && IsRealFolder(candidate)) {
            place.recordFolder = candidate.lexically_normal();
            return place;
        }
    }
    const fs::path other = DataFolderOf(stored);
    // The two can be equal when a link inside this data folder leads to a disk outside it; such a
    // study is not refused but taken as stored below.
    if (!other.empty() && Resolved(other) != resolvedData) {
        place.refusal = "the study " + guid + " lies in " + (stored / guid).string() +
                        ", inside another data folder (" + other.string() + "); this program works on " +
                        dataFolder.string() + " and has no folder of that study";
        return place;
    }
    place.recordFolder = stored / guid;
    return place;
}

std::vector<fs::path> CStudyFolder::DataRootsInDataFolder(const fs::path& sysDBPath,
                                                          const std::string& filePath) {
    const fs::path dataFolder = sysDBPath.parent_path().lexically_normal();
    const fs::path stored = fs::path(filePath).lexically_normal();
    if (stored.is_relative())
        return {};
    const fs::path resolvedData = Resolved(dataFolder);
    if (IsInside(stored, resolvedData) || Resolved(stored) == resolvedData)
        return {stored};
    std::vector<fs::path> parts;
    for (const fs::path& part : stored.relative_path())
        parts.push_back(part);
    const std::size_t tails = std::min<std::size_t>(parts.size(), kMaxTail);
    std::vector<fs::path> roots;
    // Shortest tail first, the data folder itself last. For /old/QS/RecordData and the data folder
    // /new: /new/RecordData, /new/QS/RecordData, /new/old/QS/RecordData, then /new, as the last
    // round leaves the tail empty.
    for (std::size_t k = 1; k <= tails + 1; ++k) {
        fs::path tail;
        if (k <= tails) {
            for (std::size_t i = parts.size() - k; i < parts.size(); ++i)
                tail /= parts[i];
        }
        roots.push_back((dataFolder / tail).lexically_normal());
    }
    return roots;
}

bool CStudyFolder::IsInDataFolder(const fs::path& sysDBPath, const fs::path& path) {
    return IsInside(path, Resolved(sysDBPath.parent_path().lexically_normal()));
}

CStudyFolder::Place CStudyFolder::LocateByGuid(const fs::path& sysDBPath, const std::string& guid) {
    // Checked before the query, so a malformed GUID does not reach the database.
    if (!IsValidGuid(guid)) {
        Place place;
        place.refusal = "the study's GUID is malformed";
        return place;
    }
    std::string filePath;
    DAL::CPatientDao patients(sysDBPath);
    if (!patients.GetFileFolderByGuid(filePath, guid)) {
        Place place;
        place.refusal = "the data root of the study " + guid + " cannot be read from the system database";
        return place;
    }
    return Locate(sysDBPath, filePath, guid);
}

} // namespace QEL::VY7::Common

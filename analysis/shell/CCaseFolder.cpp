/*
 * Turns a patient row into the paths of its case and clears abandoned partial files out of a
 * case's folder. RecordFolder and RecordingFolder build on Locate, so a refused case gives an
 * empty path, which RecordingFolderIn hands on and SweepPartialFiles answers with an empty result.
 * The sweep goes down by open descriptors rather than by paths and gathers what it finds at all
 * levels in one shared result.
 */
#include "analysis/shell/CCaseFolder.h"

#include "analysis/shell/AnalysisContext.h"

#include "platform/win32/CNoFollowFolder.h"
#include "platform/win32/CPartialFile.h"
#include "suitecommon/CAppPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;

namespace {

using Win32::CPartialFile;

// The partial files of one open folder, then its folders on the same file system.
void Sweep(int folder, const std::string& relative, int depth, CCaseFolder::PartialFiles& found) {
    struct stat own {};
    // The folder is opened anew because closedir closes the descriptor it lists, while the
    // caller's is still needed below; a descriptor opened with O_PATH, as the subfolders' are,
    // cannot be listed at all.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0 || ::fstat(listed, &own) != 0) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return;
    }
    // Names are gathered first and handled after closedir, so that no removal disturbs the running
    // listing.
    std::vector<std::string> partials;
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Some file systems report DT_UNKNOWN; the openat with O_DIRECTORY below then settles
        // whether it is a folder. With depth 1 the folders directly in the record folder are
        // swept, with depth 0, and theirs are not.
        if (CPartialFile::IsPartialName(name))
            partials.push_back(name);
        else if (depth > 0 && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN))
            folders.push_back(name);
    }
    ::closedir(entries);
    for (const std::string& name : partials) {
        if (CPartialFile::RemoveIfAbandoned(folder, name))
            ++found.removed;
        else if (CPartialFile::StateOf(folder, name) == CPartialFile::State::BeingWritten)
            found.beingWritten.push_back(relative + name);
    }
    for (const std::string& name : folders) {
        const int below = ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below < 0)
            continue;
        struct stat status {};
        if (::fstat(below, &status) == 0 && status.st_dev == own.st_dev)
            Sweep(below, relative + name + "/", depth - 1, found);
        ::close(below);
    }
}

} // namespace

bool CCaseFolder::IsValidGuid(std::string_view guid) {
    return Common::CStudyFolder::IsValidGuid(guid);
}

Common::CStudyFolder::Place CCaseFolder::Locate(const Common::CAppPath& paths,
                                                const Entity::Patient& patient) {
    return Common::CStudyFolder::Locate(paths.GetSysDBPath(), patient.FilePath, patient.GUID);
}

fs::path CCaseFolder::RecordFolder(const Common::CAppPath& paths, const Entity::Patient& patient) {
    return Locate(paths, patient).recordFolder;
}

fs::path CCaseFolder::RecordingFolder(const Common::CAppPath& paths, const Entity::Patient& patient) {
    return RecordingFolderIn(RecordFolder(paths, patient), patient.DataSource);
}

fs::path CCaseFolder::RecordingFolderIn(const fs::path& recordFolder, int dataSource) {
    return recordFolder.empty() ? recordFolder : AnalysisContext::RawDataFolderOf(recordFolder, dataSource);
}

CCaseFolder::PartialFiles CCaseFolder::SweepPartialFiles(const fs::path& recordFolder, int depth) {
    PartialFiles found;
    if (recordFolder.empty())
        return found;
    Win32::CNoFollowFolder folder;
    std::string why;
    if (folder.Open(recordFolder, Win32::CNoFollowFolder::Missing::Refuse, why))
        Sweep(folder.Descriptor(), {}, depth, found);
    return found;
}

} // namespace QEL::VY7::Analysis

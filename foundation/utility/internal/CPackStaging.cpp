#include "foundation/utility/internal/CPackStaging.h"

#include "foundation/utility/CNoFollowFile.h"
#include "platform/win32/CNoFollowFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace QEL::Util {

namespace {

std::string Prefix(const std::string& archiveName) {
    return "." + archiveName + ".pack-";
}

} // namespace

void CPackStaging::RemoveAbandoned(Win32::CNoFollowFolder& folder, const std::string& archiveName) {
    const std::string prefix = Prefix(archiveName);
    std::error_code ec;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(CNoFollowFile::DescriptorPath(folder.Descriptor()), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0)
            continue;
        const Win32::CDescriptor staging(
            ::openat(folder.Descriptor(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        std::string why;
        if (staging.Get() >= 0 && ::flock(staging.Get(), LOCK_EX | LOCK_NB) == 0)
            folder.Remove(name, Win32::CNoFollowFolder::Names::All, why);
    }
}

bool CPackStaging::Make(Win32::CNoFollowFolder& folder, const std::string& archiveName, std::string& why) {
    // mkdtemp through the open folder: made 0700 under a fresh name, never through a link.
    std::string pattern =
        (CNoFollowFile::DescriptorPath(folder.Descriptor()) / (Prefix(archiveName) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        why = std::string("no folder can be made beside it: ") + std::strerror(errno);
        return false;
    }
    m_folder = &folder;
    m_name = fs::path(pattern).filename().string();
    // Opened without following a link, and checked to be the folder just
    // made: another user of a shared folder may rename it and put theirs in its place.
    m_root.Reset(
        ::openat(folder.Descriptor(), m_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (m_root.Get() < 0 || ::fstat(m_root.Get(), &status) != 0 || status.st_uid != ::geteuid() ||
        (status.st_mode & 077) != 0 || ::flock(m_root.Get(), LOCK_EX | LOCK_NB) != 0) {
        why = "the folder made beside it to stage the packing was replaced";
        m_root.Reset();
        return false;
    }
    if (::mkdirat(m_root.Get(), "in", 0700) != 0) {
        why = std::string("the folder made beside it to stage the packing cannot be written: ") +
              std::strerror(errno);
        return false;
    }
    m_in.Reset(::openat(m_root.Get(), "in", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (m_in.Get() < 0) {
        why = std::string("the folder made beside it to stage the packing cannot be read: ") +
              std::strerror(errno);
        return false;
    }
    return true;
}

void CPackStaging::Remove() {
    if (m_root.Get() < 0)
        return;
    m_in.Reset();
    // Emptied through the folder held open: a folder of this process's own
    // that no one else may enter, so nothing can be swapped in it; what
    // another user may have renamed into its name meanwhile stays.
    std::error_code ec;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(CNoFollowFile::DescriptorPath(m_root.Get()), ec))
        fs::remove_all(entry.path(), ec);
    m_root.Reset();
    ::unlinkat(m_folder->Descriptor(), m_name.c_str(), AT_REMOVEDIR);
}

} // namespace QEL::Util

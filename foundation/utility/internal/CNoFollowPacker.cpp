#include "foundation/utility/internal/CNoFollowPacker.h"

#include "foundation/utility/CNoFollowFile.h"
#include "platform/win32/CNoFollowFolder.h"
#include "platform/win32/CPartialFile.h"
#include "platform/win32/FileKind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace QEL::Util {

namespace {

// A folder while it is staged: this process's own to fill.
constexpr mode_t kStagedFolderMode = 0700;

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

// What an entry that is neither a plain file nor a folder is (a folder met
// where a file was opened was swapped in meanwhile: no kind is named).
std::string KindOf(mode_t mode) {
    const std::string kind = S_ISDIR(mode) ? std::string() : Win32::KindOfEntry(mode);
    return kind.empty() ? "neither a file nor a folder" : kind;
}

std::string NotPacked(const std::string& path, mode_t mode) {
    return Quoted(path) + " is " + KindOf(mode) + "; only plain files and folders are packed";
}

} // namespace

std::size_t CNoFollowPacker::MostOpenFiles() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 4096;
    const rlim_t half = limit.rlim_cur > 96 ? (limit.rlim_cur - 64) / 2 : 16;
    return static_cast<std::size_t>(std::clamp<rlim_t>(half, 16, 4096));
}

CNoFollowPacker::CNoFollowPacker(int in, std::size_t mostOpen, Run run)
    : m_in(in), m_mostOpen(mostOpen), m_run(std::move(run)), m_pid(std::to_string(::getpid())) {}

bool CNoFollowPacker::AddTop(int parent, const std::string& name) {
    struct stat status {};
    if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return Refuse(Quoted(name) + " cannot be read: " + ErrorText(errno));
    if (std::find(m_tops.begin(), m_tops.end(), name) == m_tops.end())
        m_tops.push_back(name);
    if (S_ISDIR(status.st_mode))
        return AddFolder(parent, name, m_in, name);
    if (S_ISREG(status.st_mode))
        return AddFile(parent, name, m_in, name);
    return Refuse(NotPacked(name, status.st_mode));
}

bool CNoFollowPacker::Flush() {
    if (!m_pending)
        return true;
    m_pending = false;
    // 7-Zip records the folders as the study has them (modes, times), not
    // as they were staged; the staging itself stays private, inside its own
    // 0700 folder. Staged folders get their staging mode back for the next
    // run's entries.
    for (const StagedFolder& folder : m_folders) {
        ::fchmodat(m_in, folder.path.c_str(), folder.mode, 0);
        ::utimensat(m_in, folder.path.c_str(), folder.times, AT_SYMLINK_NOFOLLOW);
    }
    const bool packed = m_run(m_tops);
    // Writable again first: a study's read-only folder would keep its files.
    for (const StagedFolder& folder : m_folders)
        ::fchmodat(m_in, folder.path.c_str(), kStagedFolderMode, 0);
    for (const StagedFile& file : m_open)
        ::unlinkat(m_in, file.path.c_str(), 0);
    m_open.clear();
    return packed;
}

bool CNoFollowPacker::Refuse(std::string why) {
    m_refusal = std::move(why);
    return false;
}

// Why the entry `name` of `parent` could not be opened: what it turned
// into meanwhile, else the system's error.
std::string CNoFollowPacker::Unreadable(int parent, const std::string& name, const std::string& path,
                                        int error) {
    struct stat status {};
    if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(status.st_mode) &&
        !S_ISREG(status.st_mode))
        return NotPacked(path, status.st_mode);
    return Quoted(path) + " cannot be read: " + ErrorText(error);
}

bool CNoFollowPacker::AddFolder(int parent, const std::string& name, int stagingParent,
                                const std::string& path) {
    Win32::CDescriptor folder(
        ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (folder.Get() < 0 || ::fstat(folder.Get(), &status) != 0)
        return Refuse(Unreadable(parent, name, path, errno));
    if (::mkdirat(stagingParent, name.c_str(), kStagedFolderMode) != 0 && errno != EEXIST)
        return Refuse(Quoted(path) + " cannot be staged: " + ErrorText(errno));
    const Win32::CDescriptor staged(
        ::openat(stagingParent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (staged.Get() < 0)
        return Refuse(Quoted(path) + " cannot be staged: " + ErrorText(errno));
    m_folders.push_back(
        {path, static_cast<mode_t>(status.st_mode & 07777), {status.st_atim, status.st_mtim}});
    m_pending = true;
    std::vector<std::string> names;
    if (!Win32::CNoFollowFolder::NamesIn(folder.Get(), names))
        return Refuse(Quoted(path) + " cannot be read: " + ErrorText(errno));
    std::sort(names.begin(), names.end());
    for (const std::string& entry : names) {
        const std::string at = path + "/" + entry;
        struct stat inner {};
        if (::fstatat(folder.Get(), entry.c_str(), &inner, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue; // gone since the listing
            return Refuse(Quoted(at) + " cannot be read: " + ErrorText(errno));
        }
        if (S_ISDIR(inner.st_mode)) {
            if (!AddFolder(folder.Get(), entry, staged.Get(), at))
                return false;
        } else if (S_ISREG(inner.st_mode)) {
            if (QEL::Win32::CPartialFile::IsPartialName(entry))
                continue;
            if (!AddFile(folder.Get(), entry, staged.Get(), at))
                return false;
        } else {
            return Refuse(NotPacked(at, inner.st_mode));
        }
    }
    return true;
}

bool CNoFollowPacker::AddFile(int parent, const std::string& name, int stagingParent,
                              const std::string& path) {
    // Opened as a path first: a device swapped in is never opened.
    const Win32::CDescriptor entry(::openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (entry.Get() < 0 || ::fstat(entry.Get(), &status) != 0) {
        if (errno == ENOENT)
            return true; // gone since the listing
        return Refuse(Unreadable(parent, name, path, errno));
    }
    if (!S_ISREG(status.st_mode))
        return Refuse(NotPacked(path, status.st_mode));
    // A second name may have been made while the kernel let anyone link a
    // file they cannot read (fs.protected_hardlinks off, then or elsewhere):
    // today's setting says nothing about it, so none is packed.
    if (status.st_nlink > 1)
        return Refuse(Quoted(path) + " is a file with " + std::to_string(status.st_nlink) +
                      " names; only plain files of one name and folders are packed");
    Win32::CDescriptor file(
        ::open(CNoFollowFile::DescriptorPath(entry.Get()).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0)
        return Refuse(Quoted(path) + " cannot be read: " + ErrorText(errno));
    const std::string link = "/proc/" + m_pid + "/fd/" + std::to_string(file.Get());
    if (::symlinkat(link.c_str(), stagingParent, name.c_str()) != 0)
        return Refuse(Quoted(path) + " cannot be staged: " + ErrorText(errno));
    m_open.push_back({std::move(file), path});
    m_pending = true;
    return m_open.size() < m_mostOpen || Flush();
}

} // namespace QEL::Util

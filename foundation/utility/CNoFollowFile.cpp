/*
 * Creates, replaces, renames and removes files relative to an opened folder descriptor, so the
 * folder is resolved once and the following steps act inside it. An object carries one write:
 * Begin opens the folder and creates a temporary file there, Write appends to it, and Commit syncs
 * it and renames it to the target name. Discard drops an unfinished write and also runs from the
 * destructor. Save and Copy wrap the whole sequence. The folder has to stay open from Begin to the
 * end, because the temporary name is relative to it.
 */
#include "foundation/utility/CNoFollowFile.h"

#include "platform/win32/CPartialFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::Util {

namespace fs = std::filesystem;
using Win32::CNoFollowFolder;

namespace {

std::string Reason(const fs::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

bool WriteAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(descriptor, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller's message.
            if (n == 0)
                errno = EIO;
            return false;
        }
        // The kernel may take fewer bytes than offered; the loop goes on with the rest.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Moves `from` to `to` in `folder` unless something is there: 0, or the errno.
int RenameNoReplace(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL is the answer of a file system without the flag, ENOSYS that of a kernel without the
    // call. Any other error, such as EEXIST, is the result itself.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the flag: a hard link fails on an existing name.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0)
        return errno;
    ::unlinkat(folder, from.c_str(), 0);
    return 0;
}

// The folder a file of `path` goes into; false with `why` and errno kept.
bool OpenFolderOf(const fs::path& path, CNoFollowFolder& folder, std::string& why) {
    // A path that ends in a slash has an empty file name.
    if (path.filename().empty()) {
        why = path.string() + ": no file name";
        errno = EISDIR;
        return false;
    }
    return folder.Open(path.parent_path(), CNoFollowFolder::Missing::Refuse, why);
}

} // namespace

// O_TRUNC is held back from the open and done by ftruncate after the checks; otherwise a file with
// a second hard link would be emptied before it is refused. The caller owns the returned
// descriptor; on failure the result is -1 with errno set.
int CNoFollowFile::OpenPlain(const fs::path& path, int flags, mode_t mode, std::string& why) {
    CNoFollowFolder folder;
    if (!OpenFolderOf(path, folder, why))
        return -1;
    // Not blocking on the open itself: a FIFO in the file's place must not hang the writer.
    const int descriptor = ::openat(folder.Descriptor(), path.filename().c_str(),
                                    (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
    if (descriptor < 0) {
        // Building the message may change errno, so it is saved here and put back before
        // returning.
        const int error = errno;
        if (error == ELOOP)
            why = path.string() + " is a symbolic link, which is not followed";
        else if (error == ENXIO)
            why = path.string() + " is not a plain file";
        else
            why = Reason(path, error);
        errno = error;
        return -1;
    }
    // The checks ask the open descriptor, not the path, so they describe the very file that will
    // be written even if the name is changed meanwhile.
    struct stat st {};
    int error = 0;
    if (::fstat(descriptor, &st) != 0) {
        error = errno;
        why = Reason(path, error);
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        why = path.string() + " is not a plain file";
    } else if (st.st_nlink != 1) {
        error = EMLINK;
        why = path.string() + " has more than one name (a hard link)";
    } else if ((flags & O_TRUNC) != 0 && ::ftruncate(descriptor, 0) != 0) {
        error = errno;
        why = Reason(path, error);
    }
    if (error != 0) {
        ::close(descriptor);
        errno = error;
        return -1;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

bool CNoFollowFile::Save(const fs::path& path, std::string_view bytes, Existing existing, std::string& why) {
    CNoFollowFile file;
    // If a step fails, the later ones are skipped and the destructor removes the temporary file,
    // leaving the target as it was.
    return file.Begin(path, why) && file.Write(bytes, why) && file.Commit(existing, why);
}

bool CNoFollowFile::Copy(const fs::path& from, const fs::path& to, Existing existing, std::string& why) {
    // The source is opened in the ordinary way, which lets it be a link, such as a path from
    // DescriptorPath.
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        why = Reason(from, errno);
        return false;
    }
    CNoFollowFile file;
    bool ok = file.Begin(to, why);
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(source, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = Reason(from, errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            ok = file.Write(std::string_view(buffer, static_cast<std::size_t>(n)), why);
        }
    }
    ::close(source);
    // A read or write error part way leaves ok false, so a partial copy never reaches the target
    // name.
    return ok && file.Commit(existing, why);
}

fs::path CNoFollowFile::DescriptorPath(int descriptor) {
    // Descriptor 7 gives /proc/self/fd/7, which is usable only in this process and while the
    // descriptor is open.
    return fs::path("/proc/self/fd") / std::to_string(descriptor);
}

bool CNoFollowFile::MakeFolder(const fs::path& folder, std::string& why) {
    CNoFollowFolder made;
    return made.Open(folder, CNoFollowFolder::Missing::Create, why);
}

bool CNoFollowFile::EmptyFolder(const fs::path& folder, std::string& why) {
    // "/a/b/" has an empty last part, so its parent path "/a/b" is taken as the folder meant. For
    // "/" the name stays empty and is refused below.
    const fs::path target = folder.has_filename() ? folder : folder.parent_path();
    CNoFollowFolder parent;
    if (target.filename().empty() || target.filename() == "." || target.filename() == "..") {
        why = folder.string() + ": no folder name";
        return false;
    }
    if (!parent.Open(target.parent_path(), CNoFollowFolder::Missing::Create, why))
        return false;
    // A link in the folder's place is refused by Empty, never followed.
    const std::string name = target.filename().string();
    // An existing name is fine here, since its contents are emptied next.
    if (::mkdirat(parent.Descriptor(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        why = Reason(target, errno);
        return false;
    }
    return parent.Empty(name, CNoFollowFolder::Names::All, why);
}

bool CNoFollowFile::Rename(const fs::path& from, const fs::path& to, std::string& why) {
    CNoFollowFolder fromFolder;
    CNoFollowFolder toFolder;
    if (!OpenFolderOf(from, fromFolder, why) || !OpenFolderOf(to, toFolder, why))
        return false;
    // An existing file at the new name is replaced. Both names must be on the same file system, or
    // the call fails with EXDEV.
    if (::renameat(fromFolder.Descriptor(), from.filename().c_str(), toFolder.Descriptor(),
                   to.filename().c_str()) != 0) {
        why = Reason(to, errno);
        return false;
    }
    return true;
}

bool CNoFollowFile::Remove(const fs::path& path, std::string& why) {
    CNoFollowFolder folder;
    if (!OpenFolderOf(path, folder, why))
        return errno == ENOENT;
    return folder.Remove(path.filename().string(), CNoFollowFolder::Names::All, why);
}

CNoFollowFile::~CNoFollowFile() {
    Discard();
}

bool CNoFollowFile::Begin(const fs::path& target, std::string& why) {
    // An unfinished earlier write is dropped first, so one object can serve several files in turn.
    Discard();
    if (!OpenFolderOf(target, m_folder, why))
        return false;
    // Created exclusively: a link planted under the fresh name fails it. The
    // mode is that of an ordinary new file, the umask applied. What an
    // earlier writer of the same file left when it died goes first.
    Win32::CPartialFile::RemoveAbandoned(m_folder.Descriptor(), target.filename().string());
    std::string name;
    const int descriptor =
        Win32::CPartialFile::Create(m_folder.Descriptor(), target.filename().string(), 0666, name);
    if (descriptor < 0) {
        const int error = errno;
        why = Reason(target.parent_path().empty() ? fs::path(".") : target.parent_path(), error);
        m_folder.Close();
        errno = error;
        return false;
    }
    // These are set only after the file exists, so Discard removes nothing that this object did
    // not create.
    m_descriptor = descriptor;
    m_temporary = name;
    m_target = target;
    return true;
}

bool CNoFollowFile::Write(std::string_view bytes, std::string& why) {
    if (m_descriptor < 0) {
        why = m_target.string() + ": not open for writing";
        return false;
    }
    // After a failure the temporary file keeps whatever part was written, so the caller must not
    // go on to Commit; the destructor or the next Begin removes it.
    if (!WriteAll(m_descriptor, bytes.data(), bytes.size())) {
        why = Reason(m_target, errno);
        return false;
    }
    return true;
}

bool CNoFollowFile::Commit(Existing existing, std::string& why) {
    if (m_descriptor < 0) {
        why = m_target.string() + ": not open for writing";
        return false;
    }
    // Renamed before it is closed: closing drops the lock that tells a sweep
    // the fresh file is still being written.
    int error = ::fsync(m_descriptor) == 0 ? 0 : errno;
    // Renaming only after a successful sync keeps the target name from pointing at content that
    // has not reached the disk.
    if (error == 0) {
        const int folder = m_folder.Descriptor();
        const std::string name = m_target.filename().string();
        if (existing == Existing::Replace)
            error = ::renameat(folder, m_temporary.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
        else
            error = RenameNoReplace(folder, m_temporary, name);
    }
    if (error == 0)
        m_temporary.clear();
    // Synced already: a close that reports an error loses nothing.
    ::close(m_descriptor);
    m_descriptor = -1;
    if (error != 0) {
        why = error == EEXIST ? m_target.string() + " exists already" : Reason(m_target, error);
        // The descriptor is already closed and marked -1, so this only removes a temporary file
        // still there and closes the folder.
        Discard();
        return false;
    }
    m_temporary.clear();
    m_folder.Close();
    return true;
}

// Can be called repeatedly or before Begin, as each part is skipped when unset. The folder closes
// last because the unlink needs its descriptor.
void CNoFollowFile::Discard() {
    // Removed while still locked, so no sweep takes it meanwhile.
    if (!m_temporary.empty())
        ::unlinkat(m_folder.Descriptor(), m_temporary.c_str(), 0);
    m_temporary.clear();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    m_folder.Close();
}

} // namespace QEL::Util

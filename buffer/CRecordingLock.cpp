#include "buffer/CRecordingLock.h"

#include "platform/win32/FileKind.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::VY7::Buffer {

namespace {

// Never through a link, never waiting on a FIFO put in the file's place.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

int LockFile(int fd, int operation) {
    int result = 0;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result;
}

bool IsPlainFile(int fd) {
    struct stat file {};
    return ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode);
}

// Whether the path names the very file the descriptor is open on.
bool NamesFile(const std::filesystem::path& path, int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// What stands at a lock's path that is no plain file, in words for the
// problem: " (a FIFO)"; empty for a plain file or none.
std::string KindOf(mode_t mode) {
    if (S_ISREG(mode))
        return {};
    const std::string kind = QEL::Win32::KindOfEntry(mode);
    if (kind.empty())
        return {};
    return " (" + kind + (S_ISLNK(mode) ? ", which is not followed)" : ")");
}

std::string KindAt(const std::filesystem::path& path) {
    struct stat named {};
    return ::lstat(path.c_str(), &named) == 0 ? KindOf(named.st_mode) : std::string();
}

// A write refused by the file's owner or mode (or a read-only mount): an
// flock needs no write access, so the file is opened for reading instead.
bool MayOnlyRead(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

} // namespace

CRecordingLock::~CRecordingLock() {
    Release();
}

bool CRecordingLock::Refuse(Refusal refusal, std::string problem) {
    m_refusal = refusal;
    m_problem = std::move(problem);
    return false;
}

int CRecordingLock::OpenLockFile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0644);
    if (fd >= 0) {
        // Readable by every user whatever the umask: every program of the machine asks it.
        ::fchmod(fd, 0644);
        return fd;
    }
    if (errno != EEXIST) {
        Refuse(Refusal::CannotCreate,
               "no lock file can be made in " + file.parent_path().string() + ": " + std::strerror(errno));
        return -1;
    }
    fd = ::open(file.c_str(), O_RDWR | kOpenFlags);
    if (fd < 0 && MayOnlyRead(errno))
        fd = ::open(file.c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return kGone;
        struct stat named {};
        if (error == ELOOP || error == EISDIR || error == ENXIO ||
            (::lstat(file.c_str(), &named) == 0 && !S_ISREG(named.st_mode))) {
            Refuse(Refusal::CannotOpen, file.string() + " is no plain file" + KindAt(file));
            return -1;
        }
        Refuse(Refusal::CannotOpen, file.string() + " cannot be opened: " + std::strerror(error));
        return -1;
    }
    if (!IsPlainFile(fd)) {
        ::close(fd);
        Refuse(Refusal::CannotOpen, file.string() + " is no plain file" + KindAt(file));
        return -1;
    }
    return fd;
}

bool CRecordingLock::Acquire(const std::filesystem::path& recordFolder) {
    m_refusal = Refusal::None;
    m_problem.clear();
    if (recordFolder.empty())
        return Refuse(Refusal::CannotCreate, "no folder is named");
    const std::filesystem::path file = recordFolder / m_fileName;
    if (m_fd >= 0 && file == m_file)
        return true;
    Release();
    // A holder unlinks the file as it releases it: a lock taken on a file
    // opened just before that guards nothing, so it is taken again on the
    // file the path names now.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = OpenLockFile(file);
        if (fd == kGone)
            continue;
        if (fd < 0)
            return false;
        if (LockFile(fd, LOCK_EX) != 0) {
            const int error = errno;
            // A shared lock is none a recording takes, yet it keeps the lock
            // from us all the same: the refusal says which kind was found.
            const bool shared = error == EWOULDBLOCK && LockFile(fd, LOCK_SH) == 0;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Refuse(Refusal::Busy,
                              file.string() + (shared ? " is held by another program under a shared lock"
                                                      : " is held by another program"));
            return Refuse(Refusal::CannotOpen, file.string() + " cannot be locked: " + std::strerror(error));
        }
        if (NamesFile(file, fd)) {
            m_file = file;
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
    return Refuse(Refusal::Busy, file.string() + " keeps being replaced by another program");
}

void CRecordingLock::Release() {
    if (m_fd < 0)
        return;
    // Removed while still held: whoever opens it afterwards finds no file, or
    // one that nobody locks any more. What took the file's place since is
    // not this lock's to remove.
    if (NamesFile(m_file, m_fd))
        ::unlink(m_file.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_file.clear();
}

CRecordingLock::Hold CRecordingLock::Keep() {
    if (m_fd < 0)
        return Hold::Lost;
    if (NamesFile(m_file, m_fd))
        return Hold::Kept;
    CRecordingLock again(m_fileName);
    if (!again.Acquire(m_file.parent_path())) {
        m_refusal = again.m_refusal;
        m_problem = again.m_problem;
        return Hold::Lost;
    }
    // The moved file stays where it was put, held no longer.
    ::close(m_fd);
    m_fd = again.m_fd;
    again.m_fd = -1;
    return Hold::TakenAgain;
}

CRecordingLock::FileState CRecordingLock::StateOf(const std::filesystem::path& recordFolder, Holder* holder,
                                                  std::string* why) {
    const std::filesystem::path file = recordFolder.empty() ? recordFolder : recordFolder / kFileName;
    const auto held = [&](Holder by, const std::string& what) {
        if (holder != nullptr)
            *holder = by;
        if (why != nullptr)
            *why = file.string() + what;
        return FileState::Held;
    };
    const auto unknown = [&](const char* what, int error) {
        return held(Holder::CannotTell, std::string(" cannot be ") + what + " (" + std::strerror(error) +
                                            "): whether the night is being recorded cannot be told");
    };
    if (holder != nullptr)
        *holder = Holder::None;
    if (why != nullptr)
        why->clear();
    if (recordFolder.empty())
        return FileState::Missing;
    struct stat named {};
    if (::lstat(file.c_str(), &named) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : unknown("read", errno);
    // Nobody can say that what is no plain file is free.
    const auto noPlainFile = [&] {
        return held(Holder::CannotTell, " is no plain file" + KindAt(file) +
                                            ": whether the night is being recorded cannot be told");
    };
    if (!S_ISREG(named.st_mode))
        return noPlainFile();
    const int fd = ::open(file.c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return FileState::Missing;
        return error == ELOOP || error == EISDIR || error == ENXIO ? noPlainFile() : unknown("read", error);
    }
    if (!IsPlainFile(fd)) {
        ::close(fd);
        return noPlainFile();
    }
    const int locked = LockFile(fd, LOCK_SH);
    const int error = errno;
    ::close(fd);
    if (locked == 0)
        return FileState::Left;
    return error == EWOULDBLOCK ? held(Holder::Program, " is held: the night is being recorded")
                                : unknown("locked", error);
}

bool CRecordingLock::IsBeingRecorded(const std::filesystem::path& recordFolder) {
    return StateOf(recordFolder) == FileState::Held;
}

CRecordingLock::Holder CRecordingLock::HolderOf(const std::filesystem::path& recordFolder, std::string* why) {
    Holder holder = Holder::None;
    StateOf(recordFolder, &holder, why);
    return holder;
}

bool CRecordingLock::WasInterrupted(const std::filesystem::path& recordFolder) {
    return StateOf(recordFolder) == FileState::Left;
}

} // namespace QEL::VY7::Buffer

#include "studystore/sqlite/SQLiteDatabase.h"

#include "studystore/sqlite/SQLiteException.h"

#include "platform/win32/CNoFollowFolder.h"
#include "platform/win32/FileKind.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>

namespace Kompex {

namespace {

std::atomic<long long> g_busyTimeoutMs{SQLiteDatabase::kDefaultBusyTimeout.count()};

int ClampedMs(std::chrono::milliseconds timeout) {
    return static_cast<int>(std::clamp<long long>(timeout.count(), 0, INT_MAX));
}

// SQLite refuses a database path with any link in it. The folder is reached
// as every writer reaches its own instead: a link on the way is followed
// only where no other user could have put it (a user's own, /home being
// one) and refused by name otherwise. SQLite then gets the folder's own path,
// free of links, and refuses one put on it meanwhile.
std::filesystem::path LinkFreePath(const std::filesystem::path& path) {
    const std::string text = path.string();
    if (!path.has_filename() || text == ":memory:" || text.rfind("file:", 0) == 0)
        return path;
    QEL::Win32::CNoFollowFolder folder;
    std::string why;
    if (!folder.Open(path.parent_path(), QEL::Win32::CNoFollowFolder::Missing::Refuse, why)) {
        if (errno == ELOOP)
            KOMPEX_EXCEPT(why, SQLITE_CANTOPEN_SYMLINK);
        // SQLite names any other failure in its own words.
        return path;
    }
    std::error_code error;
    const std::filesystem::path at =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder.Descriptor()), error);
    return !error && at.is_absolute() ? at / path.filename() : path;
}

// What keeps a file in a database's place from being taken: empty for a
// plain file with one name.
std::string NotPlain(const struct stat& st) {
    if (S_ISREG(st.st_mode))
        return st.st_nlink > 1 ? "has more than one name (a hard link)" : "";
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link, which is not followed";
    const std::string kind = QEL::Win32::KindOfEntry(st.st_mode);
    return kind.empty() ? "is not a plain file" : "is not a plain file (" + kind + ")";
}

using OpenCall = int (*)(const char*, int, int);
OpenCall g_systemOpen = nullptr;

// What SQLite itself opens besides databases: the folder it syncs after
// making a journal, and the devices it reads randomness from or fills a
// low descriptor with.
bool OwnUse(const char* path, const struct stat& st, int flags) {
    if (S_ISDIR(st.st_mode))
        return (flags & O_ACCMODE) == O_RDONLY && (flags & O_CREAT) == 0;
    return S_ISCHR(st.st_mode) &&
           (std::strcmp(path, "/dev/urandom") == 0 || std::strcmp(path, "/dev/null") == 0);
}

// Every file SQLite opens (database, journal, write-ahead log, shared
// memory, written later as well) goes through here: what is no plain file
// with one name is refused before it is opened (a FIFO would block the open,
// a device would be touched), and checked again on the open descriptor, so
// one swapped in between is refused too.
int PlainFileOpen(const char* path, int flags, int mode) {
    struct stat st {};
    if (::lstat(path, &st) == 0 && !NotPlain(st).empty() && !OwnUse(path, st, flags)) {
        errno = S_ISREG(st.st_mode) ? EMLINK : EINVAL;
        return -1;
    }
    const int descriptor = g_systemOpen(path, flags | O_NONBLOCK | O_NOCTTY, mode);
    if (descriptor < 0)
        return descriptor;
    if (::fstat(descriptor, &st) != 0 || (!NotPlain(st).empty() && !OwnUse(path, st, flags))) {
        ::close(descriptor);
        errno = S_ISREG(st.st_mode) ? EMLINK : EINVAL;
        return -1;
    }
    if ((flags & O_NONBLOCK) == 0)
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

// The unix file system layer's open is the one place every SQLite file is
// opened through, companions made long after the connection included.
void InstallPlainFileOpen() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return;
        g_systemOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        if (g_systemOpen)
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&PlainFileOpen));
    });
}

} // namespace

std::string SQLiteDatabase::WhyNotPlainFiles(const std::filesystem::path& path) {
    const std::string text = path.string();
    if (!path.has_filename() || text == ":memory:" || text.rfind("file:", 0) == 0)
        return {};
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const std::string file = text + suffix;
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0)
            continue;
        if (std::string why = NotPlain(st); !why.empty())
            return file + " " + why;
    }
    return {};
}

void SQLiteDatabase::SetBusyTimeoutSetting(std::chrono::milliseconds timeout) {
    g_busyTimeoutMs = ClampedMs(timeout);
}

std::chrono::milliseconds SQLiteDatabase::GetBusyTimeoutSetting() {
    return std::chrono::milliseconds(g_busyTimeoutMs.load());
}

void SQLiteDatabase::SetBusyTimeout(std::chrono::milliseconds timeout) {
    if (m_handle)
        sqlite3_busy_timeout(m_handle, ClampedMs(timeout));
}

SQLiteDatabase::SQLiteDatabase() = default;

SQLiteDatabase::SQLiteDatabase(const std::filesystem::path& path) {
    Open(path);
}

SQLiteDatabase::~SQLiteDatabase() {
    try {
        Close();
    } catch (const SQLiteException&) {
        // Statements still alive: let SQLite close once they are finalised
        // rather than leaking the handle or throwing from a destructor.
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
    }
}

void SQLiteDatabase::Open(const std::filesystem::path& path) {
    if (m_handle)
        Close();
    InstallPlainFileOpen();
    // SQLite would meet a journal in the wrong shape only at the first
    // statement, and a FIFO there would hang it: refused here, naming the
    // file. The database itself is refused with SQLite's own code for a link.
    if (const std::string why = WhyNotPlainFiles(path); !why.empty()) {
        const std::string linked = path.string() + " is a symbolic link, which is not followed";
        KOMPEX_EXCEPT(why, why == linked ? SQLITE_CANTOPEN_SYMLINK : SQLITE_CANTOPEN);
    }
    sqlite3* handle = nullptr;
    // A database in a folder others may write in (a shared data root) is
    // never reached through a link put in its place; SQLite itself opens its
    // journal and write-ahead files without following links.
    const int rc =
        sqlite3_open_v2(LinkFreePath(path).c_str(), &handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        const int code = handle ? sqlite3_extended_errcode(handle) : rc;
        std::string message = WhyNotPlainFiles(path);
        if (message.empty())
            message = code == SQLITE_CANTOPEN_SYMLINK
                          ? path.string() + " is a symbolic link, which is not followed"
                      : handle ? sqlite3_errmsg(handle)
                               : sqlite3_errstr(rc);
        sqlite3_close(handle);
        KOMPEX_EXCEPT(message, code);
    }
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, ClampedMs(GetBusyTimeoutSetting()));
    m_handle = handle;
    m_path = path;
}

void SQLiteDatabase::Open(const std::u16string& path) {
    Open(std::filesystem::path(path));
}

void SQLiteDatabase::Close() {
    if (m_handle) {
        if (sqlite3_close(m_handle) != SQLITE_OK)
            KOMPEX_EXCEPT(sqlite3_errmsg(m_handle), sqlite3_extended_errcode(m_handle));
    }
    m_handle = nullptr;
    m_path.clear();
}

} // namespace Kompex

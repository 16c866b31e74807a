#include "studystore/sqlite/SQLiteDatabase.h"

#include "studystore/sqlite/SQLiteException.h"

#include "platform/win32/CNoFollowFolder.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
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

} // namespace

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
    // SQLite refuses a link in place of its journal only at the first
    // statement, in general words: said here, naming the file.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::path companion = path;
        companion += suffix;
        std::error_code error;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(companion, error)))
            KOMPEX_EXCEPT(companion.string() + " is a symbolic link, which is not followed", SQLITE_CANTOPEN);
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
        const std::string message = code == SQLITE_CANTOPEN_SYMLINK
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

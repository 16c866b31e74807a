#include "studystore/sqlite/SQLiteDatabase.h"

#include "studystore/sqlite/SQLiteException.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace Kompex {

namespace {

std::atomic<long long> g_busyTimeoutMs{SQLiteDatabase::kDefaultBusyTimeout.count()};

int ClampedMs(std::chrono::milliseconds timeout) {
    return static_cast<int>(std::clamp<long long>(timeout.count(), 0, INT_MAX));
}

} // namespace

void SQLiteDatabase::SetBusyTimeoutSetting(std::chrono::milliseconds timeout) {
    g_busyTimeoutMs = ClampedMs(timeout);
}

std::chrono::milliseconds SQLiteDatabase::GetBusyTimeoutSetting() {
    return std::chrono::milliseconds(g_busyTimeoutMs.load());
}

void SQLiteDatabase::SetBusyTimeout(std::chrono::milliseconds timeout) {
    if (mHandle)
        sqlite3_busy_timeout(mHandle, ClampedMs(timeout));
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
        sqlite3_close_v2(mHandle);
        mHandle = nullptr;
    }
}

void SQLiteDatabase::Open(const std::filesystem::path& path) {
    if (mHandle)
        Close();
    sqlite3* handle = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        const int code = handle ? sqlite3_extended_errcode(handle) : rc;
        sqlite3_close(handle);
        KOMPEX_EXCEPT(message, code);
    }
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, ClampedMs(GetBusyTimeoutSetting()));
    mHandle = handle;
    mPath = path;
}

void SQLiteDatabase::Open(const std::u16string& path) {
    Open(std::filesystem::path(path));
}

void SQLiteDatabase::Close() {
    if (mHandle) {
        if (sqlite3_close(mHandle) != SQLITE_OK)
            KOMPEX_EXCEPT(sqlite3_errmsg(mHandle), sqlite3_extended_errcode(mHandle));
    }
    mHandle = nullptr;
    mPath.clear();
}

} // namespace Kompex

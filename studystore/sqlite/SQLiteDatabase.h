#pragma once
// One SQLite connection. Used by one thread at a time; holds no locks.
// Every failure is thrown as a Kompex::SQLiteException.

#include "studystore/studystore_export.h"

#include <chrono>
#include <filesystem>
#include <string>

struct sqlite3;

namespace Kompex {

class STUDYSTORE_EXPORT SQLiteDatabase {
public:
    SQLiteDatabase();
    // Opens `path` at once (throws like Open).
    explicit SQLiteDatabase(const std::filesystem::path& path);
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;
    // Closes the connection; never throws.
    virtual ~SQLiteDatabase();

    // Opens (read and write, created when missing) after closing any open
    // handle; switches extended result codes on and sets the busy timeout.
    // The database and its journal, write-ahead log and shared memory are
    // taken only as plain files with one name, now and whenever SQLite opens
    // them later; anything else in their place is refused, naming it.
    void Open(const std::filesystem::path& path);
    void Open(const std::u16string& path);

    // Fails (throws, handle kept) while compiled statements of the
    // connection are alive.
    void Close();

    bool IsOpen() const { return m_handle != nullptr; }
    sqlite3* GetDatabaseHandle() const { return m_handle; }
    // Why the database at `path` or one of its companion files cannot be
    // taken ("<file> is not a plain file (a FIFO)"); empty when they can.
    static std::string WhyNotPlainFiles(const std::filesystem::path& path);

    // The path of the last successful Open; empty after Close.
    const std::filesystem::path& GetPath() const { return m_path; }

    // How long a statement waits for another connection's lock (the system
    // database is shared by several programs) before it fails with
    // SQLITE_BUSY. The setting applies to every connection opened afterwards;
    // default kDefaultBusyTimeout.
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};
    static void SetBusyTimeoutSetting(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds GetBusyTimeoutSetting();
    // Changes the wait of this open connection only.
    void SetBusyTimeout(std::chrono::milliseconds timeout);

private:
    sqlite3* m_handle = nullptr;
    std::filesystem::path m_path;
};

} // namespace Kompex

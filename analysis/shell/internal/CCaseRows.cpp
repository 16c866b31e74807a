/*
 * Reads and changes the system database rows that decide whether a case exists and which folders
 * are noted as set aside. A deletion runs as Lock, then Delete and NoteAside, then Commit, all in
 * one transaction on one connection, so the rows change together or not at all. The reading
 * methods and Forget connect by themselves and need no Lock. Failures reported by SQLite come back
 * as false with a reason in words, after any open transaction has been rolled back.
 */
#include "analysis/shell/internal/CCaseRows.h"

#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteException.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace QEL::VY7::Analysis::internal {

namespace fs = std::filesystem;

namespace {

// SQLite's primary result codes (the low byte of an extended one) that tell
// why the rows cannot be changed.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;

std::string ErrnoText() {
    return std::strerror(errno);
}

} // namespace

CCaseRows::CCaseRows(fs::path sysDb) : m_sysDb(std::move(sysDb)) {}

// A transaction that never reached Commit is undone here.
CCaseRows::~CCaseRows() {
    Rollback();
}

// Only an SQLite exception triggers the rollback here. A step that returns false by itself must
// set the reason, and must roll back if it has changed anything.
template <typename Step>
bool CCaseRows::Guarded(std::string& why, Step&& step) {
    try {
        return step();
    } catch (const Kompex::SQLiteException& e) {
        why = Described(e);
        Rollback();
        return false;
    }
}

bool CCaseRows::ReadDataRoot(const std::string& guid, std::string& text, std::string& why) {
    return Guarded(why, [&] {
        Connect();
        m_statement->Prepare("SELECT FilePath FROM main.PatientBasicInfo WHERE GUID = ?1;");
        m_statement->BindString(1, guid);
        const bool found = m_statement->FetchRow();
        if (found)
            text = m_statement->GetColumnString(0);
        m_statement->FinalizeQuery();
        // A missing row and an empty path are refused alike.
        if (!found || text.empty()) {
            why = "the system database " + m_sysDb.string() + " holds no data root for it";
            return false;
        }
        return true;
    });
}

// Rows are appended to the caller's vector; those read before a failure stay in it.
bool CCaseRows::ReadCases(std::vector<Case>& cases, std::string& why) {
    return Guarded(why, [&] {
        Connect();
        m_statement->Prepare("SELECT GUID, FilePath FROM main.PatientBasicInfo;");
        while (m_statement->FetchRow())
            cases.push_back({m_statement->GetColumnString(0), m_statement->GetColumnString(1)});
        m_statement->FinalizeQuery();
        return true;
    });
}

bool CCaseRows::ReadAsides(std::vector<Aside>& asides, std::string& why) {
    return Guarded(why, [&] {
        Connect();
        // Lock creates this table, so a database without it simply has nothing set aside, which is
        // no error.
        if (!HasTable(kAsideTable))
            return true;
        m_statement->Prepare(std::string("SELECT GUID, Folder FROM main.") + kAsideTable + ";");
        while (m_statement->FetchRow())
            asides.push_back({m_statement->GetColumnString(0), m_statement->GetColumnString(1)});
        m_statement->FinalizeQuery();
        return true;
    });
}

// On success the transaction stays open until Commit or Rollback, and Delete and NoteAside rely on
// it.
bool CCaseRows::Lock(std::string& why) {
    // Asked first, so that the answer names the file rather than
    // SQLite's words for a journal it could not make.
    if (::faccessat(AT_FDCWD, m_sysDb.c_str(), W_OK, AT_EACCESS) != 0) {
        why = "the system database " + m_sysDb.string() + " is read-only for you (" + ErrnoText() + ")";
        return false;
    }
    // SQLite creates its rollback journal beside the database file, so write access to the file
    // alone is not enough.
    const fs::path folder = m_sysDb.parent_path();
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        why = "the system database " + m_sysDb.string() + " cannot be changed by you: its folder " +
              folder.string() + " takes no journal from you (" + ErrnoText() + ")";
        return false;
    }
    return Guarded(why, [&] {
        Connect();
        // Exclusive now, not at the commit: a reader holding the database
        // makes the deletion wait here, before anything has moved.
        m_statement->ExecuteSql("BEGIN EXCLUSIVE;");
        // Set only once BEGIN has succeeded: a failed BEGIN leaves nothing to roll back, while a
        // failure in the CREATE below is undone along with the table.
        m_open = true;
        m_statement->ExecuteSql(std::string("CREATE TABLE IF NOT EXISTS main.") + kAsideTable +
                                " (GUID TEXT NOT NULL, Folder TEXT NOT NULL);");
        return true;
    });
}

bool CCaseRows::HasCase(const std::string& guid, bool& has, std::string& why) {
    return Guarded(why, [&] {
        Connect();
        m_statement->Prepare("SELECT count(*) FROM main.PatientBasicInfo WHERE GUID = ?1;");
        m_statement->BindString(1, guid);
        has = m_statement->FetchRow() && m_statement->GetColumnInt(0) > 0;
        m_statement->FinalizeQuery();
        return true;
    });
}

// Needs a successful Lock before it, as it does not connect by itself. The GUID must come in its
// braces: "{12AB}" is cut to "12AB" for the transfer tables.
bool CCaseRows::Delete(const std::string& guid, std::string& why) {
    const std::string bare = guid.substr(1, guid.size() - 2);
    return Guarded(why, [&] {
        // The case's own row must exist, whereas transfer rows may be missing. The rollback is
        // explicit because Guarded does not roll back on a plain false.
        if (!Delete("PatientBasicInfo", "GUID", guid)) {
            why = "its row is no longer in the system database " + m_sysDb.string();
            Rollback();
            return false;
        }
        // Transfer rows keep the GUID bare; earlier versions wrote it in braces.
        for (const char* table : {"DownloadPatientFile", "UploadPatientFile"}) {
            if (!HasTable(table))
                continue;
            m_statement->Prepare(std::string("DELETE FROM main.") + table + " WHERE guid IN (?1, ?2);");
            m_statement->BindString(1, bare);
            m_statement->BindString(2, guid);
            m_statement->Execute();
            m_statement->FinalizeQuery();
        }
        return true;
    });
}

// Belongs between Lock and Commit, so that the note is stored only if the deletion is.
bool CCaseRows::NoteAside(const std::string& guid, const fs::path& folder, std::string& why) {
    return Guarded(why, [&] {
        m_statement->Prepare(std::string("INSERT INTO main.") + kAsideTable +
                             " (GUID, Folder) VALUES (?1, ?2);");
        m_statement->BindString(1, guid);
        m_statement->BindString(2, folder.string());
        m_statement->Execute();
        m_statement->FinalizeQuery();
        return true;
    });
}

bool CCaseRows::Commit(std::string& why) {
    return Guarded(why, [&] {
        m_statement->ExecuteSql("COMMIT;");
        // Cleared only after COMMIT succeeds; if it throws, the flag is still set and Guarded
        // rolls back.
        m_open = false;
        return true;
    });
}

void CCaseRows::Rollback() {
    if (!m_open)
        return;
    // Cleared before the attempt, so a ROLLBACK that fails is not tried again, by the destructor
    // for instance.
    m_open = false;
    try {
        m_statement->ExecuteSql("ROLLBACK;");
    } catch (const Kompex::SQLiteException&) {
        // A failed COMMIT may have rolled back already.
    }
}

// Runs a transaction of its own and must not be called between Lock and Commit: SQLite refuses a
// nested BEGIN, and Guarded would then roll back the outer one. A folder without a note still
// counts as success.
bool CCaseRows::Forget(const std::string& folder, std::string& why) {
    return Guarded(why, [&] {
        Connect();
        if (!HasTable(kAsideTable))
            return true;
        m_statement->ExecuteSql("BEGIN IMMEDIATE;");
        m_open = true;
        Delete(kAsideTable, "Folder", folder);
        m_statement->ExecuteSql("COMMIT;");
        m_open = false;
        return true;
    });
}

// The statement is created last and is what marks the connection as ready, so if either
// constructor throws, the next call starts afresh.
void CCaseRows::Connect() {
    if (m_statement)
        return;
    m_db = std::make_unique<Kompex::SQLiteDatabase>(m_sysDb);
    m_statement = std::make_unique<Kompex::SQLiteStatement>(m_db.get());
}

bool CCaseRows::HasTable(const char* table) {
    m_statement->Prepare("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = ?1;");
    m_statement->BindString(1, table);
    const bool found = m_statement->FetchRow() && m_statement->GetColumnInt(0) > 0;
    m_statement->FinalizeQuery();
    return found;
}

// Table and column names cannot be bound and become part of the SQL text, so pass only constants
// for them; the key is bound. True when at least one row went.
bool CCaseRows::Delete(const std::string& table, const char* column, const std::string& key) {
    m_statement->Prepare("DELETE FROM main." + table + " WHERE " + column + " = ?1;");
    m_statement->BindString(1, key);
    m_statement->Execute();
    m_statement->FinalizeQuery();
    return Changes() > 0;
}

// SQLite counts the rows of the latest INSERT, UPDATE or DELETE on this connection, so call it
// directly after the statement in question.
int CCaseRows::Changes() {
    m_statement->Prepare("SELECT changes();");
    const int changes = m_statement->FetchRow() ? m_statement->GetColumnInt(0) : 0;
    m_statement->FinalizeQuery();
    return changes;
}

std::string CCaseRows::Described(const Kompex::SQLiteException& e) const {
    const std::string database = "the system database " + m_sysDb.string();
    // The mask reduces an extended code to its primary one: 517 is 2 * 256 + 5 and is treated as
    // busy.
    switch (e.GetSqliteResultCode() & 0xff) {
        case kSqliteBusy:
        case kSqliteLocked:
            return database + " is locked by another program, which did not let go within " +
                   std::to_string(Kompex::SQLiteDatabase::GetBusyTimeoutSetting().count()) + " ms";
        case kSqliteReadOnly:
            return database + " is read-only for you";
        default:
            return database + " cannot be changed: " + e.GetErrorDescription();
    }
}

} // namespace QEL::VY7::Analysis::internal

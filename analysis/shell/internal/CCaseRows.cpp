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

CCaseRows::~CCaseRows() {
    Rollback();
}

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
        if (!found || text.empty()) {
            why = "the system database " + m_sysDb.string() + " holds no data root for it";
            return false;
        }
        return true;
    });
}

bool CCaseRows::Delete(const std::string& guid, std::string& why) {
    // Asked first, so that the answer names the file rather than
    // SQLite's words for a journal it could not make.
    if (::faccessat(AT_FDCWD, m_sysDb.c_str(), W_OK, AT_EACCESS) != 0) {
        why = "the system database " + m_sysDb.string() + " is read-only for you (" + ErrnoText() + ")";
        return false;
    }
    const fs::path folder = m_sysDb.parent_path();
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        why = "the system database " + m_sysDb.string() + " cannot be changed by you: its folder " +
              folder.string() + " takes no journal from you (" + ErrnoText() + ")";
        return false;
    }
    const std::string bare = guid.substr(1, guid.size() - 2);
    return Guarded(why, [&] {
        Connect();
        m_statement->ExecuteSql("BEGIN IMMEDIATE;");
        m_open = true;
        if (!Keep("PatientBasicInfo", "GUID", guid) || !Delete("PatientBasicInfo", "GUID", guid)) {
            why = "its row is no longer in the system database " + m_sysDb.string();
            Rollback();
            return false;
        }
        for (const char* table : {"DownloadPatientFile", "UploadPatientFile"}) {
            if (HasTable(table)) {
                Keep(table, "guid", bare);
                Delete(table, "guid", bare);
            }
        }
        return true;
    });
}

bool CCaseRows::Commit(std::string& why) {
    return Guarded(why, [&] {
        m_statement->ExecuteSql("COMMIT;");
        m_open = false;
        return true;
    });
}

void CCaseRows::Rollback() {
    if (!m_open)
        return;
    m_open = false;
    try {
        m_statement->ExecuteSql("ROLLBACK;");
    } catch (const Kompex::SQLiteException&) {
        // A failed COMMIT may have rolled back already.
    }
}

bool CCaseRows::PutBack(std::string& why) {
    return Guarded(why, [&] {
        m_statement->ExecuteSql("BEGIN IMMEDIATE;");
        m_open = true;
        for (const std::string& table : m_kept)
            m_statement->ExecuteSql("INSERT INTO main." + table + " SELECT * FROM temp.kept_" + table + ";");
        m_statement->ExecuteSql("COMMIT;");
        m_open = false;
        return true;
    });
}

void CCaseRows::Connect() {
    if (m_statement)
        return;
    m_db = std::make_unique<Kompex::SQLiteDatabase>(m_sysDb);
    m_statement = std::make_unique<Kompex::SQLiteStatement>(m_db.get());
    m_statement->ExecuteSql("PRAGMA temp_store = MEMORY;");
}

bool CCaseRows::HasTable(const char* table) {
    m_statement->Prepare("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = ?1;");
    m_statement->BindString(1, table);
    const bool found = m_statement->FetchRow() && m_statement->GetColumnInt(0) > 0;
    m_statement->FinalizeQuery();
    return found;
}

bool CCaseRows::Keep(const std::string& table, const char* column, const std::string& key) {
    m_statement->ExecuteSql("CREATE TEMP TABLE IF NOT EXISTS kept_" + table + " AS SELECT * FROM main." +
                            table + " WHERE 0;");
    m_statement->Prepare("INSERT INTO temp.kept_" + table + " SELECT * FROM main." + table + " WHERE " +
                         column + " = ?1;");
    m_statement->BindString(1, key);
    m_statement->Execute();
    m_statement->FinalizeQuery();
    m_kept.push_back(table);
    return Changes() > 0;
}

bool CCaseRows::Delete(const std::string& table, const char* column, const std::string& key) {
    m_statement->Prepare("DELETE FROM main." + table + " WHERE " + column + " = ?1;");
    m_statement->BindString(1, key);
    m_statement->Execute();
    m_statement->FinalizeQuery();
    return Changes() > 0;
}

int CCaseRows::Changes() {
    m_statement->Prepare("SELECT changes();");
    const int changes = m_statement->FetchRow() ? m_statement->GetColumnInt(0) : 0;
    m_statement->FinalizeQuery();
    return changes;
}

std::string CCaseRows::Described(const Kompex::SQLiteException& e) const {
    const std::string database = "the system database " + m_sysDb.string();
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

#include "analysis/shell/CCaseDeletion.h"

#include "analysis/shell/CCaseFolder.h"
#include "analysis/shell/internal/CDirectChildFolder.h"

#include "platform/log/CQelLog.h"
#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteException.h"
#include "studystore/sqlite/SQLiteStatement.h"
#include "buffer/CRecordingLock.h"
#include "suitecommon/CStudyFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;
using internal::CDirectChildFolder;

namespace {

// What a removal that stops part way keeps longest: the recording (in the
// folder of either kind of data source) and then the personal database, so
// that what stays still opens, or can be deleted again.
std::vector<std::string> RemovedLast() {
    const fs::path any("/");
    return {CCaseFolder::RecordingFolderIn(any, 2).filename().string(),
            CCaseFolder::RecordingFolderIn(any, 1).filename().string(), CCaseFolder::kPersonalDbName};
}

CCaseDeletion::Result Stop(CCaseDeletion::Result result, const std::string& guid, std::string& reason,
                           std::string why) {
    reason = std::move(why);
    // A malformed GUID is not written out: it may hold anything.
    QEL_LOG_ERROR("Deleting case %s: %s", CCaseFolder::IsValidGuid(guid) ? guid.c_str() : "(malformed GUID)",
                  reason.c_str());
    return result;
}

// SQLite's primary result codes (the low byte of an extended one) that tell
// why the rows cannot be changed.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;

std::string ErrnoText() {
    return std::strerror(errno);
}

// The case's rows of the system database: its patient row and its cloud
// transfer rows. They are deleted inside a write transaction taken before
// anything of the folder is touched, and kept in this connection so that
// they can be put back should the folder not go after all.
class CaseRows {
public:
    explicit CaseRows(fs::path sysDb) : m_sysDb(std::move(sysDb)) {}
    ~CaseRows() { Rollback(); }
    CaseRows(const CaseRows&) = delete;
    CaseRows& operator=(const CaseRows&) = delete;

    // The data root stored in the case's row; false with `why`.
    bool ReadDataRoot(const std::string& guid, std::string& text, std::string& why) {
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

    // Takes the write lock (waiting the connection's busy time at most) and
    // deletes the rows inside the transaction; false with `why` and nothing
    // changed.
    bool Delete(const std::string& guid, std::string& why) {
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

    // Makes the deletion of the rows last; false with `why`, the
    // transaction rolled back and the rows kept.
    bool Commit(std::string& why) {
        return Guarded(why, [&] {
            m_statement->ExecuteSql("COMMIT;");
            m_open = false;
            return true;
        });
    }

    void Rollback() {
        if (!m_open)
            return;
        m_open = false;
        try {
            m_statement->ExecuteSql("ROLLBACK;");
        } catch (const Kompex::SQLiteException&) {
            // A failed COMMIT may have rolled back already.
        }
    }

    // The committed rows written back; false with `why`.
    bool PutBack(std::string& why) {
        return Guarded(why, [&] {
            m_statement->ExecuteSql("BEGIN IMMEDIATE;");
            m_open = true;
            for (const std::string& table : m_kept)
                m_statement->ExecuteSql("INSERT INTO main." + table + " SELECT * FROM temp.kept_" + table +
                                        ";");
            m_statement->ExecuteSql("COMMIT;");
            m_open = false;
            return true;
        });
    }

private:
    // Runs `step`; should SQLite fail, `why` says why and an open
    // transaction is rolled back.
    template <typename Step>
    bool Guarded(std::string& why, Step&& step) {
        try {
            return step();
        } catch (const Kompex::SQLiteException& e) {
            why = Described(e);
            Rollback();
            return false;
        }
    }

    void Connect() {
        if (m_statement)
            return;
        m_db = std::make_unique<Kompex::SQLiteDatabase>(m_sysDb);
        m_statement = std::make_unique<Kompex::SQLiteStatement>(m_db.get());
        m_statement->ExecuteSql("PRAGMA temp_store = MEMORY;");
    }

    bool HasTable(const char* table) {
        m_statement->Prepare("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = ?1;");
        m_statement->BindString(1, table);
        const bool found = m_statement->FetchRow() && m_statement->GetColumnInt(0) > 0;
        m_statement->FinalizeQuery();
        return found;
    }

    // The rows of `table` whose `column` is `key` copied aside; false when there are none.
    bool Keep(const std::string& table, const char* column, const std::string& key) {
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

    bool Delete(const std::string& table, const char* column, const std::string& key) {
        m_statement->Prepare("DELETE FROM main." + table + " WHERE " + column + " = ?1;");
        m_statement->BindString(1, key);
        m_statement->Execute();
        m_statement->FinalizeQuery();
        return Changes() > 0;
    }

    int Changes() {
        m_statement->Prepare("SELECT changes();");
        const int changes = m_statement->FetchRow() ? m_statement->GetColumnInt(0) : 0;
        m_statement->FinalizeQuery();
        return changes;
    }

    std::string Described(const Kompex::SQLiteException& e) const {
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

    fs::path m_sysDb;
    std::unique_ptr<Kompex::SQLiteDatabase> m_db;
    std::unique_ptr<Kompex::SQLiteStatement> m_statement;
    std::vector<std::string> m_kept;
    bool m_open = false;
};

// `name` of `folder` moved aside to a fresh name of the same folder, which
// nothing else uses (a hidden name no case has); empty with `why` when it
// cannot be moved.
std::string MovedAside(const fs::path& folder, const std::string& name, std::string& why) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = "." + name + ".deleting-";
        for (int i = 0; i < 6; ++i)
            aside += kLetters[random() % (sizeof kLetters - 1)];
        if (::renameat2(AT_FDCWD, (folder / name).c_str(), AT_FDCWD, (folder / aside).c_str(),
                        RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST) {
            why = ErrnoText();
            return {};
        }
    }
    why = ErrnoText();
    return {};
}

bool MovedBack(const fs::path& folder, const std::string& aside, const std::string& name) {
    return ::renameat2(AT_FDCWD, (folder / aside).c_str(), AT_FDCWD, (folder / name).c_str(),
                       RENAME_NOREPLACE) == 0;
}

} // namespace

CCaseDeletion::Result CCaseDeletion::Delete(const fs::path& sysDbPath, const std::string& guid,
                                            std::string& reason) {
    if (!CCaseFolder::IsValidGuid(guid))
        return Stop(Result::Refused, guid, reason, "the GUID is malformed; nothing deleted");
    CaseRows rows(sysDbPath);
    std::string dataRootText;
    std::string why;
    if (!rows.ReadDataRoot(guid, dataRootText, why))
        return Stop(Result::Failed, guid, reason,
                    "its data root cannot be read from the system database: " + why + "; nothing deleted");
    // A copied data folder's rows name the original's folders: deletion stays
    // inside the data folder of this system database.
    const Common::CStudyFolder::Place place = Common::CStudyFolder::Locate(sysDbPath, dataRootText, guid);
    if (!place.IsFound())
        return Stop(Result::Refused, guid, reason, place.refusal + "; nothing deleted");
    const fs::path dataRoot = place.DataRoot();
    std::error_code error;
    // A data root that is gone (a removed drive) holds no folder to remove.
    const bool rootGone =
        dataRoot.is_absolute() && fs::symlink_status(dataRoot, error).type() == fs::file_type::not_found;
    if (!rootGone && !CDirectChildFolder::IsDirectChild(dataRoot, guid))
        return Stop(Result::Refused, guid, reason,
                    "the record folder is not a direct child of its data root; nothing deleted");
    if (!rootGone && !Common::CStudyFolder::IsInDataFolder(sysDbPath, dataRoot / guid))
        return Stop(Result::Refused, guid, reason,
                    "the record folder " + (dataRoot / guid).string() + " lies outside the data folder " +
                        sysDbPath.parent_path().string() + "; nothing deleted");
    const bool hasFolder =
        !rootGone && fs::symlink_status(dataRoot / guid, error).type() != fs::file_type::not_found;
    if (hasFolder) {
        using Buffer::CRecordingLock;
        switch (CRecordingLock::HolderOf(dataRoot / guid)) {
            case CRecordingLock::Holder::None:
                break;
            case CRecordingLock::Holder::Program:
                return Stop(Result::BeingRecorded, guid, reason,
                            "its night is being recorded; nothing deleted");
            case CRecordingLock::Holder::CannotTell:
                return Stop(Result::BeingRecorded, guid, reason,
                            std::string("its ") + CRecordingLock::kFileName +
                                " cannot be read, so whether its night is being recorded cannot be told; "
                                "nothing deleted");
        }
        // What a writer killed halfway left is no part of the case; a file
        // still being written (an export running) keeps the case whole.
        const CCaseFolder::PartialFiles partials =
            CCaseFolder::SweepPartialFiles(dataRoot / guid, CCaseFolder::kDeletionDepth);
        if (!partials.beingWritten.empty())
            return Stop(Result::Failed, guid, reason,
                        "a file of its record folder is being written by a running program, so nothing was "
                        "deleted: " +
                            CDirectChildFolder::Listed(partials.beingWritten));
        // What this user cannot remove (another user's folder in a shared
        // data root, a read-only mount) refuses the deletion before anything
        // is removed.
        const std::vector<std::string> kept = CDirectChildFolder::WhatCannotBeRemoved(dataRoot, guid);
        if (!kept.empty())
            return Stop(Result::Failed, guid, reason,
                        "its record folder cannot be removed completely, so nothing was deleted: " +
                            CDirectChildFolder::Listed(kept));
    }
    // So are the rows: the write lock of the system database is taken and
    // held until the folder is out of the case's place.
    if (!rows.Delete(guid, why))
        return Stop(Result::Failed, guid, reason,
                    "its row of the system database cannot be deleted, so nothing was deleted: " + why);
    std::string aside;
    if (hasFolder) {
        // Moved aside in one step first: should the rows' deletion not
        // become lasting, the folder is moved back whole.
        aside = MovedAside(dataRoot, guid, why);
        if (aside.empty())
            return Stop(Result::Failed, guid, reason,
                        "its record folder cannot be moved out of its place (" + why +
                            "), so nothing was deleted");
    }
    if (!rows.Commit(why)) {
        if (hasFolder && !MovedBack(dataRoot, aside, guid))
            return Stop(Result::Failed, guid, reason,
                        "its rows of the system database cannot be deleted (" + why +
                            "), and its record folder cannot be moved back from " +
                            (dataRoot / aside).string() + " (" + ErrnoText() + ")");
        return Stop(Result::Failed, guid, reason,
                    "its row of the system database cannot be deleted, so nothing was deleted: " + why);
    }
    if (hasFolder && !CDirectChildFolder::Remove(dataRoot, aside, why, RemovedLast())) {
        // Something changed after the check: what stayed is put back in its
        // place with its rows, and stays listed.
        std::string rowsWhy;
        const bool rowsBack = rows.PutBack(rowsWhy);
        const bool folderBack = MovedBack(dataRoot, aside, guid);
        if (!rowsBack || !folderBack)
            return Stop(Result::Failed, guid, reason,
                        "its record folder cannot be removed: " + why + "; what stayed of it is in " +
                            (dataRoot / (folderBack ? guid : aside)).string() +
                            (rowsBack ? "" : ", and its rows cannot be written back: " + rowsWhy));
        return Stop(Result::Failed, guid, reason,
                    "its record folder cannot be removed: " + why + "; the case stays listed");
    }
    QEL_LOG_INFO("Deleted case %s", guid.c_str());
    reason.clear();
    return Result::Deleted;
}

} // namespace QEL::VY7::Analysis

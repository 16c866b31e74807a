/*
 * Runs all SQL of the DAOs over one connection that holds one database and one reusable statement.
 * Open creates the connection or takes it from the calling thread's cache; copies, takeovers and
 * the cache share it by reference count. Derived classes come in through ExecBound, ReadRows,
 * RunBatch or CreateTableWithRows, which end in RunPrepared or RunInTransaction, where SQLite
 * exceptions become a log entry and a 0. Since there is a single statement, each operation has to
 * finalise it before the next one starts.
 */
#include "studystore/CBaseDao.h"

#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteException.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include "platform/log/CQelLog.h"

#include <atomic>
#include <map>

namespace QEL::VY7::DAL {

namespace fs = std::filesystem;
using Kompex::SQLiteException;
using Kompex::SQLiteStatement;

// Held by shared_ptr, so a DAO that lets go of it does not end it for the others that share it.
struct CBaseDao::Connection {
    Kompex::SQLiteDatabase database;
    // Declared after the database so that it is finalised before the close.
    Kompex::SQLiteStatement statement{&database};
    // Set once the connection is in a thread's cache; Close then leaves it alone and CreateConn
    // will not reopen it on another file.
    bool cached = false;
};

namespace {

constexpr const char* kBaseLogName = "BaseDao";

// Atomic because each thread reads it in Open, while the cache it governs is per thread.
std::atomic<bool> sCacheOn{false};

// The per-thread connection cache, keyed by the path text as given to Open.
using ConnectionMap = std::map<fs::path::string_type, std::shared_ptr<void>>;
// Created by the first cached Open of a thread and dropped by RealeseTls. The entries are
// shared_ptr<void> because Connection is private to CBaseDao and cannot be named here; the pointer
// still destroys the right type.
thread_local std::unique_ptr<ConnectionMap> tCache;

// Table names cannot be bound as parameters, so they are quoted, with inner quotes doubled: a"b
// becomes "a""b".
std::string QuoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

void FinalizeQuietly(SQLiteStatement& statement) {
    statement.FinalizeQuery();
}

// A failing rollback is swallowed so that the caller goes on to log the error that led to it.
void RollbackQuietly(SQLiteStatement& statement) {
    try {
        statement.RollbackTransaction();
    } catch (const SQLiteException&) {
        // No transaction was open (BEGIN itself failed); the failure is logged once by the caller.
    }
}

} // namespace

// A failed open is only logged here; the creator of the DAO learns of it through IsOpen.
CBaseDao::CBaseDao(const char* logName, const fs::path& path) : m_logName(logName) {
    if (!path.empty())
        Open(path);
}

CBaseDao::CBaseDao(const CBaseDao&) = default;
CBaseDao& CBaseDao::operator=(const CBaseDao&) = default;
CBaseDao::~CBaseDao() = default;

int CBaseDao::Upgrade(std::uint64_t, std::uint64_t, const fs::path&) {
    return 1;
}

// The DAO name is passed where log4cplus expects the source file name, so each entry shows the DAO
// with the line and function of `where`.
void CBaseDao::LogAs(const char* logName, const std::string& message, const std::source_location& where) {
    log4cplus::Logger logger = QEL::Log::CQelLog::GetLogger();
    if (logger.isEnabledFor(log4cplus::ERROR_LOG_LEVEL))
        logger.forcedLog(log4cplus::ERROR_LOG_LEVEL, LOG4CPLUS_STRING_TO_TSTRING(message), logName,
                         static_cast<int>(where.line()), where.function_name());
}

void CBaseDao::LogFailure(const std::string& message, const std::source_location& where) const {
    LogAs(m_logName, message, where);
}

// Throws instead of returning null, so that callers handle a missing connection in the same catch
// as an SQL error. It covers both a DAO that holds no connection and one whose file was closed by
// Close.
SQLiteStatement& CBaseDao::RequireStatement() const {
    if (!m_connection || !m_connection->database.IsOpen())
        KOMPEX_EXCEPT("no database connection", -1);
    return m_connection->statement;
}

int CBaseDao::CreateConn(const fs::path& path) {
    try {
        // Reopen our own objects only when nobody shares them; a shared or
        // cached connection must keep pointing at its file.
        if (!m_connection || m_connection.use_count() > 1 || m_connection->cached)
            m_connection = std::make_shared<Connection>();
        // A reused connection may still have a query prepared on the old file, which has to go
        // before the database is opened again.
        m_connection->statement.FinalizeQuery();
        m_connection->database.Open(path);
        m_dbPath = path;
        return 1;
    } catch (const SQLiteException& e) {
        LogAs(kBaseLogName, e.GetErrorDescription(), std::source_location::current());
        // Dropping the connection makes IsOpen return 0 after a failed open, even if an earlier
        // file had been open.
        m_connection.reset();
        m_dbPath.clear();
        return 0;
    }
}

int CBaseDao::Open(const fs::path& path) {
    if (!sCacheOn.load())
        return CreateConn(path);
    if (!tCache)
        tCache = std::make_unique<ConnectionMap>();
    // The text is compared as it stands, so "a.db" and "./a.db" get separate connections to one
    // file.
    const auto it = tCache->find(path.native());
    if (it != tCache->end()) {
        m_connection = std::static_pointer_cast<Connection>(it->second);
        return 1;
    }
    // Never reopen a connection that may be cached under another path.
    m_connection.reset();
    if (!CreateConn(path))
        return 0;
    // Reached only after a successful open, so a failed path is not cached and the next Open tries
    // again.
    m_connection->cached = true;
    (*tCache)[path.native()] = m_connection;
    return 1;
}

// Tests the pointer only, so it still returns 1 after Close, which keeps the objects;
// RequireStatement is what checks for an open file.
int CBaseDao::IsOpen() const {
    return m_connection ? 1 : 0;
}

// Closes the file for each DAO sharing the connection; their next operation fails in
// RequireStatement.
void CBaseDao::Close() {
    if (!m_connection || m_connection->cached)
        return;
    try {
        m_connection->statement.FinalizeQuery();
        m_connection->database.Close();
    } catch (const SQLiteException& e) {
        LogAs(kBaseLogName, e.GetErrorDescription(), std::source_location::current());
    }
}

fs::path CBaseDao::GetDBPath() const {
    return m_dbPath;
}

// Taking over from itself is refused because the reset below would then drop the connection. If
// `other` holds none, the result is still 1 and this DAO ends up without one.
int CBaseDao::OpenAndTakeover(CBaseDao* other) {
    if (!other || other == this)
        return 0;
    m_connection = std::move(other->m_connection);
    other->m_connection.reset();
    return 1;
}

// The inner catch frees the statement, which is known only there, and the outer one logs. A failed
// query gives 0, just like a missing table. The comparison is case-sensitive, and temporary tables
// are not found, as SQLite lists them elsewhere.
int CBaseDao::IsTableExist(std::string_view tableName) {
    try {
        SQLiteStatement& st = RequireStatement();
        try {
            st.Prepare(std::string("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?1;"));
            st.BindString(1, std::string(tableName));
            const int count = st.FetchRow() ? st.GetColumnInt(0) : 0;
            st.FinalizeQuery();
            return count > 0 ? 1 : 0;
        } catch (const SQLiteException&) {
            FinalizeQuietly(st);
            throw;
        }
    } catch (const SQLiteException& e) {
        LogAs(kBaseLogName, e.GetErrorDescription(), std::source_location::current());
        return 0;
    }
}

int CBaseDao::ClearTable() {
    if (!IsTableExist(GetTableName()))
        return 0;
    try {
        RequireStatement().ExecuteSql("DELETE FROM " + QuoteIdentifier(GetTableName()) + ";");
        return 1;
    } catch (const SQLiteException& e) {
        LogAs(kBaseLogName, e.GetErrorDescription(), std::source_location::current());
        return 0;
    }
}

int CBaseDao::CopyTable(std::string_view sourceTable, const fs::path& sourceDatabasePath) {
    return CopyRows(sourceTable, sourceDatabasePath, CopyMode::Append, std::source_location::current());
}

// The default `where` is evaluated at the call, so a failure is logged under the calling Upgrade
// of the derived class.
int CBaseDao::UpgradeByCopy(std::uint64_t newVersion, std::uint64_t oldVersion,
                            const fs::path& oldDatabasePath, std::source_location where) {
    if (newVersion != 1 || oldVersion != 0)
        return 1;
    return CopyRows(GetTableName(), oldDatabasePath, CopyMode::Replace, where);
}

// Attaches the source file as SRCDB, checks that the table is there, copies in a transaction and
// detaches. ATTACH and DETACH stay outside the transaction, because SQLite will not detach a
// database that a transaction is still using.
int CBaseDao::CopyRows(std::string_view sourceTable, const fs::path& sourceDatabasePath, CopyMode mode,
                       const std::source_location& where) {
    if (!IsTableExist(GetTableName()))
        return 0;
    std::error_code ec;
    if (!fs::is_regular_file(sourceDatabasePath, ec)) {
        // ATTACH would create an empty file at a mistyped path.
        LogAs(kBaseLogName, "source database missing", where);
        return 0;
    }
    // Stays null until RequireStatement succeeds, which tells the catch whether there is a
    // statement to finalise.
    SQLiteStatement* st = nullptr;
    try {
        st = &RequireStatement();
        st->Prepare(std::string("ATTACH DATABASE ?1 AS SRCDB;"));
        st->BindString(1, sourceDatabasePath.string());
        st->Execute();
        st->FinalizeQuery();
    } catch (const SQLiteException& e) {
        if (st)
            FinalizeQuietly(*st);
        LogAs(kBaseLogName, e.GetErrorDescription(), where);
        return 0;
    }

    int result = 0;
    // Tells the catch below whether to roll back or only to finalise the table check.
    bool begun = false;
    try {
        // The source name is an identifier: it must be a table the source file really has.
        st->Prepare(std::string("SELECT COUNT(*) FROM SRCDB.sqlite_master WHERE type='table' AND name=?1;"));
        st->BindString(1, std::string(sourceTable));
        const bool found = st->FetchRow() && st->GetColumnInt(0) > 0;
        st->FinalizeQuery();
        if (!found)
            KOMPEX_EXCEPT("source table missing", -1);
        st->BeginTransaction();
        begun = true;
        const std::string own = QuoteIdentifier(GetTableName());
        // The delete shares the transaction with the insert, so a failed copy brings the old rows
        // back.
        if (mode == CopyMode::Replace)
            st->ExecuteSql("DELETE FROM " + own + ";");
        // SELECT * pairs columns by position. A different column count fails the insert, and so
        // does a key already present in Append mode; both end in the rollback.
        st->ExecuteSql("INSERT INTO " + own + " SELECT * FROM SRCDB." + QuoteIdentifier(sourceTable) + ";");
        st->CommitTransaction();
        result = 1;
    } catch (const SQLiteException& e) {
        if (begun)
            RollbackQuietly(*st);
        else
            FinalizeQuietly(*st);
        LogAs(kBaseLogName, e.GetErrorDescription(), where);
    }

    // Runs after success and failure alike, since a SRCDB left attached would make the next ATTACH
    // under that name fail.
    try {
        st->ExecuteSql(std::string("DETACH DATABASE SRCDB;"));
    } catch (const SQLiteException& e) {
        LogAs(kBaseLogName, e.GetErrorDescription(), where);
        result = 0;
    }
    return result;
}

// Only SQLiteException is caught, so `bind` and `run` should report errors by that type; the
// statement is finalised on success and on failure.
int CBaseDao::RunPrepared(std::string_view sql, const Binder& bind, const RowReader& run,
                          const std::source_location& where) {
    SQLiteStatement* st = nullptr;
    try {
        st = &RequireStatement();
        st->Prepare(std::string(sql));
        if (bind)
            bind(*st);
        run(*st);
        st->FinalizeQuery();
        return 1;
    } catch (const SQLiteException& e) {
        if (st)
            FinalizeQuietly(*st);
        LogFailure(e.GetErrorDescription(), where);
        return 0;
    }
}

int CBaseDao::ExecBound(std::string_view sql, const Binder& bind, std::source_location where) {
    return RunPrepared(
        sql, bind, [](SQLiteStatement& st) { st.Execute(); }, where);
}

int CBaseDao::ReadRows(std::string_view sql, const Binder& bind, const RowReader& read,
                       std::source_location where) {
    return RunPrepared(
        sql, bind,
        [&](SQLiteStatement& st) {
            // `read` must not run another operation on this DAO, because it would use the same
            // statement that is being stepped here.
            while (st.FetchRow())
                read(st);
        },
        where);
}

int CBaseDao::RunInTransaction(const std::function<void(SQLiteStatement&)>& body,
                               std::source_location where) {
    SQLiteStatement* st = nullptr;
    bool begun = false;
    try {
        st = &RequireStatement();
        st->BeginTransaction();
        begun = true;
        body(*st);
        // The body may leave its statement prepared, as RunBatch does, so it is released before
        // the commit.
        st->FinalizeQuery();
        st->CommitTransaction();
        return 1;
    } catch (const SQLiteException& e) {
        if (begun)
            RollbackQuietly(*st);
        else if (st)
            FinalizeQuietly(*st);
        LogFailure(e.GetErrorDescription(), where);
        return 0;
    }
}

// With a count of 0 the statement is still prepared, an empty transaction is committed and the
// result is 1.
int CBaseDao::RunBatch(std::string_view sql, std::size_t count, const RowBinder& bindRow,
                       std::source_location where) {
    return RunInTransaction(
        [&](SQLiteStatement& st) {
            st.Prepare(std::string(sql));
            for (std::size_t i = 0; i < count; ++i) {
                if (!bindRow(st, i))
                    continue;
                st.Execute();
                // SQLite refuses new bindings on a statement that has run and was not reset, so
                // the next row depends on this.
                st.Reset();
            }
        },
        where);
}

// Head and clause are joined without a separator, so one must bring the space: "INSERT INTO T (a)
// " and "VALUES (1)". If `createSql` fails because the table exists, no row is inserted.
int CBaseDao::CreateTableWithRows(std::string_view createSql, std::string_view insertHead,
                                  std::span<const std::string_view> valuesClauses,
                                  std::source_location where) {
    return RunInTransaction(
        [&](SQLiteStatement& st) {
            st.ExecuteSql(std::string(createSql));
            for (std::string_view values : valuesClauses) {
                std::string row(insertHead);
                row += values;
                st.ExecuteSql(row);
            }
        },
        where);
}

// Affects later calls of Open only; connections opened before are not added to the cache.
int CBaseDao::GloblaInit() {
    sCacheOn.store(true);
    return 1;
}

// Has to run on each thread that used the cache, as it sees only its own map. DAOs that still
// share one of these connections find it closed, and their operations return 0. A close that fails
// is logged and the loop goes on.
void CBaseDao::RealeseTls() {
    if (!tCache)
        return;
    for (auto& [path, entry] : *tCache) {
        auto connection = std::static_pointer_cast<Connection>(entry);
        connection->statement.FinalizeQuery();
        try {
            connection->database.Close();
        } catch (const SQLiteException& e) {
            LogAs(kBaseLogName, e.GetErrorDescription(), std::source_location::current());
        }
    }
    tCache.reset();
}

// Stops further cache lookups but closes nothing; cached connections remain until RealeseTls runs
// on their thread.
int CBaseDao::GloblaFree() {
    sCacheOn.store(false);
    return 1;
}

// UpgradeByCopy acts only on a new version of 1, so passing it a higher number would return 1
// without copying.
std::uint64_t CBaseDao::GetDBVersion() {
    return 1;
}

} // namespace QEL::VY7::DAL

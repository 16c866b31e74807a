#pragma once
// Base of every data-access class (DAO): one DAO stands for one table family
// in one SQLite file. It holds one connection (or shares one: hand-over along
// a chain with OpenAndTakeover, or the optional per-thread cache), creates its
// table, and upgrades it from a file of an older schema.
//
// Every operation returns 1 for success and 0 for failure; a failure writes
// one ERROR entry naming the DAO (its class name without the leading C) and
// the operation. No exception leaves a DAO. A DAO is used by one thread at a
// time.
//
// Writing a new DAO: derive, pass the log name and path to this constructor,
// implement CreateTable (CreateTableWithRows when the table has default rows)
// and GetTableName, and build every operation from ExecBound, ReadRows and
// RunBatch. Every value reaches SQL as a bound parameter; only table and
// column names of the program's own constants are written into SQL text.

#include "studystore/studystore_export.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

namespace Kompex {
class SQLiteStatement;
class SQLiteException;
} // namespace Kompex

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CBaseDao {
public:
    virtual ~CBaseDao();

    // The base does nothing and returns 1; tables that carry rows over from an
    // older file override it with UpgradeByCopy.
    virtual int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                        const std::filesystem::path& oldDatabasePath);
    // Creates the table (and its default rows, where it has some).
    virtual int CreateTable() = 0;
    virtual const char* GetTableName() const = 0;

    // Opens the file (created when missing). A second Open on another path
    // always makes a new connection; the old one stays with whoever shares it.
    int Open(const std::filesystem::path& path);
    // 1 when the DAO holds a connection.
    int IsOpen() const;
    // Closes the file but keeps the connection objects for a later Open; does
    // nothing while the per-thread cache is on.
    void Close();
    // The path this DAO opened itself; empty for a connection taken over.
    std::filesystem::path GetDBPath() const;
    // Takes `other`'s connection; `other` can run no SQL afterwards. The DAO
    // that holds the connection last closes it.
    int OpenAndTakeover(CBaseDao* other);

    // 1 when the database has a table (not a view or index) of that name.
    int IsTableExist(std::string_view tableName);
    // Deletes every row of the own table; 0 when the table is missing.
    int ClearTable();
    // Appends every row of `sourceTable` of another file to the own table, in
    // one transaction. The two tables must have the same columns in the same
    // order; otherwise 0 and nothing is copied.
    int CopyTable(std::string_view sourceTable, const std::filesystem::path& sourceDatabasePath);

    // Per-thread connection cache (the acquisition program only): switched
    // on once at start-up; RealeseTls frees the calling thread's connections.
    static int GloblaInit();
    static void RealeseTls();
    static int GloblaFree();
    static std::uint64_t GetDBVersion();

protected:
    // `logName` is the DAO's class name without the leading C ("EventsLogDao").
    explicit CBaseDao(const char* logName, const std::filesystem::path& path = {});
    // Copies share the connection.
    CBaseDao(const CBaseDao&);
    CBaseDao& operator=(const CBaseDao&);

    using Binder = std::function<void(Kompex::SQLiteStatement&)>;
    using RowReader = std::function<void(Kompex::SQLiteStatement&)>;
    // Binds row `index` of a batch; returns false to skip that row.
    using RowBinder = std::function<bool(Kompex::SQLiteStatement&, std::size_t index)>;

    // Runs one statement that returns no rows, with its parameters bound by `bind`.
    int ExecBound(std::string_view sql, const Binder& bind = {},
                  std::source_location where = std::source_location::current());
    // Runs a query and calls `read` for every row.
    int ReadRows(std::string_view sql, const Binder& bind, const RowReader& read,
                 std::source_location where = std::source_location::current());
    // Prepares `sql` once and runs it for rows 0..count-1 in one transaction;
    // any failure rolls the whole batch back.
    int RunBatch(std::string_view sql, std::size_t count, const RowBinder& bindRow,
                 std::source_location where = std::source_location::current());
    // Creates the table and writes its default rows (`insertHead` followed
    // directly by each VALUES clause) in one transaction: all or nothing.
    int CreateTableWithRows(std::string_view createSql, std::string_view insertHead,
                            std::span<const std::string_view> valuesClauses,
                            std::source_location where = std::source_location::current());
    // The shared clear-and-copy upgrade: for version 1 over 0 the own table is
    // replaced by the rows of the same table of the old file, in one
    // transaction. 1 when done or nothing to do; 0 when the copy failed (the
    // table is left as it was).
    int UpgradeByCopy(std::uint64_t newVersion, std::uint64_t oldVersion,
                      const std::filesystem::path& oldDatabasePath,
                      std::source_location where = std::source_location::current());

    // Runs `body` in a transaction on the DAO's statement; rolls back and logs
    // on failure.
    int RunInTransaction(const std::function<void(Kompex::SQLiteStatement&)>& body,
                         std::source_location where = std::source_location::current());

    // One ERROR entry for a failure of operation `where`.
    void LogFailure(const std::string& message, const std::source_location& where) const;
    const char* LogName() const { return m_logName; }

private:
    struct Connection;
    enum class CopyMode { Append, Replace };

    Kompex::SQLiteStatement& RequireStatement() const;
    // Prepares `sql`, binds it, hands it to `run` and finalises it; the body of ExecBound and ReadRows.
    int RunPrepared(std::string_view sql, const Binder& bind, const RowReader& run,
                    const std::source_location& where);
    int CreateConn(const std::filesystem::path& path);
    int CopyRows(std::string_view sourceTable, const std::filesystem::path& sourceDatabasePath, CopyMode mode,
                 const std::source_location& where);
    static void LogAs(const char* logName, const std::string& message, const std::source_location& where);

    const char* m_logName;
    std::filesystem::path m_dbPath;
    std::shared_ptr<Connection> m_connection;
};

} // namespace QEL::VY7::DAL

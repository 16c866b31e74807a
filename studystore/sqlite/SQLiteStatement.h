#pragma once
// One compiled statement at a time on a connection: compile, bind, step, read
// columns, and the transaction commands. The statement does not own its
// database, which must outlive it. Used by one thread at a time.
// Every failure is thrown as a Kompex::SQLiteException.

#include "studystore/studystore_export.h"

#include <cstdint>
#include <map>
#include <string>

struct sqlite3_stmt;

namespace Kompex {

class SQLiteDatabase;

class STUDYSTORE_EXPORT SQLiteStatement {
public:
    explicit SQLiteStatement(SQLiteDatabase* db);
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;
    virtual ~SQLiteStatement();

    // Compiles one statement, finalising whatever was compiled before.
    void Prepare(const std::string& sqlUtf8);
    void Prepare(const std::u16string& sql);
    // One step: true on a row, false when done.
    bool Execute();
    // One step of a query: true on a row, false when done.
    bool FetchRow();
    void FinalizeQuery();
    // Prepare, Execute, FinalizeQuery.
    void ExecuteSql(const std::string& sqlUtf8);
    void ExecuteSql(const std::u16string& sql);
    // Rewinds the compiled statement; bound values stay bound.
    void Reset();
    // Counts the remaining rows of the compiled query, then rewinds it.
    int CountRows();
    // Column 0 of the last row of the query, 0 when it yields none.
    float GetAggregateResult(const std::string& sqlUtf8);
    float GetAggregateResult(const std::u16string& sql);

    // Parameters are numbered from 1.
    void BindInt(int index, int value);
    void BindInt64(int index, std::int64_t value);
    void BindBool(int index, bool value);
    void BindDouble(int index, double value);
    // SQLite copies the text at once. A null pointer binds NULL.
    void BindString16(int index, const char16_t* value);
    void BindString16(int index, const std::u16string& value);
    void BindString(int index, const std::string& valueUtf8);
    void BindNull(int index);

    // Columns are numbered from 0.
    int GetColumnCount() const;
    int GetColumnInt(int column);
    std::int64_t GetColumnInt64(int column);
    double GetColumnDouble(int column);
    bool GetColumnBool(int column);
    // Valid until the next step, reset or finalisation; null for NULL.
    const char16_t* GetColumnString16(int column);
    // UTF-8; empty for NULL.
    std::string GetColumnString(int column);
    bool IsColumnNull(int column);

    // By the exact (case-sensitive) name the query gives the column.
    int GetColumnInt(const std::string& column);
    std::int64_t GetColumnInt64(const std::string& column);
    double GetColumnDouble(const std::string& column);
    bool GetColumnBool(const std::string& column);
    const char16_t* GetColumnString16(const std::string& column);
    std::string GetColumnString(const std::string& column);

    // "BEGIN;" and an empty transaction queue.
    void BeginTransaction();
    void ClearTransactionQueue();
    void CommitTransaction();
    // Finalises the compiled statement, then "ROLLBACK;".
    void RollbackTransaction();

private:
    void CheckDatabase() const;
    void CheckStatement() const;
    void CheckColumnNumber(int column, const char* getter) const;
    void AssignColumnNumber();
    int GetAssignedColumnNumber(const std::string& column) const;
    int ColumnByName(const std::string& column);
    [[noreturn]] void ThrowConnectionError(int line) const;
    // The tails of ExecuteSql and GetAggregateResult once a statement is prepared.
    void ExecutePreparedOnce();
    float ReadAggregate();

    sqlite3_stmt* m_stmtHandle = nullptr;
    SQLiteDatabase* m_ownerDatabase = nullptr;
    std::uint16_t m_transactionCount = 0;
    std::map<std::string, int> m_columnIndex;
    bool m_columnIndexBuilt = false;
};

} // namespace Kompex

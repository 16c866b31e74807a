/*
 * Runs SQL over a borrowed connection through a single statement handle. Prepare compiles the text
 * into that handle, the Bind methods fill its parameters, Execute or FetchRow steps it, and the
 * getters read the current row by number or by name. Names go through a column map that is built
 * on first use and dropped with the handle. ExecuteSql, GetAggregateResult and the transaction
 * calls prepare into the same handle, so each of them ends whatever statement was held before.
 * SQLite failures are thrown with the connection's own error text and code.
 */
#include "studystore/sqlite/SQLiteStatement.h"

#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteException.h"

#include <sqlite3.h>

namespace Kompex {

// A null db is accepted here and reported only when Prepare calls CheckDatabase.
SQLiteStatement::SQLiteStatement(SQLiteDatabase* db) : m_ownerDatabase(db) {}

// Finalising needs only the handle, not m_ownerDatabase. A SQLiteDatabase destroyed first falls
// back on sqlite3_close_v2, which keeps the connection until its last statement is finalised.
SQLiteStatement::~SQLiteStatement() {
    FinalizeQuery();
    ClearTransactionQueue();
}

// Reads the connection's latest error, so it must be called before any other SQLite call on that
// connection replaces it. The line is the caller's, so the exception names the failing call and
// not this helper.
void SQLiteStatement::ThrowConnectionError(int line) const {
    sqlite3* db = m_ownerDatabase ? m_ownerDatabase->GetDatabaseHandle() : nullptr;
    if (!db)
        throw SQLiteException(__FILE_NAME__, line, "database pointer invalid", -1);
    const int code = sqlite3_extended_errcode(db);
    // A journal put in the wrong shape after the open is refused by SQLite
    // in general words: named here.
    if ((code & 0xff) == SQLITE_CANTOPEN || (code & 0xff) == SQLITE_IOERR) {
        if (std::string why = SQLiteDatabase::WhyNotPlainFiles(m_ownerDatabase->GetPath()); !why.empty())
            throw SQLiteException(__FILE_NAME__, line, why, code);
    }
    throw SQLiteException(__FILE_NAME__, line, sqlite3_errmsg(db), code);
}

void SQLiteStatement::CheckDatabase() const {
    if (!m_ownerDatabase || !m_ownerDatabase->GetDatabaseHandle())
        KOMPEX_EXCEPT("database pointer invalid", -1);
}

void SQLiteStatement::CheckStatement() const {
    if (!m_stmtHandle)
        KOMPEX_EXCEPT("empty statement pointer", -1);
}

// Columns count from 0: a result of 3 columns takes 0 to 2. With no statement the count is 0 and
// any number is refused.
void SQLiteStatement::CheckColumnNumber(int column, const char* getter) const {
    const int count = m_stmtHandle ? sqlite3_column_count(m_stmtHandle) : 0;
    if (column < 0 || column >= count)
        KOMPEX_EXCEPT(std::string(getter) + " column number does not exists", -1);
}

void SQLiteStatement::Prepare(const std::string& sqlUtf8) {
    m_columnIndexBuilt = false;
    CheckDatabase();
    // A handle left by a failed operation would keep the connection from closing.
    FinalizeQuery();
    // With no tail pointer passed, only the first statement in the text is compiled; text after it
    // is ignored.
    if (sqlite3_prepare_v2(m_ownerDatabase->GetDatabaseHandle(), sqlUtf8.c_str(), -1, &m_stmtHandle,
                           nullptr) != SQLITE_OK)
        ThrowConnectionError(__LINE__);
    // SQLite reports success with a null handle for text that holds no statement, such as blanks
    // or a lone comment.
    if (!m_stmtHandle)
        KOMPEX_EXCEPT("Prepare() SQL statement failed", -1);
}

void SQLiteStatement::Prepare(const std::u16string& sql) {
    m_columnIndexBuilt = false;
    CheckDatabase();
    FinalizeQuery();
    if (sqlite3_prepare16_v2(m_ownerDatabase->GetDatabaseHandle(), sql.c_str(), -1, &m_stmtHandle, nullptr) !=
        SQLITE_OK)
        ThrowConnectionError(__LINE__);
    if (!m_stmtHandle)
        KOMPEX_EXCEPT("Prepare() SQL statement failed", -1);
}

// True means a row is waiting to be read, false that the statement has finished. This call has
// already taken the first row, so a FetchRow after it moves on to the second.
bool SQLiteStatement::Execute() {
    CheckStatement();
    const int rc = sqlite3_step(m_stmtHandle);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    ThrowConnectionError(__LINE__);
}

bool SQLiteStatement::FetchRow() {
    CheckStatement();
    const int rc = sqlite3_step(m_stmtHandle);
    // The mask folds extended codes into their primary one: SQLITE_BUSY_SNAPSHOT, 517, gives 5,
    // which is SQLITE_BUSY.
    switch (rc & 0xff) {
        case SQLITE_ROW:
            return true;
        case SQLITE_DONE:
            return false;
        case SQLITE_BUSY:
            KOMPEX_EXCEPT("FetchRow() SQLITE_BUSY", SQLITE_BUSY);
        case SQLITE_MISUSE:
            KOMPEX_EXCEPT("FetchRow() SQLITE_MISUSE", SQLITE_MISUSE);
        default:
            // Constraint, I/O and corruption failures must not read as "no more rows".
            ThrowConnectionError(__LINE__);
    }
}

void SQLiteStatement::FinalizeQuery() {
    if (m_stmtHandle)
        sqlite3_finalize(m_stmtHandle);
    m_stmtHandle = nullptr;
    m_columnIndexBuilt = false;
}

void SQLiteStatement::ExecuteSql(const std::string& sqlUtf8) {
    Prepare(sqlUtf8);
    ExecutePreparedOnce();
}

void SQLiteStatement::ExecuteSql(const std::u16string& sql) {
    Prepare(sql);
    ExecutePreparedOnce();
}

// Steps once and drops the handle, so rows of a query passed to ExecuteSql are not available
// afterwards.
void SQLiteStatement::ExecutePreparedOnce() {
    try {
        Execute();
    } catch (const SQLiteException&) {
        // The exception holds its own copy of the message, so finalising here loses nothing, and a
        // failed statement does not keep the connection from closing.
        FinalizeQuery();
        throw;
    }
    FinalizeQuery();
}

// Keeps column 0 of the last row; no rows, or a NULL, give 0. The float holds whole numbers
// exactly only up to 16777216, so a count of 16777217 comes back as 16777216.
float SQLiteStatement::ReadAggregate() {
    float value = 0.0f;
    while (FetchRow())
        value = static_cast<float>(GetColumnDouble(0));
    FinalizeQuery();
    return value;
}

// Makes the statement ready to run again with its bound values kept. sqlite3_reset repeats the
// error of a failed last step, so that failure is thrown here again.
void SQLiteStatement::Reset() {
    CheckStatement();
    if (sqlite3_reset(m_stmtHandle) != SQLITE_OK)
        ThrowConnectionError(__LINE__);
}

// Counts from the current position: with 2 rows of 5 already fetched it returns 3. The Reset then
// puts the statement back before its first row.
int SQLiteStatement::CountRows() {
    int rows = 0;
    while (FetchRow())
        ++rows;
    Reset();
    return rows;
}

float SQLiteStatement::GetAggregateResult(const std::string& sqlUtf8) {
    Prepare(sqlUtf8);
    return ReadAggregate();
}

float SQLiteStatement::GetAggregateResult(const std::u16string& sql) {
    Prepare(sql);
    return ReadAggregate();
}

void SQLiteStatement::BindInt(int index, int value) {
    BindInt64(index, value);
}

// Parameter indexes start at 1, unlike column numbers. SQLite refuses a bind on a statement that
// has been stepped and not Reset.
void SQLiteStatement::BindInt64(int index, std::int64_t value) {
    CheckStatement();
    if (sqlite3_bind_int64(m_stmtHandle, index, value) != SQLITE_OK)
        ThrowConnectionError(__LINE__);
}

void SQLiteStatement::BindBool(int index, bool value) {
    BindInt64(index, value ? 1 : 0);
}

void SQLiteStatement::BindDouble(int index, double value) {
    CheckStatement();
    if (sqlite3_bind_double(m_stmtHandle, index, value) != SQLITE_OK)
        ThrowConnectionError(__LINE__);
}

void SQLiteStatement::BindString16(int index, const char16_t* value) {
    if (!value) {
        BindNull(index);
        return;
    }
    CheckStatement();
    // The length -1 makes SQLite read up to the terminating zero; SQLITE_TRANSIENT makes it copy
    // the text, so the caller's buffer may go afterwards.
    if (sqlite3_bind_text16(m_stmtHandle, index, value, -1, SQLITE_TRANSIENT) != SQLITE_OK)
        ThrowConnectionError(__LINE__);
}

void SQLiteStatement::BindString16(int index, const std::u16string& value) {
    CheckStatement();
    // The length is in bytes, so 3 char16_t units pass 6.
    if (sqlite3_bind_text16(m_stmtHandle, index, value.data(),
                            static_cast<int>(value.size() * sizeof(char16_t)), SQLITE_TRANSIENT) != SQLITE_OK)
        ThrowConnectionError(__LINE__);
}

void SQLiteStatement::BindString(int index, const std::string& valueUtf8) {
    CheckStatement();
    if (sqlite3_bind_text(m_stmtHandle, index, valueUtf8.data(), static_cast<int>(valueUtf8.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        ThrowConnectionError(__LINE__);
}

void SQLiteStatement::BindNull(int index) {
    CheckStatement();
    if (sqlite3_bind_null(m_stmtHandle, index) != SQLITE_OK)
        ThrowConnectionError(__LINE__);
}

int SQLiteStatement::GetColumnCount() const {
    return m_stmtHandle ? sqlite3_column_count(m_stmtHandle) : 0;
}

// Needs a current row, that is, a last step that returned true. SQLite keeps the low 32 bits of a
// larger value: 4294967297 reads as 1.
int SQLiteStatement::GetColumnInt(int column) {
    CheckStatement();
    CheckColumnNumber(column, "GetColumnInt()");
    return sqlite3_column_int(m_stmtHandle, column);
}

std::int64_t SQLiteStatement::GetColumnInt64(int column) {
    CheckStatement();
    CheckColumnNumber(column, "GetColumnInt64()");
    return sqlite3_column_int64(m_stmtHandle, column);
}

double SQLiteStatement::GetColumnDouble(int column) {
    CheckStatement();
    CheckColumnNumber(column, "GetColumnDouble()");
    return sqlite3_column_double(m_stmtHandle, column);
}

bool SQLiteStatement::GetColumnBool(int column) {
    CheckStatement();
    CheckColumnNumber(column, "GetColumnBool()");
    return sqlite3_column_int64(m_stmtHandle, column) != 0;
}

// The text belongs to SQLite and lasts only until the next step, reset, finalise or conversion of
// this column; NULL gives a null pointer.
const char16_t* SQLiteStatement::GetColumnString16(int column) {
    CheckStatement();
    CheckColumnNumber(column, "GetColumnString16()");
    return static_cast<const char16_t*>(sqlite3_column_text16(m_stmtHandle, column));
}

std::string SQLiteStatement::GetColumnString(int column) {
    CheckStatement();
    CheckColumnNumber(column, "GetColumnString()");
    const auto* text = sqlite3_column_text(m_stmtHandle, column);
    if (!text)
        return {};
    // The byte count is asked for after the text, because fetching the text may convert the value
    // and change its length.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(m_stmtHandle, column)));
}

bool SQLiteStatement::IsColumnNull(int column) {
    CheckStatement();
    CheckColumnNumber(column, "IsColumnNull()");
    return sqlite3_column_type(m_stmtHandle, column) == SQLITE_NULL;
}

void SQLiteStatement::AssignColumnNumber() {
    CheckStatement();
    if (m_columnIndexBuilt)
        return;
    m_columnIndex.clear();
    const int count = sqlite3_column_count(m_stmtHandle);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(m_stmtHandle, i);
        // A repeated name keeps its last position: columns a, b, a map a to 2.
        m_columnIndex[name ? name : ""] = i;
    }
    m_columnIndexBuilt = true;
}

int SQLiteStatement::GetAssignedColumnNumber(const std::string& column) const {
    const auto it = m_columnIndex.find(column);
    if (it == m_columnIndex.end())
        KOMPEX_EXCEPT("GetAssignedColumnNumber() column name '" + column + "' does not exists", -1);
    return it->second;
}

// Builds the map when needed and throws for a missing statement or unknown name, so the getters by
// name need no checks of their own.
int SQLiteStatement::ColumnByName(const std::string& column) {
    AssignColumnNumber();
    return GetAssignedColumnNumber(column);
}

int SQLiteStatement::GetColumnInt(const std::string& column) {
    return sqlite3_column_int(m_stmtHandle, ColumnByName(column));
}

std::int64_t SQLiteStatement::GetColumnInt64(const std::string& column) {
    return sqlite3_column_int64(m_stmtHandle, ColumnByName(column));
}

double SQLiteStatement::GetColumnDouble(const std::string& column) {
    return sqlite3_column_double(m_stmtHandle, ColumnByName(column));
}

bool SQLiteStatement::GetColumnBool(const std::string& column) {
    return sqlite3_column_int64(m_stmtHandle, ColumnByName(column)) != 0;
}

const char16_t* SQLiteStatement::GetColumnString16(const std::string& column) {
    return static_cast<const char16_t*>(sqlite3_column_text16(m_stmtHandle, ColumnByName(column)));
}

std::string SQLiteStatement::GetColumnString(const std::string& column) {
    return GetColumnString(ColumnByName(column));
}

// BEGIN takes over this object's handle, so statements meant for the transaction are prepared
// after this call.
void SQLiteStatement::BeginTransaction() {
    ExecuteSql(std::string("BEGIN;"));
    ClearTransactionQueue();
}

void SQLiteStatement::ClearTransactionQueue() {
    // Nothing of this interface queues deferred statements; only the count remains.
    m_transactionCount = 0;
}

void SQLiteStatement::CommitTransaction() {
    ExecuteSql(std::string("COMMIT;"));
    m_transactionCount = 0;
}

void SQLiteStatement::RollbackTransaction() {
    FinalizeQuery();
    ExecuteSql(std::string("ROLLBACK;"));
}

} // namespace Kompex

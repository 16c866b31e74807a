/*
 * Runs SQL for the accessor through one shared statement object. Query, Execute, Begin, Commit and
 * Rollback all hand their work to Run, which turns an exception into a recovery, a log entry and a
 * 0. The state in m_transaction links them: Begin sets Open, a failure under Open makes Recover
 * set Failed, and Commit or Rollback returns it to None. Because the statement is shared, a row
 * callback must not start another operation on the same connection while its query is being read.
 */
#include "analysis/shell/internal/CStudyConnection.h"

#include "platform/log/CQelLog.h"
#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteException.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>

namespace QEL::VY7::Analysis::internal {

namespace fs = std::filesystem;
using Kompex::SQLiteException;
using Kompex::SQLiteStatement;

namespace {

// SQLite numbers parameters from 1, so the first value goes to ?1, the second to ?2. Must run
// after Prepare, as values bind to the prepared statement.
void Bind(SQLiteStatement& statement, const SqlParams& params) {
    int index = 1;
    for (const SqlValue& value : params) {
        switch (value.GetKind()) {
            case SqlValue::Kind::Null:
                statement.BindNull(index);
                break;
            case SqlValue::Kind::Integer:
                statement.BindInt64(index, value.GetInteger());
                break;
            case SqlValue::Kind::Real:
                statement.BindDouble(index, value.GetReal());
                break;
            case SqlValue::Kind::Text:
                statement.BindString(index, value.GetText());
                break;
        }
        ++index;
    }
}

// Transaction control goes through Begin/Commit/Rollback so that the
// connection always knows whether a transaction is open.
bool IsTransactionControl(std::string_view sql) {
    // The casts to unsigned char are needed because the character functions are undefined for
    // negative values, which bytes of non-ASCII text can be.
    const auto start = std::find_if(sql.begin(), sql.end(),
                                    [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
    // Takes the leading word in capitals, up to the first non-letter: "  commit;" gives COMMIT and
    // is refused, empty SQL gives an empty word and is not.
    std::string word;
    for (auto it = start; it != sql.end() && std::isalpha(static_cast<unsigned char>(*it)); ++it)
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(*it)));
    // END is SQLite's other word for COMMIT; SAVEPOINT outside a transaction opens one, and
    // RELEASE of the outermost savepoint commits it.
    static constexpr std::array<std::string_view, 6> kControl = {"BEGIN",    "COMMIT",  "END",
                                                                 "ROLLBACK", "RELEASE", "SAVEPOINT"};
    return std::find(kControl.begin(), kControl.end(), word) != kControl.end();
}

std::string Describe(const SQLiteException& e) {
    return e.GetErrorDescription() + " (SQLite code " + std::to_string(e.GetSqliteResultCode()) + ")";
}

} // namespace

// Keeps the pointer, not a copy, so the name must outlive the connection, as a string literal
// does.
CStudyConnection::CStudyConnection(const char* name) : m_name(name) {}

CStudyConnection::~CStudyConnection() {
    Close();
}

bool CStudyConnection::IsOpen() const {
    return m_database && m_database->IsOpen();
}

int CStudyConnection::Open(const fs::path& file) {
    if (IsOpen())
        Close();
    try {
        auto database = std::make_unique<Kompex::SQLiteDatabase>(file);
        m_statement = std::make_unique<SQLiteStatement>(database.get());
        // The members take over the database only once the statement exists. The move leaves the
        // database object at its address, so the pointer given to the statement stays valid.
        m_database = std::move(database);
        m_file = file;
        m_transaction = Transaction::None;
        return 1;
    } catch (const SQLiteException& e) {
        // Statement before database, the same order as in Close.
        m_statement.reset();
        m_database.reset();
        m_file.clear();
        LogFailure("Open", Describe(e));
    } catch (const std::exception& e) {
        m_statement.reset();
        m_database.reset();
        m_file.clear();
        LogFailure("Open", e.what());
    }
    return 0;
}

void CStudyConnection::Close() {
    if (m_statement) {
        try {
            // SQLite would discard the open transaction at close anyway; say so
            // explicitly so the statement never commits half of it.
            if (m_transaction == Transaction::Open)
                m_statement->RollbackTransaction();
            m_statement->FinalizeQuery();
        } catch (const SQLiteException&) {
            // Closing goes on; the file keeps its last committed state.
        }
    }
    // The statement first: the database refuses to close under a live statement.
    m_statement.reset();
    m_database.reset();
    m_file.clear();
    m_transaction = Transaction::None;
}

// Frees the failed query first, so the shared statement can run the rollback. The two steps have
// their own try blocks: a failing finalize must not keep the rollback from being tried. Outside a
// transaction the state stays None.
void CStudyConnection::Recover() {
    if (!m_statement)
        return;
    try {
        m_statement->FinalizeQuery();
    } catch (const SQLiteException&) {
    }
    if (m_transaction == Transaction::Open) {
        try {
            m_statement->RollbackTransaction();
        } catch (const SQLiteException&) {
            // SQLite rolled the transaction back itself (some errors do).
        }
        m_transaction = Transaction::Failed;
    }
}

void CStudyConnection::LogFailure(const char* purpose, const std::string& reason) const {
    QEL_LOG_ERROR("%s on the %s database failed: %s", purpose, m_name, reason.c_str());
}

// Any standard exception out of `body` ends here, also one thrown by a row callback, and it costs
// an open transaction all its work. SQLite's exceptions are caught apart so that the log gets
// their result code.
int CStudyConnection::Run(const char* purpose, const Body& body) {
    if (!IsOpen()) {
        LogFailure(purpose, "the database is not open");
        return 0;
    }
    try {
        body(*m_statement);
        return 1;
    } catch (const SQLiteException& e) {
        Recover();
        LogFailure(purpose, Describe(e));
    } catch (const std::exception& e) {
        Recover();
        LogFailure(purpose, e.what());
    }
    return 0;
}

// Rows are handed over as they are fetched, so after a failure part way the caller has already
// seen some; collect them aside and use them on 1. A Failed transaction does not block reading,
// but a query that fails inside an open one rolls it back.
int CStudyConnection::Query(const char* purpose, std::string_view sql, const SqlParams& params,
                            const RowReader& read) {
    return Run(purpose, [&](SQLiteStatement& statement) {
        statement.Prepare(std::string(sql));
        Bind(statement, params);
        while (statement.FetchRow())
            read(statement);
        statement.FinalizeQuery();
    });
}

int CStudyConnection::Execute(const char* purpose, std::string_view sql, const SqlParams& params) {
    // Silent, because the failure that ended the transaction has been logged.
    if (m_transaction == Transaction::Failed)
        return 0;
    if (IsTransactionControl(sql)) {
        LogFailure(purpose, "transaction control is not a statement of its own here");
        return 0;
    }
    return Run(purpose, [&](SQLiteStatement& statement) {
        statement.Prepare(std::string(sql));
        Bind(statement, params);
        statement.Execute();
        statement.FinalizeQuery();
    });
}

int CStudyConnection::Begin(const char* purpose) {
    if (m_transaction == Transaction::Open) {
        LogFailure(purpose, "a transaction is open already");
        return 0;
    }
    // Drops a Failed state whose work is already rolled back. It also has to be None while BEGIN
    // runs, so that Recover does not roll back a transaction that never started.
    m_transaction = Transaction::None;
    if (!Run(purpose, [](SQLiteStatement& statement) { statement.BeginTransaction(); }))
        return 0;
    m_transaction = Transaction::Open;
    return 1;
}

int CStudyConnection::Commit(const char* purpose) {
    if (m_transaction == Transaction::Failed) {
        // Rolled back when its statement failed; that failure is logged.
        m_transaction = Transaction::None;
        return 0;
    }
    if (m_transaction == Transaction::None) {
        LogFailure(purpose, "no transaction is open");
        return 0;
    }
    const int done = Run(purpose, [](SQLiteStatement& statement) { statement.CommitTransaction(); });
    // The state is still Open while COMMIT runs, so a commit that throws is rolled back by
    // Recover, which sets Failed. Nothing is left to end by then, hence None in both cases.
    m_transaction = Transaction::None;
    return done;
}

// A transaction that already failed was rolled back by Recover, so this just clears the state and
// reports 1.
int CStudyConnection::Rollback(const char* purpose) {
    if (m_transaction != Transaction::Open) {
        m_transaction = Transaction::None;
        return 1;
    }
    const int done = Run(purpose, [](SQLiteStatement& statement) { statement.RollbackTransaction(); });
    m_transaction = Transaction::None;
    return done;
}

} // namespace QEL::VY7::Analysis::internal

#pragma once
// One SQLite connection of the accessor with its one statement object, and the
// boundary where the wrapper's exceptions stop: every operation catches, rolls
// back an open transaction, writes one ERROR entry naming its purpose and the
// database (never a bound value) and reports 0.
//
// Transactions: after a statement inside a transaction failed, the transaction
// is rolled back at once and the connection refuses further writes until the
// caller ends the transaction (commit or rollback, both then report 0), so no
// later statement of the same change can land on its own.

#include "analysis/shell/SqlValue.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Kompex {
class SQLiteDatabase;
class SQLiteStatement;
} // namespace Kompex

namespace QEL::VY7::Analysis::internal {

class CStudyConnection {
public:
    using RowReader = std::function<void(Kompex::SQLiteStatement&)>;
    using Body = std::function<void(Kompex::SQLiteStatement&)>;

    // `name` says which database this is in log entries ("analysis").
    explicit CStudyConnection(const char* name);
    ~CStudyConnection();
    CStudyConnection(const CStudyConnection&) = delete;
    CStudyConnection& operator=(const CStudyConnection&) = delete;

    // Opens the file (SQLite creates a missing one). 1 when open.
    int Open(const std::filesystem::path& file);
    // Rolls back an open transaction, then closes; harmless when closed.
    void Close();
    bool IsOpen() const;
    // The file of the open connection; empty when closed.
    const std::filesystem::path& GetFile() const { return m_file; }
    bool InTransaction() const { return m_transaction != Transaction::None; }

    // Runs a query and calls `read` for every row; 0 on failure.
    int Query(const char* purpose, std::string_view sql, const SqlParams& params, const RowReader& read);
    // Runs one statement that returns no rows; refuses transaction control
    // (use Begin, Commit, Rollback). 0 on failure or after a failed statement
    // of the open transaction.
    int Execute(const char* purpose, std::string_view sql, const SqlParams& params);
    // Runs `body` on the statement inside the boundary; 0 when it threw.
    int Run(const char* purpose, const Body& body);

    int Begin(const char* purpose);
    int Commit(const char* purpose);
    // 1 also when no transaction is open.
    int Rollback(const char* purpose);

    // One ERROR entry about this connection.
    void LogFailure(const char* purpose, const std::string& reason) const;

private:
    enum class Transaction { None, Open, Failed };

    // After a throw: frees the statement and rolls an open transaction back.
    void Recover();

    const char* m_name;
    std::filesystem::path m_file;
    std::unique_ptr<Kompex::SQLiteDatabase> m_database;
    std::unique_ptr<Kompex::SQLiteStatement> m_statement;
    Transaction m_transaction = Transaction::None;
};

} // namespace QEL::VY7::Analysis::internal

#pragma once
// The case's rows of the system database: its patient row and its cloud
// transfer rows. They are deleted inside a write transaction taken before
// anything of the record folder is touched, and kept in this connection so
// that they can be put back should the folder not go after all.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Kompex {
class SQLiteDatabase;
class SQLiteException;
class SQLiteStatement;
} // namespace Kompex

namespace QEL::VY7::Analysis::internal {

class CCaseRows {
public:
    explicit CCaseRows(std::filesystem::path sysDb);
    ~CCaseRows();
    CCaseRows(const CCaseRows&) = delete;
    CCaseRows& operator=(const CCaseRows&) = delete;

    // The data root stored in the case's row; false with `why`.
    bool ReadDataRoot(const std::string& guid, std::string& text, std::string& why);
    // Takes the write lock (waiting the connection's busy time at most) and
    // deletes the rows inside the transaction; false with `why` and nothing
    // changed.
    bool Delete(const std::string& guid, std::string& why);
    // Makes the deletion of the rows last; false with `why`, the
    // transaction rolled back and the rows kept.
    bool Commit(std::string& why);
    void Rollback();
    // The committed rows written back; false with `why`.
    bool PutBack(std::string& why);

private:
    // Runs `step`; should SQLite fail, `why` says why and an open
    // transaction is rolled back.
    template <typename Step>
    bool Guarded(std::string& why, Step&& step);
    void Connect();
    bool HasTable(const char* table);
    // The rows of `table` whose `column` is `key` copied aside; false when there are none.
    bool Keep(const std::string& table, const char* column, const std::string& key);
    bool Delete(const std::string& table, const char* column, const std::string& key);
    int Changes();
    std::string Described(const Kompex::SQLiteException& e) const;

    std::filesystem::path m_sysDb;
    std::unique_ptr<Kompex::SQLiteDatabase> m_db;
    std::unique_ptr<Kompex::SQLiteStatement> m_statement;
    std::vector<std::string> m_kept;
    bool m_open = false;
};

} // namespace QEL::VY7::Analysis::internal

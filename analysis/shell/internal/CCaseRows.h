#pragma once
// The case's rows of the system database (its patient row and its cloud
// transfer rows) and the deletions under way (table "CaseDeletion": the
// folder each deletion moved aside, kept until that folder is gone). Every
// lock of the database is taken before anything of the record folder moves,
// so that the move and the commit follow each other at once: what a
// deletion stopped between them is rolled back by SQLite and put back by the
// next one.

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
    // A case as its row stores it.
    struct Case {
        std::string guid;
        std::string dataRoot;
    };
    // A folder a deletion moved aside, as its row names it.
    struct Aside {
        std::string guid;
        std::string folder;
    };

    explicit CCaseRows(std::filesystem::path sysDb);
    ~CCaseRows();
    CCaseRows(const CCaseRows&) = delete;
    CCaseRows& operator=(const CCaseRows&) = delete;

    // The data root stored in the case's row; false with `why`.
    bool ReadDataRoot(const std::string& guid, std::string& text, std::string& why);
    // Every case, and every deletion under way (none before the first).
    bool ReadCases(std::vector<Case>& cases, std::string& why);
    bool ReadAsides(std::vector<Aside>& asides, std::string& why);

    // Takes every lock of the database (waiting the connection's busy time
    // at most) and opens the transaction; false with `why` and nothing
    // changed.
    bool Lock(std::string& why);
    // Whether the case has a row (inside the transaction, or as last committed).
    bool HasCase(const std::string& guid, bool& has, std::string& why);
    // Inside the transaction: deletes the case's rows; false with `why`
    // (also when it has none) and the transaction rolled back.
    bool Delete(const std::string& guid, std::string& why);
    // Inside the transaction: the folder the case's deletion moved aside.
    bool NoteAside(const std::string& guid, const std::filesystem::path& folder, std::string& why);
    // Makes the transaction last; false with `why`, the transaction rolled back.
    bool Commit(std::string& why);
    void Rollback();
    // The row of a folder moved aside that is gone now, in a transaction of its own.
    bool Forget(const std::string& folder, std::string& why);

    static constexpr const char* kAsideTable = "CaseDeletion";

private:
    // Runs `step`; should SQLite fail, `why` says why and an open
    // transaction is rolled back.
    template <typename Step>
    bool Guarded(std::string& why, Step&& step);
    void Connect();
    bool HasTable(const char* table);
    bool Delete(const std::string& table, const char* column, const std::string& key);
    int Changes();
    std::string Described(const Kompex::SQLiteException& e) const;

    std::filesystem::path m_sysDb;
    std::unique_ptr<Kompex::SQLiteDatabase> m_db;
    std::unique_ptr<Kompex::SQLiteStatement> m_statement;
    bool m_open = false;
};

} // namespace QEL::VY7::Analysis::internal

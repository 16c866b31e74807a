/*
 * Builds the SQL shared by table classes that supply their own name through GetTableName(), and
 * hands it to the CBaseDao helpers to run. UpgradeFromModelTable picks the old table name by
 * device type and passes it to ReplaceFromOldTable, which attaches the old file, checks the table,
 * copies it and detaches. Results are int flags: 1 for success or nothing to do, 0 for failure.
 * The attach, copy and detach must run on one connection, because SQLite ties an attachment to it.
 */
#include "studystore/CDefinitionDao.h"

#include "studystore/sqlite/SQLiteException.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <charconv>
#include <string>
#include <system_error>

namespace QEL::VY7::DAL {

namespace fs = std::filesystem;
using Kompex::SQLiteStatement;

namespace {

// Doubling an inner quote keeps it part of the identifier: a"b becomes "a""b".
std::string Quoted(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

} // namespace

CDefinitionDao::CDefinitionDao(const char* logName, const fs::path& path) : CBaseDao(logName, path) {}
CDefinitionDao::CDefinitionDao(const CDefinitionDao&) = default;
CDefinitionDao& CDefinitionDao::operator=(const CDefinitionDao&) = default;
CDefinitionDao::~CDefinitionDao() = default;

int CDefinitionDao::CreateDefaultTable(std::string_view tableName, std::string_view columnDefinitions,
                                       std::string_view columnNames,
                                       std::span<const std::string_view> valuesClauses,
                                       std::source_location where) {
    // The name is quoted here but bare in the INSERT head below, so it has to be a plain
    // identifier that needs no quoting.
    std::string create = "CREATE TABLE '";
    create.append(tableName).append("' ( ").append(columnDefinitions).append(");");
    std::string head = "INSERT INTO ";
    head.append(tableName).append(" (").append(columnNames).append(")");
    return CreateTableWithRows(create, head, valuesClauses, where);
}

int CDefinitionDao::CreateStudyTable(std::string_view columnDefinitions, std::source_location where) {
    std::string sql = "CREATE TABLE IF NOT EXISTS ";
    sql.append(GetTableName()).append(" ( ").append(columnDefinitions).append(");");
    return ExecBound(sql, {}, where);
}

int CDefinitionDao::ReadAllRows(const std::function<void(std::size_t)>& reserve, const RowReader& read,
                                std::source_location where) {
    const std::string table = GetTableName();
    // Count and rows come from two separate queries, so the count serves for sizing and does not
    // limit how many rows `read` gets.
    int count = 0;
    if (!ReadRows(
            "SELECT COUNT(*) FROM " + table + ";", {},
            [&](SQLiteStatement& st) { count = st.GetColumnInt(0); }, where))
        return 0;
    reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    return ReadRows("SELECT * FROM " + table + ";", {}, read, where);
}

int CDefinitionDao::UpgradeFromModelTable(std::uint64_t newVersion, std::uint64_t oldVersion,
                                          const fs::path& oldDatabasePath, unsigned int deviceType,
                                          std::span<const ModelTable> oldTables, std::source_location where) {
    // Version 1 over 0 goes on to the lookup; 2 over 1, for instance, returns 1 with nothing
    // touched.
    if (newVersion != 1 || oldVersion != 0)
        return 1;
    for (const ModelTable& model : oldTables) {
        if (model.deviceType == deviceType)
            return ReplaceFromOldTable(model.tableName, oldDatabasePath, where);
    }
    return 1;
}

int CDefinitionDao::ReplaceFromOldTable(std::string_view sourceTable, const fs::path& oldDatabasePath,
                                        std::source_location where) {
    std::error_code ec;
    if (!fs::is_regular_file(oldDatabasePath, ec)) {
        // ATTACH would create an empty file at a mistyped path.
        LogFailure("old database missing: " + oldDatabasePath.string(), where);
        return 0;
    }
    // ATTACH is refused inside a transaction, so it comes first.
    if (!ExecBound(
            "ATTACH DATABASE ?1 AS OLDDB;",
            [&](SQLiteStatement& st) { st.BindString(1, oldDatabasePath.string()); }, where))
        return 0;

    // Stays 0 unless the query delivers a row, so a missing answer counts as a missing table. The
    // name comparison in sqlite_master is case-sensitive.
    int found = 0;
    int result = ReadRows(
        "SELECT COUNT(*) FROM OLDDB.sqlite_master WHERE type='table' AND name=?1;",
        [&](SQLiteStatement& st) { st.BindString(1, std::string(sourceTable)); },
        [&](SQLiteStatement& st) { found = st.GetColumnInt(0); }, where);
    // No early return from here on: once attached, every outcome has to reach the DETACH below.
    if (result && found <= 0) {
        LogFailure("old table missing: " + std::string(sourceTable), where);
        result = 0;
    }
    if (result) {
        const std::string own = Quoted(GetTableName());
        result = RunInTransaction(
            [&](SQLiteStatement& st) {
                // SELECT * pairs columns by position, so both tables need the same number of
                // columns in the same order. Sharing a transaction with the DELETE keeps a failed
                // copy from emptying the table.
                st.ExecuteSql("DELETE FROM " + own + ";");
                st.ExecuteSql("INSERT INTO " + own + " SELECT * FROM OLDDB." + Quoted(sourceTable) + ";");
            },
            where);
    }
    // OLDDB has to be released before the name can be attached again on this connection.
    if (!ExecBound("DETACH DATABASE OLDDB;", {}, where))
        result = 0;
    return result;
}

double CDefinitionDao::TextToDouble(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
    // first. "  +1.5x" starts parsing at the 1 and gives 1.5.
    if (start < text.size() && text[start] == '+')
        ++start;
    double value = 0.0;
    const char* first = text.data() + start;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    (void)end;
    // A number too large for a double, such as 1e999, also ends as 0.0.
    return error == std::errc() ? value : 0.0;
}

} // namespace QEL::VY7::DAL

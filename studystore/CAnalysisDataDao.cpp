/*
 * Stores the list of analyses as rows and reads it back, with all SQL run through the base helpers
 * ExecBound, ReadRows and RunInTransaction, which turn a database error into a log entry and a 0.
 * Date-times go in as text from ToText and come back through ReadDateTime, which keeps NULL apart
 * from text. The cloud subset is not a query: all rows are read first and then filtered on the
 * DataSource text.
 */
#include "studystore/CAnalysisDataDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <cerrno>
#include <cstdlib>

namespace QEL::VY7::DAL {

using Entity::AnalysisData;
using Entity::StudyDateTime;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "AnalysisDataTable";

// No column is a key or unique, so the table itself accepts two rows of one name. Running this on
// an existing table succeeds and changes nothing.
constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS 'AnalysisDataTable' ('DataSource' TEXT NOT NULL, "
    "'AnalysisName' TEXT NOT NULL,\t\t\t\t\t\t\t'CreateDate' DATETIME NOT NULL, "
    "'StartTimeExceptAbandon' TIME NOT NULL, 'DurationExceptAbandon' TIMESTAMP);";

// The order matters: the rows are parked in the temporary table before the original is dropped,
// and the backup goes last. Columns are named in each SELECT, so their order in the old table is
// irrelevant, while a missing one fails the second statement, before anything is dropped.
constexpr const char* kRebuildSql[] = {
    "CREATE TEMPORARY TABLE AnalysisDataTable_backup(DataSource, AnalysisName, CreateDate, "
    "StartTimeExceptAbandon, DurationExceptAbandon);",
    "INSERT INTO AnalysisDataTable_backup SELECT DataSource, AnalysisName, CreateDate, "
    "StartTimeExceptAbandon, DurationExceptAbandon FROM AnalysisDataTable;",
    "DROP TABLE AnalysisDataTable;",
    "CREATE TABLE AnalysisDataTable('DataSource' TEXT NOT NULL, 'AnalysisName' TEXT NOT NULL, 'CreateDate' "
    "DATETIME NOT NULL, 'StartTimeExceptAbandon' TIME NOT NULL, 'DurationExceptAbandon' TIMESTAMP);",
    "INSERT INTO AnalysisDataTable SELECT DataSource, AnalysisName, CreateDate, StartTimeExceptAbandon, "
    "DurationExceptAbandon FROM AnalysisDataTable_backup;",
    "DROP TABLE AnalysisDataTable_backup;",
};

// A NULL column reads as a null date-time, other text that is no date-time as invalid.
StudyDateTime ReadDateTime(SQLiteStatement& st, const std::string& column) {
    // The pointer serves only as the NULL test; an empty text is not NULL and goes on to FromText.
    const char16_t* raw = st.GetColumnString16(column);
    if (!raw) {
        StudyDateTime null;
        null.status = StudyDateTime::Status::Null;
        return null;
    }
    return StudyDateTime::FromText(st.GetColumnString(column));
}

} // namespace

CAnalysisDataDao::CAnalysisDataDao(const std::filesystem::path& path) : CBaseDao("AnalysisDataDao", path) {}

bool CAnalysisDataDao::IsCloudDataSource(const std::string& dataSource) {
    // strtoll sets errno on overflow but never clears it, so an ERANGE left by an earlier call
    // would reject a good value.
    errno = 0;
    long long value = std::strtoll(dataSource.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return false;
    // The range is 0x10000 to 0x1FFFF: "65537" and "70000abc" (read as 70000) pass, while "131072"
    // and "abc" (read as 0) do not.
    return value >= 65536 && value <= 131071;
}

int CAnalysisDataDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                              const std::filesystem::path&) {
    // Any other version pair needs no rebuild and counts as success.
    if (newVersion != 1 || oldVersion != 0)
        return 1;
    if (!IsTableExist(kTableName))
        return 0;
    // SQLite rolls back CREATE and DROP like row changes, so an error in any of the six statements
    // brings the old table back.
    return RunInTransaction([](SQLiteStatement& st) {
        for (const char* sql : kRebuildSql)
            st.ExecuteSql(std::string(sql));
    });
}

int CAnalysisDataDao::CreateTable() {
    return ExecBound(kCreateSql);
}

const char* CAnalysisDataDao::GetTableName() const {
    return kTableName;
}

int CAnalysisDataDao::AddAnaData(const AnalysisData& data) {
    return ExecBound(
        "INSERT INTO AnalysisDataTable (DataSource, AnalysisName, CreateDate, StartTimeExceptAbandon, "
        "DurationExceptAbandon) VALUES(?, ?, ?, ?, ?);",
        [&](SQLiteStatement& st) {
            // Positions start at 1 and follow the column list of the INSERT.
            st.BindString(1, data.DataSource);
            st.BindString(2, data.AnalysisName);
            st.BindString(3, data.CreateDate.ToText());
            st.BindString(4, data.StartTimeExceptAbandon.ToText());
            st.BindString(5, data.DurationExceptAbandon.ToText());
        });
}

int CAnalysisDataDao::GetAllAnaData(std::vector<AnalysisData>& out) {
    return ReadRows(
        "SELECT DataSource, AnalysisName, CreateDate, StartTimeExceptAbandon, DurationExceptAbandon "
        "FROM AnalysisDataTable;",
        {}, [&](SQLiteStatement& st) {
            AnalysisData data;
            data.DataSource = st.GetColumnString("DataSource");
            data.AnalysisName = st.GetColumnString("AnalysisName");
            data.CreateDate = ReadDateTime(st, "CreateDate");
            data.StartTimeExceptAbandon = ReadDateTime(st, "StartTimeExceptAbandon");
            data.DurationExceptAbandon = ReadDateTime(st, "DurationExceptAbandon");
            out.push_back(std::move(data));
        });
}

int CAnalysisDataDao::GetAllCloudAnaData(std::vector<AnalysisData>& out) {
    std::vector<AnalysisData> all;
    // If the read fails part way, the cloud rows fetched before the error are still appended and 0
    // is returned.
    const int result = GetAllAnaData(all);
    for (AnalysisData& data : all)
        if (IsCloudDataSource(data.DataSource))
            out.push_back(std::move(data));
    return result;
}

int CAnalysisDataDao::DeleteAnaData(const std::string& name) {
    return ExecBound("DELETE FROM " + std::string(GetTableName()) + " WHERE AnalysisName = @AnalysisName",
                     [&](SQLiteStatement& st) { st.BindString(1, name); });
}

int CAnalysisDataDao::IsAnaNameExist(const std::string& name, int& count) {
    // The count goes through a local so that the caller's value stays untouched when the query
    // fails. COUNT(*) yields one row even when nothing matches, so success with 0 means the name
    // is free.
    int rows = 0;
    if (!ReadRows(
            "SELECT COUNT(*) FROM AnalysisDataTable WHERE AnalysisName = @AnalysisName;",
            [&](SQLiteStatement& st) { st.BindString(1, name); },
            [&](SQLiteStatement& st) { rows = st.GetColumnInt(0); }))
        return 0;
    count = rows;
    return 1;
}

int CAnalysisDataDao::GetAnaCount(int& count) {
    int rows = 0;
    if (!ReadRows("SELECT COUNT(*) FROM AnalysisDataTable ;", {},
                  [&](SQLiteStatement& st) { rows = st.GetColumnInt(0); }))
        return 0;
    count = rows;
    return 1;
}

} // namespace QEL::VY7::DAL

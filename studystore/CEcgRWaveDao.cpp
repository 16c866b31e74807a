/*
 * Stores and loads detected R waves, one table row per EcgRWaveInfo. AddInfo binds the records by
 * position through RunBatch, and GetAllInfo rebuilds them by column name. Both need the table that
 * CreateTable makes.
 */
#include "studystore/CEcgRWaveDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::EcgRWaveInfo;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "RWaveTable";

// INTERGER contains INT, so SQLite gives these columns integer affinity. 'Index' and 'Type' must
// have a value, but neither is unique, so repeated writes add further rows.
constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS 'RWaveTable' ('Index' INTERGER NOT NULL,'Offset' INTERGER DEFAULT (null),"
    "\t\t\t\t\t\t\t'Type' INTERGER NOT NULL,'Direction' INTERGER DEFAULT (null));";

} // namespace

CEcgRWaveDao::CEcgRWaveDao(const std::filesystem::path& path) : CBaseDao("EcgRWaveDao", path) {}

int CEcgRWaveDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                          const std::filesystem::path& oldDatabasePath) {
    return UpgradeByCopy(newVersion, oldVersion, oldDatabasePath);
}

int CEcgRWaveDao::CreateTable() {
    return ExecBound(kCreateSql);
}

const char* CEcgRWaveDao::GetTableName() const {
    return kTableName;
}

int CEcgRWaveDao::AddInfo(const EcgRWaveInfo* records, int count) {
    // A null array is refused only when there are records to read from it.
    if (count > 0 && !records) {
        LogFailure("invalid record array", std::source_location::current());
        return 0;
    }
    // 'Index' and 'Offset' are SQL keywords: every column is quoted.
    return RunBatch("INSERT INTO " + std::string(GetTableName()) +
                        " ('Index','Offset','Type','Direction') VALUES(?, ?, ?, ?);",
                    count > 0 ? static_cast<std::size_t>(count) : 0, [&](SQLiteStatement& st, std::size_t i) {
                        // The numbers follow the column list in the INSERT above, so both have to
                        // change together.
                        st.BindInt(1, records[i].Index);
                        st.BindInt(2, records[i].Offset);
                        st.BindInt(3, records[i].Type);
                        st.BindInt(4, records[i].Direction);
                        return true;
                    });
}

int CEcgRWaveDao::GetAllInfo(std::vector<EcgRWaveInfo>& out) {
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {}, [&](SQLiteStatement& st) {
        // Rows are appended as they are read and nothing here takes them back, so after a failure
        // `out` may hold part of the table.
        out.push_back(EcgRWaveInfo{st.GetColumnInt("Index"), st.GetColumnInt("Offset"),
                                   st.GetColumnInt("Type"), st.GetColumnInt("Direction")});
    });
}

} // namespace QEL::VY7::DAL

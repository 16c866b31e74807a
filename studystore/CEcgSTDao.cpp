/*
 * Stores and loads ST measurements as value and slope, one table row per EcgSTInfo. AddInfo binds
 * the records by position through RunBatch, and GetAllInfo rebuilds them by column name. Both need
 * the table that CreateTable makes.
 */
#include "studystore/CEcgSTDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::EcgSTInfo;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "STInfoTable";

// SQLite gives INTERGER columns integer affinity because the name contains INT. Nothing makes
// 'Index' unique, so a second write of the same records adds to the first.
constexpr const char* kCreateSql = "CREATE TABLE IF NOT EXISTS 'STInfoTable' ('Index' INTERGER NOT NULL,"
                                   "'Value' INTERGER DEFAULT (null),'Slope' INTERGER DEFAULT (null));";

} // namespace

CEcgSTDao::CEcgSTDao(const std::filesystem::path& path) : CBaseDao("EcgSTDao", path) {}

int CEcgSTDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                       const std::filesystem::path& oldDatabasePath) {
    return UpgradeByCopy(newVersion, oldVersion, oldDatabasePath);
}

int CEcgSTDao::CreateTable() {
    return ExecBound(kCreateSql);
}

const char* CEcgSTDao::GetTableName() const {
    return kTableName;
}

int CEcgSTDao::AddInfo(const EcgSTInfo* records, int count) {
    // With a count of zero or less the array is not read, so it may be null.
    if (count > 0 && !records) {
        LogFailure("invalid record array", std::source_location::current());
        return 0;
    }
    // 'Index' is an SQL keyword: every column is quoted.
    return RunBatch("INSERT INTO " + std::string(GetTableName()) +
                        " ('Index','Value','Slope') VALUES(?, ?, ?);",
                    count > 0 ? static_cast<std::size_t>(count) : 0, [&](SQLiteStatement& st, std::size_t i) {
                        // Parameters 1 to 3 match 'Index', 'Value' and 'Slope' in the INSERT
                        // above.
                        st.BindInt(1, records[i].Index);
                        st.BindInt(2, records[i].Value);
                        st.BindInt(3, records[i].Slope);
                        return true;
                    });
}

int CEcgSTDao::GetAllInfo(std::vector<EcgSTInfo>& out) {
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {}, [&](SQLiteStatement& st) {
        // The brace list fills the struct by position, so a reordered member would silently swap
        // value and slope.
        out.push_back(
            EcgSTInfo{st.GetColumnInt("Index"), st.GetColumnInt("Value"), st.GetColumnInt("Slope")});
    });
}

} // namespace QEL::VY7::DAL

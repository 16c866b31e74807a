/*
 * Stores and loads pulse transit time records with their blood pressure values, one table row per
 * EcgPTTInfo. AddInfo binds the records by position through RunBatch, and GetAllInfo rebuilds them
 * by column name. Both need the table that CreateTable makes.
 */
#include "studystore/CEcgPTTDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::EcgPTTInfo;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "PTTInfoTable";

// INTERGER contains INT, which is enough for SQLite to give the columns integer affinity. 'Index'
// has no unique constraint, so writing the same records twice leaves both sets in the table.
constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS 'PTTInfoTable' ('Index' INTERGER NOT NULL,'AvgPTT' INTERGER DEFAULT (null),"
    "\t\t\t\t\t\t\t'SBP' INTERGER DEFAULT (null),'DBP' INTERGER DEFAULT (null),'MBP' INTERGER DEFAULT "
    "(null));";

} // namespace

CEcgPTTDao::CEcgPTTDao(const std::filesystem::path& path) : CBaseDao("EcgPTTDao", path) {}

int CEcgPTTDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                        const std::filesystem::path& oldDatabasePath) {
    return UpgradeByCopy(newVersion, oldVersion, oldDatabasePath);
}

int CEcgPTTDao::CreateTable() {
    return ExecBound(kCreateSql);
}

const char* CEcgPTTDao::GetTableName() const {
    return kTableName;
}

int CEcgPTTDao::AddInfo(const EcgPTTInfo* records, int count) {
    if (count > 0 && !records) {
        LogFailure("invalid record array", std::source_location::current());
        return 0;
    }
    // 'Index' is an SQL keyword: every column is quoted.
    return RunBatch("INSERT INTO " + std::string(GetTableName()) +
                        " ('Index','AvgPTT','SBP','DBP','MBP') VALUES(?, ?, ?, ?, ?);",
                    count > 0 ? static_cast<std::size_t>(count) : 0, [&](SQLiteStatement& st, std::size_t i) {
                        // Parameter numbers follow the column list above; AvgPTT is second there
                        // and therefore bound as 2.
                        st.BindInt(1, records[i].Index);
                        st.BindInt(2, records[i].AvgPTT);
                        st.BindInt(3, records[i].SBP);
                        st.BindInt(4, records[i].DBP);
                        st.BindInt(5, records[i].MBP);
                        return true;
                    });
}

int CEcgPTTDao::GetAllInfo(std::vector<EcgPTTInfo>& out) {
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {}, [&](SQLiteStatement& st) {
        // The values fill EcgPTTInfo by position, so their order has to match its member order.
        out.push_back(EcgPTTInfo{st.GetColumnInt("Index"), st.GetColumnInt("AvgPTT"), st.GetColumnInt("SBP"),
                                 st.GetColumnInt("DBP"), st.GetColumnInt("MBP")});
    });
}

} // namespace QEL::VY7::DAL

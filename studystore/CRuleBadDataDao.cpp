/*
 * Keeps an upper and a lower limit per channel name in one table, with rows added, read, changed
 * and deleted through the base class's statement helpers. The channel name is the key by use only:
 * the table has no unique constraint, so update and delete reach every row that carries the name.
 */
#include "studystore/CRuleBadDataDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

namespace QEL::VY7::DAL {

using Entity::RuleBadData;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "RuleBadDataTable";

constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS 'RuleBadDataTable' ('ChannelName' TEXT DEFAULT (null),'UpperLimit' INTERGER "
    "DEFAULT (null),\t\t\t\t\t\t\t'LowerLimit' INTERGER DEFAULT (null));";

} // namespace

CRuleBadDataDao::CRuleBadDataDao(const std::filesystem::path& path) : CBaseDao("RuleBadDataDao", path) {}

int CRuleBadDataDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                             const std::filesystem::path& oldDatabasePath) {
    // The base class decides which version pairs copy anything; this table needs no column
    // handling of its own.
    return UpgradeByCopy(newVersion, oldVersion, oldDatabasePath);
}

int CRuleBadDataDao::CreateTable() {
    return ExecBound(kCreateSql);
}

const char* CRuleBadDataDao::GetTableName() const {
    return kTableName;
}

int CRuleBadDataDao::GetAllInfo(std::vector<RuleBadData>& out) {
    // Emptied before the query, so after a failed read the caller does not see rows from an
    // earlier call.
    out.clear();
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {}, [&](SQLiteStatement& st) {
        RuleBadData rule;
        rule.ChannelName = st.GetColumnString("ChannelName");
        rule.UpperLimit = st.GetColumnInt("UpperLimit");
        rule.LowerLimit = st.GetColumnInt("LowerLimit");
        out.push_back(std::move(rule));
    });
}

int CRuleBadDataDao::UpdateInfo(const RuleBadData& rule) {
    // The name comes last in this statement and is therefore bound at 3, whereas AddInfo binds it
    // at 1. A name without a row is not inserted.
    return ExecBound(
        "UPDATE " + std::string(GetTableName()) +
            " SET UpperLimit=@UpperLimit, LowerLimit=@LowerLimit WHERE ChannelName=@ChannelName;",
        [&](SQLiteStatement& st) {
            st.BindInt(1, rule.UpperLimit);
            st.BindInt(2, rule.LowerLimit);
            st.BindString(3, rule.ChannelName);
        });
}

int CRuleBadDataDao::AddInfo(const RuleBadData& rule) {
    // Adding a stored channel again gives a second row, so use UpdateInfo to change existing
    // limits.
    return ExecBound("INSERT INTO " + std::string(GetTableName()) +
                         " (ChannelName, UpperLimit, LowerLimit) VALUES (?,?,?);",
                     [&](SQLiteStatement& st) {
                         st.BindString(1, rule.ChannelName);
                         st.BindInt(2, rule.UpperLimit);
                         st.BindInt(3, rule.LowerLimit);
                     });
}

int CRuleBadDataDao::DeleteInfo(const std::string& channelName) {
    // SQLite compares the text case-sensitively by default: deleting 'flow' leaves a 'Flow' row in
    // place.
    return ExecBound("DELETE FROM " + std::string(GetTableName()) + " WHERE ChannelName = @ChannelName",
                     [&](SQLiteStatement& st) { st.BindString(1, channelName); });
}

} // namespace QEL::VY7::DAL

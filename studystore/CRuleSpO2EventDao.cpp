/*
 * Stores the three oxygen desaturation criteria, a longest and a shortest duration and a
 * percentage, in RuleSpo2Table. Table creation supplies the first row, both reads go through
 * ReadRule, and UpdateInfo replaces all three values in the rows that exist.
 */
#include "studystore/CRuleSpO2EventDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <array>
#include <string>
#include <string_view>

namespace QEL::VY7::DAL {

using Entity::RuleSpO2;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "RuleSpo2Table";

constexpr const char* kCreateSql =
    "CREATE TABLE 'RuleSpo2Table' ('MaxODSecond' INTERGER DEFAULT (null),"
    "'MinODSecond' INTERGER DEFAULT (null),'ODPercent' INTERGER DEFAULT (null));";

constexpr const char* kInsertHead = "INSERT INTO RuleSpo2Table (MaxODSecond, MinODSecond, ODPercent) ";

// The longest duration comes first, as in kInsertHead: MaxODSecond 180, MinODSecond 5, ODPercent
// 4.
constexpr std::array<std::string_view, 1> kDefaultRow = {"VALUES (180, 5, 4)"};

RuleSpO2 ReadRule(SQLiteStatement& st) {
    RuleSpO2 rule;
    rule.MaxODSecond = st.GetColumnInt("MaxODSecond");
    rule.MinODSecond = st.GetColumnInt("MinODSecond");
    rule.ODPercent = st.GetColumnInt("ODPercent");
    return rule;
}

} // namespace

CRuleSpO2EventDao::CRuleSpO2EventDao(const std::filesystem::path& path)
    : CBaseDao("RuleSpO2EventDao", path) {}

int CRuleSpO2EventDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                               const std::filesystem::path& oldDatabasePath) {
    return UpgradeByCopy(newVersion, oldVersion, oldDatabasePath);
}

int CRuleSpO2EventDao::CreateTable() {
    return CreateTableWithRows(kCreateSql, kInsertHead, kDefaultRow);
}

const char* CRuleSpO2EventDao::GetTableName() const {
    return kTableName;
}

// Adds to the end of `out` without clearing it.
int CRuleSpO2EventDao::GetAllInfo(std::vector<RuleSpO2>& out) {
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {},
                    [&](SQLiteStatement& st) { out.push_back(ReadRule(st)); });
}

// With more than one row the last one read remains in `rule`; without rows it keeps the caller's
// values.
int CRuleSpO2EventDao::GetAllInfo(RuleSpO2& rule) {
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {},
                    [&](SQLiteStatement& st) { rule = ReadRule(st); });
}

// Has no WHERE clause, so all rows receive the same criteria, and an empty table gains no row.
int CRuleSpO2EventDao::UpdateInfo(const RuleSpO2& rule) {
    return ExecBound("UPDATE " + std::string(GetTableName()) +
                         " SET MaxODSecond=@MaxODSecond, MinODSecond=@MinODSecond, ODPercent=@ODPercent;",
                     [&](SQLiteStatement& st) {
                         // SQLite numbers the @ names by first appearance, so these calls must
                         // stay in the order of the SET list, the maximum before the minimum.
                         st.BindInt(1, rule.MaxODSecond);
                         st.BindInt(2, rule.MinODSecond);
                         st.BindInt(3, rule.ODPercent);
                     });
}

} // namespace QEL::VY7::DAL

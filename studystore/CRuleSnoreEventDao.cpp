/*
 * Stores the snore filter cut-offs, notch flag, sensibility and value limits in RuleSnoreTable.
 * Rows are read through ReadRule. On the way back UpdateInfo writes all six columns, filters
 * included, and passes the two cut-offs through WholeHz because the columns hold integers. A
 * fractional cut-off therefore comes back without its fraction after a write and a read.
 */
#include "studystore/CRuleSnoreEventDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace QEL::VY7::DAL {

using Entity::RuleSnore;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "RuleSnoreTable";

constexpr const char* kCreateSql =
    "CREATE TABLE 'RuleSnoreTable' ('HighPassFilterFre' INTERGER DEFAULT (null),'LowPassFilterFre' INTERGER "
    "DEFAULT (null),\t\t\t\t\t\t\t'NotchFilterOpenFlag' INTERGER DEFAULT (null),'Sensibility' INTERGER "
    "DEFAULT "
    "(null),'MaxVlaue' INTERGER DEFAULT (null),\t\t\t\t\t\t\t'MinVlaue' INTERGER DEFAULT (null));";

// MaxVlaue precedes MinVlaue here, so in kDefaultRow 3500 is the maximum and 2000 the minimum. The
// column spelling is part of the stored table, and every SQL text and GetColumnInt call has to use
// it as it stands.
constexpr const char* kInsertHead = "INSERT INTO RuleSnoreTable (HighPassFilterFre, LowPassFilterFre, "
                                    "NotchFilterOpenFlag, Sensibility, MaxVlaue, MinVlaue)\t\t\t";

constexpr std::array<std::string_view, 1> kDefaultRow = {"VALUES (0, 35, 1, 50, 3500, 2000)"};

// Cut-offs are stored as whole Hz: truncated toward zero, clamped to int.
int WholeHz(double hz) {
    // NaN compares false with both limits below and would reach the cast, whose result is
    // undefined for it.
    if (std::isnan(hz))
        return 0;
    const double truncated = std::trunc(hz);
    // Casting a double outside the int range is undefined, so the limits are tested first. For
    // example 35.9 gives 35, -0.5 gives 0, and 3000000000.0 gives 2147483647.
    if (truncated >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (truncated <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(truncated);
}

RuleSnore ReadRule(SQLiteStatement& st) {
    RuleSnore rule;
    rule.HighPassFilterFre = st.GetColumnInt("HighPassFilterFre");
    rule.LowPassFilterFre = st.GetColumnInt("LowPassFilterFre");
    rule.NotchFilterOpenFlag = st.GetColumnInt("NotchFilterOpenFlag");
    rule.Sensibility = st.GetColumnInt("Sensibility");
    rule.MaxVlaue = st.GetColumnInt("MaxVlaue");
    rule.MinVlaue = st.GetColumnInt("MinVlaue");
    return rule;
}

} // namespace

CRuleSnoreEventDao::CRuleSnoreEventDao(const std::filesystem::path& path)
    : CBaseDao("RuleSnoreEventDao", path) {}

int CRuleSnoreEventDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                                const std::filesystem::path& oldDatabasePath) {
    return UpgradeByCopy(newVersion, oldVersion, oldDatabasePath);
}

int CRuleSnoreEventDao::CreateTable() {
    return CreateTableWithRows(kCreateSql, kInsertHead, kDefaultRow);
}

const char* CRuleSnoreEventDao::GetTableName() const {
    return kTableName;
}

int CRuleSnoreEventDao::GetAllInfo(std::vector<RuleSnore>& out) {
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {},
                    [&](SQLiteStatement& st) { out.push_back(ReadRule(st)); });
}

// Keeps the last row delivered; an empty table leaves `rule` unassigned.
int CRuleSnoreEventDao::GetAllInfo(RuleSnore& rule) {
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {},
                    [&](SQLiteStatement& st) { rule = ReadRule(st); });
}

// Changes every row, as there is no WHERE clause.
int CRuleSnoreEventDao::UpdateInfo(const RuleSnore& rule) {
    return ExecBound(
        "UPDATE " + std::string(GetTableName()) +
            " SET HighPassFilterFre=@HighPassFilterFre, LowPassFilterFre=@LowPassFilterFre, "
            "NotchFilterOpenFlag=@NotchFilterOpenFlag,Sensibility=@Sensibility, MaxVlaue=@MaxVlaue, "
            "MinVlaue=@MinVlaue;",
        [&](SQLiteStatement& st) {
            // The indexes follow the first appearance of the @ names in the SET list, so MaxVlaue
            // takes 5 and MinVlaue 6. Only the cut-offs need rounding; the other fields are bound
            // directly.
            st.BindInt(1, WholeHz(rule.HighPassFilterFre));
            st.BindInt(2, WholeHz(rule.LowPassFilterFre));
            st.BindInt(3, rule.NotchFilterOpenFlag);
            st.BindInt(4, rule.Sensibility);
            st.BindInt(5, rule.MaxVlaue);
            st.BindInt(6, rule.MinVlaue);
        });
}

} // namespace QEL::VY7::DAL

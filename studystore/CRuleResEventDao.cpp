/*
 * Stores the respiratory filter settings and the apnea and hypopnea criteria in
 * RuleRespirationTable. The table starts with one row of defaults; reads convert rows through
 * ReadRule, and updates overwrite the criteria columns of existing rows. The column lists in the
 * CREATE text, the INSERT head, ReadRule and UpdateInfo are separate, so a change of columns has
 * to be carried through each of them that uses the column.
 */
#include "studystore/CRuleResEventDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <array>
#include <string>
#include <string_view>

namespace QEL::VY7::DAL {

using Entity::RuleRes;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "RuleRespirationTable";

// All columns default to NULL, so usable starting values come from kDefaultRow and not from the
// table definition. The declared type contains INT, which SQLite maps to integer affinity.
constexpr const char* kCreateSql =
    "CREATE TABLE 'RuleRespirationTable' ('FlowHighPassFilterFre' INTERGER DEFAULT "
    "(null),'FlowLowPassFilterFre' "
    "INTERGER DEFAULT (null),'FlowNotchFilterOpenFlag' INTERGER DEFAULT (null),\t\t\t\t\t\t\t"
    "'FlowTHighPassFilterFre' INTERGER DEFAULT (null),'FlowTLowPassFilterFre' INTERGER DEFAULT (null),"
    "'FlowTNotchFilterOpenFlag' INTERGER DEFAULT (null),\t\t\t\t\t\t\t'ChestHighPassFilterFre' INTERGER "
    "DEFAULT "
    "(null),'ChestLowPassFilterFre' INTERGER DEFAULT (null),'ChestNotchFilterOpenFlag' INTERGER DEFAULT "
    "(null),"
    "\t\t\t\t\t\t\t'AbdomenHighPassFilterFre' INTERGER DEFAULT (null),'AbdomenLowPassFilterFre' INTERGER "
    "DEFAULT "
    "(null),'AbdomenNotchFilterOpenFlag' INTERGER DEFAULT (null),\t\t\t\t\t\t\t'HYPDropThresh' INTERGER "
    "DEFAULT "
    "(null),'APNDropThresh' INTERGER DEFAULT (null),'MinTime' INTERGER DEFAULT (null),'MaxTime' INTERGER "
    "DEFAULT "
    "(null),'IncludeSPO2Flag' INTERGER DEFAULT (null));";

// Four groups of three filter columns come first, followed by five criteria, which makes seventeen
// columns for the seventeen values of kDefaultRow.
constexpr const char* kInsertHead =
    "INSERT INTO RuleRespirationTable (FlowHighPassFilterFre, FlowLowPassFilterFre, FlowNotchFilterOpenFlag, "
    "FlowTHighPassFilterFre, FlowTLowPassFilterFre, FlowTNotchFilterOpenFlag, ChestHighPassFilterFre, "
    "ChestLowPassFilterFre, ChestNotchFilterOpenFlag, AbdomenHighPassFilterFre, AbdomenLowPassFilterFre, "
    "AbdomenNotchFilterOpenFlag, HYPDropThresh, APNDropThresh, MinTime, MaxTime, IncludeSPO2Flag) ";

// Each group of 0, 35, 1 sets the high-pass value, the low-pass value and the notch flag of one
// channel. The rest reads HYPDropThresh 70, APNDropThresh 10, MinTime 10, MaxTime 150 and
// IncludeSPO2Flag 1; here MinTime stands before MaxTime, unlike in UpdateInfo.
constexpr std::array<std::string_view, 1> kDefaultRow = {
    "VALUES (0, 35, 1, 0, 35, 1, 0, 35, 1, 0, 35, 1, 70, 10, 10, 150, 1)"};

// Looks columns up by name, so the differing order of MinTime and MaxTime in the SQL texts has no
// effect on reading.
RuleRes ReadRule(SQLiteStatement& st) {
    RuleRes rule;
    rule.FlowHighPassFilterFre = st.GetColumnInt("FlowHighPassFilterFre");
    rule.FlowLowPassFilterFre = st.GetColumnInt("FlowLowPassFilterFre");
    rule.FlowNotchFilterOpenFlag = st.GetColumnInt("FlowNotchFilterOpenFlag");
    rule.FlowTHighPassFilterFre = st.GetColumnInt("FlowTHighPassFilterFre");
    rule.FlowTLowPassFilterFre = st.GetColumnInt("FlowTLowPassFilterFre");
    rule.FlowTNotchFilterOpenFlag = st.GetColumnInt("FlowTNotchFilterOpenFlag");
    rule.ChestHighPassFilterFre = st.GetColumnInt("ChestHighPassFilterFre");
    rule.ChestLowPassFilterFre = st.GetColumnInt("ChestLowPassFilterFre");
    rule.ChestNotchFilterOpenFlag = st.GetColumnInt("ChestNotchFilterOpenFlag");
    rule.AbdomenHighPassFilterFre = st.GetColumnInt("AbdomenHighPassFilterFre");
    rule.AbdomenLowPassFilterFre = st.GetColumnInt("AbdomenLowPassFilterFre");
    rule.AbdomenNotchFilterOpenFlag = st.GetColumnInt("AbdomenNotchFilterOpenFlag");
    rule.HYPDropThresh = st.GetColumnInt("HYPDropThresh");
    rule.APNDropThresh = st.GetColumnInt("APNDropThresh");
    rule.MinTime = st.GetColumnInt("MinTime");
    rule.MaxTime = st.GetColumnInt("MaxTime");
    rule.IncludeSPO2Flag = st.GetColumnInt("IncludeSPO2Flag");
    return rule;
}

} // namespace

CRuleResEventDao::CRuleResEventDao(const std::filesystem::path& path) : CBaseDao("RuleResEventDao", path) {}

int CRuleResEventDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                              const std::filesystem::path& oldDatabasePath) {
    // This class adds no conversion of its own: the arguments go unchanged to the base class,
    // which does the copying.
    return UpgradeByCopy(newVersion, oldVersion, oldDatabasePath);
}

int CRuleResEventDao::CreateTable() {
    return CreateTableWithRows(kCreateSql, kInsertHead, kDefaultRow);
}

const char* CRuleResEventDao::GetTableName() const {
    return kTableName;
}

int CRuleResEventDao::GetAllInfo(std::vector<RuleRes>& out) {
    // The explicit std::string is needed because two plain character pointers cannot be joined
    // with +.
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {},
                    [&](SQLiteStatement& st) { out.push_back(ReadRule(st)); });
}

// The same query as the vector overload, but each row is assigned over the previous one instead of
// being collected.
int CRuleResEventDao::GetAllInfo(RuleRes& rule) {
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {},
                    [&](SQLiteStatement& st) { rule = ReadRule(st); });
}

// A caller can fill in just the five criteria, since the filter fields of `rule` are never looked
// at. No row is inserted when the table is empty.
int CRuleResEventDao::UpdateInfo(const RuleRes& rule) {
    // MaxTime is the third parameter and MinTime the fourth, as the SQL names them.
    return ExecBound("UPDATE " + std::string(GetTableName()) +
                         " SET HYPDropThresh=@HYPDropThresh, APNDropThresh=@APNDropThresh, MaxTime=@MaxTime, "
                         "MinTime=@MinTime, IncludeSPO2Flag=@IncludeSPO2Flag;",
                     [&](SQLiteStatement& st) {
                         st.BindInt(1, rule.HYPDropThresh);
                         st.BindInt(2, rule.APNDropThresh);
                         st.BindInt(3, rule.MaxTime);
                         st.BindInt(4, rule.MinTime);
                         st.BindInt(5, rule.IncludeSPO2Flag);
                     });
}

} // namespace QEL::VY7::DAL

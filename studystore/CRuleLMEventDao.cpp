/*
 * Stores leg movement criteria and the filter settings of the left and right channel in
 * RuleLegMovementTable. Creation adds one row of defaults, ReadRule converts rows for both read
 * methods, and UpdateInfo rewrites the criteria in place. The filter columns are written only by
 * table creation or by an upgrade, since the update leaves them out.
 */
#include "studystore/CRuleLMEventDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <array>
#include <string>
#include <string_view>

namespace QEL::VY7::DAL {

using Entity::RuleLM;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "RuleLegMovementTable";

// SQLite gives a declared type that contains INT integer affinity, so these columns keep whole
// numbers as integers. A column left out of an INSERT would hold NULL, which is why the default
// row names all twelve.
constexpr const char* kCreateSql =
    "CREATE TABLE 'RuleLegMovementTable' ('LeftMovementHighPassFilterFre' INTERGER DEFAULT (null),"
    "'LeftMovementLowPassFilterFre' INTERGER DEFAULT (null),'LeftNotchFilterOpenFlag' INTERGER DEFAULT "
    "(null),"
    "\t\t\t\t\t\t\t'RightMovementHighPassFilterFre' INTERGER DEFAULT (null),'RightMovementLowPassFilterFre' "
    "INTERGER DEFAULT (null),'RightNotchFilterOpenFlag' INTERGER DEFAULT (null),\t\t\t\t\t\t\t'Sensibility' "
    "INTERGER DEFAULT (null),'SingleMinTime' INTERGER DEFAULT (null),'SingleMaxTime' INTERGER DEFAULT (null),"
    "'PLMSMinTime' INTERGER DEFAULT (null),'PLMSMaxTime' INTERGER DEFAULT (null),'PLMSMinNumber' INTERGER "
    "DEFAULT (null));";

// Must list its columns in the order of the values in kDefaultRow. After the six filter values, 50
// is Sensibility, 500 and 10000 are SingleMinTime and SingleMaxTime, 5000 and 90000 are
// PLMSMinTime and PLMSMaxTime, and 4 is PLMSMinNumber.
constexpr const char* kInsertHead =
    "INSERT INTO RuleLegMovementTable (LeftMovementHighPassFilterFre, LeftMovementLowPassFilterFre, "
    "LeftNotchFilterOpenFlag, RightMovementHighPassFilterFre, RightMovementLowPassFilterFre, "
    "RightNotchFilterOpenFlag, Sensibility, SingleMinTime, SingleMaxTime, PLMSMinTime, PLMSMaxTime, "
    "PLMSMinNumber) ";

constexpr std::array<std::string_view, 1> kDefaultRow = {
    "VALUES (0, 35, 1, 0, 35, 1, 50, 500, 10000, 5000, 90000, 4);"};

// Shared by both GetAllInfo overloads, so a new column needs reading in one place only. The
// unnamed namespace keeps this function apart from the ReadRule of the other rule classes.
RuleLM ReadRule(SQLiteStatement& st) {
    RuleLM rule;
    rule.LeftMovementHighPassFilterFre = st.GetColumnInt("LeftMovementHighPassFilterFre");
    rule.LeftMovementLowPassFilterFre = st.GetColumnInt("LeftMovementLowPassFilterFre");
    rule.LeftNotchFilterOpenFlag = st.GetColumnInt("LeftNotchFilterOpenFlag");
    rule.RightMovementHighPassFilterFre = st.GetColumnInt("RightMovementHighPassFilterFre");
    rule.RightMovementLowPassFilterFre = st.GetColumnInt("RightMovementLowPassFilterFre");
    rule.RightNotchFilterOpenFlag = st.GetColumnInt("RightNotchFilterOpenFlag");
    rule.Sensibility = st.GetColumnInt("Sensibility");
    rule.SingleMinTime = st.GetColumnInt("SingleMinTime");
    rule.SingleMaxTime = st.GetColumnInt("SingleMaxTime");
    rule.PLMSMinTime = st.GetColumnInt("PLMSMinTime");
    rule.PLMSMaxTime = st.GetColumnInt("PLMSMaxTime");
    rule.PLMSMinNumber = st.GetColumnInt("PLMSMinNumber");
    return rule;
}

} // namespace

CRuleLMEventDao::CRuleLMEventDao(const std::filesystem::path& path) : CBaseDao("RuleLMEventDao", path) {}

int CRuleLMEventDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                             const std::filesystem::path& oldDatabasePath) {
    return UpgradeByCopy(newVersion, oldVersion, oldDatabasePath);
}

int CRuleLMEventDao::CreateTable() {
    return CreateTableWithRows(kCreateSql, kInsertHead, kDefaultRow);
}

const char* CRuleLMEventDao::GetTableName() const {
    return kTableName;
}

// `out` is not cleared: a second call with the same vector adds the rows again behind the first
// set.
int CRuleLMEventDao::GetAllInfo(std::vector<RuleLM>& out) {
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {},
                    [&](SQLiteStatement& st) { out.push_back(ReadRule(st)); });
}

// Suited to the usual table of one row. With several, each replaces the one before it, and with
// none `rule` is not assigned.
int CRuleLMEventDao::GetAllInfo(RuleLM& rule) {
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {},
                    [&](SQLiteStatement& st) { rule = ReadRule(st); });
}

// Applies to all rows, as the statement has no WHERE clause, and adds none to an empty table.
int CRuleLMEventDao::UpdateInfo(const RuleLM& rule) {
    return ExecBound(
        "UPDATE " + std::string(GetTableName()) +
            " SET Sensibility=@Sensibility, SingleMinTime=@SingleMinTime, SingleMaxTime=@SingleMaxTime,"
            "\t\t\t\t\t\t\t PLMSMinTime=@PLMSMinTime, PLMSMaxTime=@PLMSMaxTime, "
            "PLMSMinNumber=@PLMSMinNumber;",
        [&](SQLiteStatement& st) {
            // Indexes count the @ parameters in the order in which the SET list first names them,
            // so @PLMSMinTime is 4. A parameter added in the middle shifts all indexes after it.
            st.BindInt(1, rule.Sensibility);
            st.BindInt(2, rule.SingleMinTime);
            st.BindInt(3, rule.SingleMaxTime);
            st.BindInt(4, rule.PLMSMinTime);
            st.BindInt(5, rule.PLMSMaxTime);
            st.BindInt(6, rule.PLMSMinNumber);
        });
}

} // namespace QEL::VY7::DAL

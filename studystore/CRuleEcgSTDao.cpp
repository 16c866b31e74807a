/*
 * Stores a set of five ST measuring points in RuleEcgSTTable and reads it back. Reading takes the
 * first row while writing covers all of them, so an update followed by a read returns what was
 * written as long as a row exists. Columns are read by position, which ties the CREATE text to the
 * field order of RuleEcgST.
 */
#include "studystore/CRuleEcgSTDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

using Entity::RuleEcgST;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "RuleEcgSTTable";

constexpr const char* kCreateSql =
    "CREATE TABLE 'RuleEcgSTTable' ( 'QRS_Num' INTEGER DEFAULT (null),'ST_I' INTEGER DEFAULT (null),"
    "\t\t\t\t\t\t'ST_J' INTEGER DEFAULT (null),'ST_ST' INTEGER DEFAULT (null),'ST_K' INTEGER DEFAULT "
    "(null));";

constexpr const char* kInsertHead = "INSERT INTO RuleEcgSTTable (QRS_Num,ST_I,ST_J,ST_ST,ST_K) ";

constexpr std::array<std::string_view, 1> kDefaultRow = {"VALUES (8,-75,69,132,171)"};

} // namespace

CRuleEcgSTDao::CRuleEcgSTDao(const std::filesystem::path& path) : CBaseDao("RuleEcgSTDao", path) {}

int CRuleEcgSTDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                           const std::filesystem::path& oldDatabasePath) {
    return UpgradeByCopy(newVersion, oldVersion, oldDatabasePath);
}

int CRuleEcgSTDao::CreateTable() {
    return CreateTableWithRows(kCreateSql, kInsertHead, kDefaultRow);
}

const char* CRuleEcgSTDao::GetTableName() const {
    return kTableName;
}

int CRuleEcgSTDao::GetRuleEcgST(RuleEcgST& rule) {
    bool read = false;
    // Filled in place of `rule`, so a read that fails after its first row leaves the caller's
    // record as it was.
    RuleEcgST first;
    const int result = ReadRows("SELECT * FROM RuleEcgSTTable ", {}, [&](SQLiteStatement& st) {
        // The callback returns nothing and so cannot end the scan; later rows are passed over
        // instead.
        if (read)
            return;
        // With the default row, indexes 0 to 4 deliver 8, -75, 69, 132 and 171, in the column
        // order of kCreateSql.
        first = RuleEcgST{st.GetColumnInt(0), st.GetColumnInt(1), st.GetColumnInt(2), st.GetColumnInt(3),
                          st.GetColumnInt(4)};
        read = true;
    });
    // `read` catches the empty table, whatever ReadRows returns for a query without rows.
    if (!result || !read)
        return 0;
    rule = first;
    return 1;
}

int CRuleEcgSTDao::UpdateEcgST(const RuleEcgST& rule) {
    return ExecBound("UPDATE RuleEcgSTTable SET QRS_Num = ?1, ST_I = ?2, ST_J = ?3, ST_ST = ?4, ST_K = ?5",
                     [&](SQLiteStatement& st) {
                         st.BindInt(1, rule.QRS_Num);
                         st.BindInt(2, rule.ST_I);
                         st.BindInt(3, rule.ST_J);
                         st.BindInt(4, rule.ST_ST);
                         st.BindInt(5, rule.ST_K);
                     });
}

} // namespace QEL::VY7::DAL

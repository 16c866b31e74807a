/*
 * Keeps ECG event limits and filter settings in RuleECGTable, which is created together with one
 * default row. Reads select the whole table and turn each row into a RuleEcgEvent through
 * ReadRule, either gathering all rows or keeping the last one. Updates change rows that already
 * exist and insert none, so the table and its row must be there before an update can store
 * anything.
 */
#include "studystore/CRuleEcgEventDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <array>
#include <string>
#include <string_view>

namespace QEL::VY7::DAL {

using Entity::RuleEcgEvent;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "RuleECGTable";

constexpr const char* kCreateSql =
    "CREATE TABLE 'RuleECGTable' ('LL_RAHighPassFilterFre' INTERGER DEFAULT (null),'LL_RALowPassFilterFre' "
    "INTERGER DEFAULT (null),'LL_RANotchFilterOpenFlag' INTERGER DEFAULT (null),\t\t\t\t\t\t\t"
    "'LA_RAHighPassFilterFre' INTERGER DEFAULT (null),'LA_RALowPassFilterFre' INTERGER DEFAULT (null),"
    "'LA_RANotchFilterOpenFlag' INTERGER DEFAULT (null),\t\t\t\t\t\t\t'Bradycardia' INTERGER DEFAULT (null),"
    "'Tachycardia' INTERGER DEFAULT (null),'HeartPause' INTERGER DEFAULT (null),'InsistBeat' INTERGER "
    "DEFAULT "
    "(null),'WaveWidth' INTERGER DEFAULT (null),'HeartRate' INTERGER DEFAULT (null));";

// The column order here gives the numbers in kDefaultRow their meaning: the first six fill the
// filter columns, then 40 goes to Bradycardia, 90 to Tachycardia, and the final 100 to HeartRate.
constexpr const char* kInsertHead =
    "INSERT INTO RuleECGTable (LL_RAHighPassFilterFre, LL_RALowPassFilterFre, LL_RANotchFilterOpenFlag, "
    "LA_RAHighPassFilterFre, LA_RALowPassFilterFre, LA_RANotchFilterOpenFlag, Bradycardia, Tachycardia, "
    "HeartPause, InsistBeat, WaveWidth, HeartRate) ";

constexpr std::array<std::string_view, 1> kDefaultRow = {
    "VALUES (0, 35, 1, 0, 35, 1, 40, 90, 3, 3, 120, 100)"};

// Columns are fetched by name, so the result does not depend on the order in which SELECT *
// delivers them. A renamed column has to be changed here and in both SQL texts above, and for a
// limit also in UpdateInfo.
RuleEcgEvent ReadRule(SQLiteStatement& st) {
    RuleEcgEvent rule;
    rule.LL_RAHighPassFilterFre = st.GetColumnInt("LL_RAHighPassFilterFre");
    rule.LL_RALowPassFilterFre = st.GetColumnInt("LL_RALowPassFilterFre");
    rule.LL_RANotchFilterOpenFlag = st.GetColumnInt("LL_RANotchFilterOpenFlag");
    rule.LA_RAHighPassFilterFre = st.GetColumnInt("LA_RAHighPassFilterFre");
    rule.LA_RALowPassFilterFre = st.GetColumnInt("LA_RALowPassFilterFre");
    rule.LA_RANotchFilterOpenFlag = st.GetColumnInt("LA_RANotchFilterOpenFlag");
    rule.Bradycardia = st.GetColumnInt("Bradycardia");
    rule.Tachycardia = st.GetColumnInt("Tachycardia");
    rule.HeartPause = st.GetColumnInt("HeartPause");
    rule.InsistBeat = st.GetColumnInt("InsistBeat");
    rule.WaveWidth = st.GetColumnInt("WaveWidth");
    rule.HeartRate = st.GetColumnInt("HeartRate");
    return rule;
}

} // namespace

CRuleEcgEventDao::CRuleEcgEventDao(const std::filesystem::path& path) : CBaseDao("RuleEcgEventDao", path) {}

int CRuleEcgEventDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                              const std::filesystem::path& oldDatabasePath) {
    return UpgradeByCopy(newVersion, oldVersion, oldDatabasePath);
}

int CRuleEcgEventDao::CreateTable() {
    return CreateTableWithRows(kCreateSql, kInsertHead, kDefaultRow);
}

const char* CRuleEcgEventDao::GetTableName() const {
    return kTableName;
}

// Rows are appended to whatever `out` already holds, so a caller that reuses a vector has to empty
// it first.
int CRuleEcgEventDao::GetAllInfo(std::vector<RuleEcgEvent>& out) {
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {},
                    [&](SQLiteStatement& st) { out.push_back(ReadRule(st)); });
}

// Each row overwrites `rule`, so the last one delivered stays; with no rows the caller's values
// remain.
int CRuleEcgEventDao::GetAllInfo(RuleEcgEvent& rule) {
    return ReadRows("SELECT * FROM " + std::string(GetTableName()), {},
                    [&](SQLiteStatement& st) { rule = ReadRule(st); });
}

// Without a WHERE clause every row gets the same six limits. The filter fields of `rule` are
// ignored.
int CRuleEcgEventDao::UpdateInfo(const RuleEcgEvent& rule) {
    return ExecBound("UPDATE " + std::string(GetTableName()) +
                         " SET Bradycardia=@Bradycardia, Tachycardia=@Tachycardia, HeartPause=@HeartPause,"
                         "\t\t\t\t\t\t\t InsistBeat=@InsistBeat, WaveWidth=@WaveWidth, HeartRate=@HeartRate;",
                     [&](SQLiteStatement& st) {
                         // SQLite numbers named parameters from 1 in order of first appearance, so
                         // these indexes follow the SET list: @HeartPause comes third and takes
                         // index 3. Reordering one side alone would store values in the wrong
                         // columns.
                         st.BindInt(1, rule.Bradycardia);
                         st.BindInt(2, rule.Tachycardia);
                         st.BindInt(3, rule.HeartPause);
                         st.BindInt(4, rule.InsistBeat);
                         st.BindInt(5, rule.WaveWidth);
                         st.BindInt(6, rule.HeartRate);
                     });
}

} // namespace QEL::VY7::DAL

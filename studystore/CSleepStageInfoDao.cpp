/*
 * Reads and edits the stage catalogue of one analysis through the helpers of CBaseDao, with
 * CStageRow translating between rows and records. Creation is split: CreateTable here reports
 * success without touching the database, and a derived class passes its own VALUES clauses to
 * CreateWithDefaultRows. Reading and updating need that table to be in place first.
 */
#include "studystore/CSleepStageInfoDao.h"

#include "studystore/internal/CStageRow.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::SleepStageInfo;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "SleepStageTypeTable";

// There is no IF NOT EXISTS, so SQLite rejects the statement when the table is already there, and
// the default rows are not added twice.
constexpr std::string_view kCreateSql =
    "CREATE TABLE 'SleepStageTypeTable' ('SleepType_Type' TEXT DEFAULT (null),'SleepType_Number' INTEGER "
    "DEFAULT (null),'SleepType_Subtype' TEXT DEFAULT (null),\t\t\t\t\t'SleepType_SubtypeNumber' INTEGER "
    "DEFAULT (null),'SleepType_SubtypeLabel' TEXT DEFAULT (null),'MarkerType' INTEGER DEFAULT "
    "(null),\t\t\t\t\t'SleepType_SubtypeColor' INTEGER DEFAULT (null),'SleepType_SubtypeShortCutKey' TEXT "
    "DEFAULT (null),'AdultMarker' INTEGER DEFAULT (null));";

// The clauses of the derived classes are positional: nine values in exactly this column order.
constexpr std::string_view kInsertHead =
    "INSERT INTO SleepStageTypeTable (SleepType_Type,  SleepType_Number,  SleepType_Subtype,  "
    "SleepType_SubtypeNumber,  SleepType_SubtypeLabel, MarkerType, SleepType_SubtypeColor, "
    "SleepType_SubtypeShortCutKey, AdultMarker)";

} // namespace

CSleepStageInfoDao::CSleepStageInfoDao(const std::filesystem::path& path)
    : CBaseDao("SleepStageInfoDao", path) {}

CSleepStageInfoDao::CSleepStageInfoDao(const char* logName, const std::filesystem::path& path)
    : CBaseDao(logName, path) {}

int CSleepStageInfoDao::CreateTable() {
    return 1;
}

const char* CSleepStageInfoDao::GetTableName() const {
    return kTableName;
}

int CSleepStageInfoDao::CreateWithDefaultRows(std::span<const std::string_view> valuesClauses,
                                              std::source_location where) {
    return CreateTableWithRows(kCreateSql, kInsertHead, valuesClauses, where);
}

int CSleepStageInfoDao::GetAllStageInfo(std::vector<SleepStageInfo>& out) {
    // The table has no baseline or order column, so the row reader is told not to look for them.
    return ReadRows(std::string("SELECT * FROM ") + GetTableName(), {}, [&](SQLiteStatement& st) {
        out.push_back(CStageRow::Read(st, CStageRow::OrderColumns::Absent));
    });
}

int CSleepStageInfoDao::UpdateStageInfo(const std::vector<SleepStageInfo>& stages) {
    return RunBatch(CStageRow::UpdateSql(GetTableName()), stages.size(),
                    [&](SQLiteStatement& st, std::size_t i) {
                        CStageRow::BindUpdate(st, stages[i]);
                        return true;
                    });
}

} // namespace QEL::VY7::DAL

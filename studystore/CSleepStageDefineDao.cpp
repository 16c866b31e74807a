/*
 * Reads and updates the sleep stage definitions in SleepStageDefineTable and gives derived classes
 * the means to create it. A derived class passes its own VALUES clauses to CreateWithDefaultRows,
 * which joins them with the CREATE text and INSERT head kept here. Reading and updating hand the
 * row layout over to CStageRow.
 */
#include "studystore/CSleepStageDefineDao.h"

#include "studystore/internal/CStageRow.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::SleepStageInfo;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "SleepStageDefineTable";

constexpr std::string_view kCreateSql =
    "CREATE TABLE 'SleepStageDefineTable' ('SleepType_Type' TEXT DEFAULT (null),'SleepType_Number' INTEGER "
    "DEFAULT (null),'SleepType_Subtype' TEXT DEFAULT (null),\t\t\t\t\t'SleepType_SubtypeNumber' INTEGER "
    "DEFAULT (null),'SleepType_SubtypeLabel' TEXT DEFAULT (null),'MarkerType' INTEGER DEFAULT "
    "(null),\t\t\t\t\t'SleepType_SubtypeColor' INTEGER DEFAULT (null),'SleepType_SubtypeShortCutKey' TEXT "
    "DEFAULT (null),'AdultMarker' INTEGER DEFAULT (null),\t\t\t\t\t'ShowOrder' INTEGER DEFAULT "
    "(null),'IsBaseline' BOOL DEFAULT (null));";

// Each VALUES clause of a derived class must supply eleven values in this column order, ending
// with ShowOrder and IsBaseline.
constexpr std::string_view kInsertHead =
    "INSERT INTO SleepStageDefineTable (SleepType_Type,  SleepType_Number,  SleepType_Subtype,  "
    "SleepType_SubtypeNumber,  SleepType_SubtypeLabel, MarkerType, SleepType_SubtypeColor, "
    "SleepType_SubtypeShortCutKey, AdultMarker, ShowOrder, IsBaseline)";

} // namespace

CSleepStageDefineDao::CSleepStageDefineDao(const std::filesystem::path& path)
    : CBaseDao("SleepStageDefineDao", path) {}

CSleepStageDefineDao::CSleepStageDefineDao(const char* logName, const std::filesystem::path& path)
    : CBaseDao(logName, path) {}

// Reports success without touching the database, because this class has no default rows of its own
// to insert.
int CSleepStageDefineDao::CreateTable() {
    return 1;
}

const char* CSleepStageDefineDao::GetTableName() const {
    return kTableName;
}

// `where` is passed on so that the base class receives the call site of the derived class and not
// this line.
int CSleepStageDefineDao::CreateWithDefaultRows(std::span<const std::string_view> valuesClauses,
                                                std::source_location where) {
    return CreateTableWithRows(kCreateSql, kInsertHead, valuesClauses, where);
}

int CSleepStageDefineDao::GetAllStageInfo(std::vector<SleepStageInfo>& out) {
    return ReadRows(std::string("SELECT * FROM ") + GetTableName(), {}, [&](SQLiteStatement& st) {
        // The CREATE text above includes ShowOrder and IsBaseline, so the reader is told that the
        // order columns are present.
        out.push_back(CStageRow::Read(st, CStageRow::OrderColumns::Present));
    });
}

int CSleepStageDefineDao::UpdateStageInfo(const SleepStageInfo& stage) {
    // The SQL text and the binding both come from CStageRow, since the parameter indexes have to
    // match the statement.
    return ExecBound(CStageRow::UpdateSql(GetTableName()),
                     [&](SQLiteStatement& st) { CStageRow::BindUpdate(st, stage); });
}

} // namespace QEL::VY7::DAL

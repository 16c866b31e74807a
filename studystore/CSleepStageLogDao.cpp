/*
 * Stores and reads scored epochs, one row per call or many in a batch, with FrameIndex as the key
 * that ties a row to its epoch. Inserts do not look for an existing row, while AddorUpdateEventLog
 * counts the rows of the frame first and then picks an update or an insert. The table must exist
 * before the other methods are called; creating it again does no harm.
 */
#include "studystore/CSleepStageLogDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

namespace QEL::VY7::DAL {

using Entity::SleepStageLog;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "SleepStageLogTable";

constexpr const char* kCreateSql = "CREATE TABLE IF NOT EXISTS 'SleepStageLogTable' ("
                                   "'SleepLog_ConfirmedFlag' BOOL DEFAULT (null),"
                                   "'SleepLog_FrameIndex' INTEGER DEFAULT (null),"
                                   "'SleepLog_SleepStage' INTEGER DEFAULT (null),"
                                   "'SleepLog_MarkerType' INTEGER DEFAULT (null))";

// Plain question marks are numbered from left to right, so BindRow has to follow this column list.
constexpr const char* kInsertSql =
    "INSERT INTO SleepStageLogTable (SleepLog_ConfirmedFlag, SleepLog_FrameIndex, "
    "SleepLog_SleepStage,SleepLog_MarkerType)VALUES(?, ?, ?, ?);";

// The frame is the search key and comes last as ?4, unlike in the insert, where it is second;
// hence the separate BindUpdate.
constexpr const char* kUpdateSql = "UPDATE SleepStageLogTable SET SleepLog_ConfirmedFlag = ?1, "
                                   "SleepLog_SleepStage = ?2, SleepLog_MarkerType = ?3 "
                                   "WHERE SleepLog_FrameIndex = ?4";

void BindRow(SQLiteStatement& st, const SleepStageLog& log) {
    st.BindInt(1, log.ConfirmedFlag);
    st.BindInt(2, log.FrameIndex);
    st.BindInt(3, log.SleepStage);
    st.BindInt(4, log.MarkerType);
}

void BindUpdate(SQLiteStatement& st, const SleepStageLog& log) {
    st.BindInt(1, log.ConfirmedFlag);
    st.BindInt(2, log.SleepStage);
    st.BindInt(3, log.MarkerType);
    st.BindInt(4, log.FrameIndex);
}

} // namespace

CSleepStageLogDao::CSleepStageLogDao(const std::filesystem::path& path)
    : CBaseDao("SleepStageLogDao", path) {}

int CSleepStageLogDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                               const std::filesystem::path& oldDatabasePath) {
    return UpgradeByCopy(newVersion, oldVersion, oldDatabasePath);
}

int CSleepStageLogDao::CreateTable() {
    return ExecBound(kCreateSql);
}

const char* CSleepStageLogDao::GetTableName() const {
    return kTableName;
}

int CSleepStageLogDao::AddOneEventLog(const SleepStageLog& log) {
    return ExecBound(kInsertSql, [&](SQLiteStatement& st) { BindRow(st, log); });
}

int CSleepStageLogDao::AddManyEventLog(const SleepStageLog* logs, int count) {
    // A null array is accepted when count is 0. A negative count must stop here, because the cast
    // to size_t below would turn -1 into a huge number of rows.
    if (count < 0 || (count > 0 && !logs)) {
        LogFailure("invalid epoch array", std::source_location::current());
        return 0;
    }
    return RunBatch(kInsertSql, static_cast<std::size_t>(count), [&](SQLiteStatement& st, std::size_t i) {
        BindRow(st, logs[i]);
        return true;
    });
}

int CSleepStageLogDao::UpdateOneEventLogByFrame(const SleepStageLog& log) {
    return ExecBound(kUpdateSql, [&](SQLiteStatement& st) { BindUpdate(st, log); });
}

int CSleepStageLogDao::AddorUpdateEventLog(const SleepStageLog& log) {
    int rows = 0;
    // A failed count ends the call, so that it is not mistaken for "no row" and answered with a
    // duplicate insert.
    if (!ReadRows(
            "SELECT COUNT(*) FROM SleepStageLogTable WHERE SleepLog_FrameIndex = ?1;",
            [&](SQLiteStatement& st) { st.BindInt(1, log.FrameIndex); },
            [&](SQLiteStatement& st) { rows = st.GetColumnInt(0); }))
        return 0;
    // The update reaches each row of the frame: with two rows for frame 12 the count is 2 and both
    // get the new stage.
    if (rows > 0)
        return ExecBound(kUpdateSql, [&](SQLiteStatement& st) { BindUpdate(st, log); });
    // The frame is the first column in this insert, so BindRow, which binds it second, does not
    // fit here.
    return ExecBound("INSERT INTO SleepStageLogTable (SleepLog_FrameIndex, SleepLog_ConfirmedFlag, "
                     "SleepLog_SleepStage, SleepLog_MarkerType) VALUES (?1, ?2, ?3, ?4);",
                     [&](SQLiteStatement& st) {
                         st.BindInt(1, log.FrameIndex);
                         st.BindInt(2, log.ConfirmedFlag);
                         st.BindInt(3, log.SleepStage);
                         st.BindInt(4, log.MarkerType);
                     });
}

int CSleepStageLogDao::GetAllEventLog(std::vector<SleepStageLog>& out) {
    // Result columns count from 0 in the order of this list, whereas bound parameters count from
    // 1. Without ORDER BY the rows are not sorted by frame.
    return ReadRows(
        "SELECT SleepLog_ConfirmedFlag, SleepLog_FrameIndex, SleepLog_SleepStage, SleepLog_MarkerType "
        "FROM SleepStageLogTable;",
        {}, [&](SQLiteStatement& st) {
            SleepStageLog log;
            log.ConfirmedFlag = st.GetColumnInt(0);
            log.FrameIndex = st.GetColumnInt(1);
            log.SleepStage = st.GetColumnInt(2);
            log.MarkerType = st.GetColumnInt(3);
            out.push_back(log);
        });
}

} // namespace QEL::VY7::DAL

/*
 * Stores, changes and reads the markers placed in a study by handing SQL to the base class:
 * ExecBound runs one statement, RunBatch one statement for many rows, ReadRows a query with a
 * callback for each row. Both the upgrade and the public copy go through CopyColumns, which reads
 * another database file attached to the same connection. The table must already exist before
 * either copy. Nothing in the schema makes IDs unique, so statements that select by ID act on
 * every row carrying it.
 */
#include "studystore/CTechnicianMarkerLogDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <system_error>

namespace QEL::VY7::DAL {

using Entity::TechnMarkerLog;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "TechnicianMarkerLogTable";

// The ID is a plain INTEGER without PRIMARY KEY or UNIQUE, so bulk-inserted or copied rows may
// repeat an ID already present. IF NOT EXISTS leaves an existing table as it is, even one that
// still has only the four older columns.
constexpr const char* kCreateSql = "CREATE TABLE IF NOT EXISTS 'TechnicianMarkerLogTable' ("
                                   "'TechnicianMarkerLogID' INTEGER,"
                                   "'TechnicianMarkerLogTime' INTEGER DEFAULT (0),"
                                   "'TechnicianMarkerLogSubtypeNum' INTEGER,"
                                   "'TechnicianMarkerLogMarkerType' INTEGER DEFAULT (0),"
                                   "'BioCalibrationStatus' INTEGER DEFAULT (-1))";

// The column order is a contract with ReadMarker, which reads by position. The text has no closing
// semicolon, so that each reader can append its own WHERE clause.
constexpr const char* kSelectSql =
    "SELECT TechnicianMarkerLogID, TechnicianMarkerLogTime, TechnicianMarkerLogSubtypeNum, "
    "TechnicianMarkerLogMarkerType, BioCalibrationStatus FROM TechnicianMarkerLogTable";

// Positions 0 to 4 follow kSelectSql; a column added or moved there must be added or moved here
// too.
TechnMarkerLog ReadMarker(SQLiteStatement& st) {
    TechnMarkerLog marker;
    marker.ID = st.GetColumnInt(0);
    marker.Time = st.GetColumnInt(1);
    marker.SubtypeNum = st.GetColumnInt(2);
    marker.MarkerType = st.GetColumnInt(3);
    marker.BioCalibrationStatus = st.GetColumnInt(4);
    return marker;
}

} // namespace

CTechnicianMarkerLogDao::CTechnicianMarkerLogDao(const std::filesystem::path& path)
    : CBaseDao("TechnicianMarkerLogDao", path) {}

int CTechnicianMarkerLogDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                                     const std::filesystem::path& oldDatabasePath) {
    // Only the step from 0 to 1 has work to do. For other version pairs the result is 1, and the
    // old file is not even looked at.
    if (newVersion != 1 || oldVersion != 0)
        return 1;
    // Replacing rather than appending means that a repeated upgrade does not double the rows.
    return CopyColumns(oldDatabasePath, true);
}

int CTechnicianMarkerLogDao::CreateTable() {
    return ExecBound(kCreateSql);
}

const char* CTechnicianMarkerLogDao::GetTableName() const {
    return kTableName;
}

// MAX without GROUP BY gives exactly one row even on an empty table, so the INSERT has a row to
// write there too. With IDs 1, 2 and 7 the new one is 8; on an empty table MAX + 1 is NULL and
// IFNULL turns it into 1. Deleting the row with the largest ID makes its number available again.
int CTechnicianMarkerLogDao::AddOneMarkerLog(const TechnMarkerLog& marker) {
    // ID chosen and row written in one statement, so two writers cannot share an ID.
    return ExecBound("INSERT INTO TechnicianMarkerLogTable (TechnicianMarkerLogID, TechnicianMarkerLogTime, "
                     "TechnicianMarkerLogSubtypeNum, TechnicianMarkerLogMarkerType, BioCalibrationStatus) "
                     "SELECT IFNULL(MAX(TechnicianMarkerLogID) + 1, 1), ?1, ?2, ?3, ?4 "
                     "FROM TechnicianMarkerLogTable;",
                     [&](SQLiteStatement& st) {
                         st.BindInt(1, marker.Time);
                         st.BindInt(2, marker.SubtypeNum);
                         st.BindInt(3, marker.MarkerType);
                         st.BindInt(4, marker.BioCalibrationStatus);
                     });
}

int CTechnicianMarkerLogDao::AddManyMarkerLog(const TechnMarkerLog* markers, int count) {
    // A null array is accepted only with a count of 0. Negative counts must stop here, because the
    // cast to size_t below would turn -1 into an enormous row count.
    if (count < 0 || (count > 0 && !markers)) {
        LogFailure("invalid marker array", std::source_location::current());
        return 0;
    }
    return RunBatch("INSERT INTO TechnicianMarkerLogTable (TechnicianMarkerLogID, TechnicianMarkerLogTime, "
                    "TechnicianMarkerLogSubtypeNum, TechnicianMarkerLogMarkerType, BioCalibrationStatus) "
                    "VALUES(?, ?, ?, ?, ?);",
                    static_cast<std::size_t>(count), [&](SQLiteStatement& st, std::size_t i) {
                        // Unlike in AddOneMarkerLog, the caller chooses the ID, and it is not
                        // compared with those already stored.
                        st.BindInt(1, markers[i].ID);
                        st.BindInt(2, markers[i].Time);
                        st.BindInt(3, markers[i].SubtypeNum);
                        st.BindInt(4, markers[i].MarkerType);
                        st.BindInt(5, markers[i].BioCalibrationStatus);
                        return true;
                    });
}

int CTechnicianMarkerLogDao::GetAllMarkerLog(std::vector<TechnMarkerLog>& out) {
    return ReadRows(std::string(kSelectSql) + ";", {},
                    [&](SQLiteStatement& st) { out.push_back(ReadMarker(st)); });
}

int CTechnicianMarkerLogDao::GetMarkerBySubType(int subtype, std::vector<TechnMarkerLog>& out) {
    return ReadRows(
        std::string(kSelectSql) + " WHERE TechnicianMarkerLogSubtypeNum = ?1;",
        [&](SQLiteStatement& st) { st.BindInt(1, subtype); },
        [&](SQLiteStatement& st) { out.push_back(ReadMarker(st)); });
}

// The result tells whether the query ran, not whether a row matched. A caller that must know
// presets `out` with an ID that cannot occur and compares afterwards.
int CTechnicianMarkerLogDao::GetMarkerLogByID(int id, TechnMarkerLog& out) {
    return ReadRows(
        std::string(kSelectSql) + " WHERE TechnicianMarkerLogID = ?1;",
        [&](SQLiteStatement& st) { st.BindInt(1, id); }, [&](SQLiteStatement& st) { out = ReadMarker(st); });
}

int CTechnicianMarkerLogDao::GetMaxID(int& id) {
    // MAX over an empty table still returns one row, holding NULL, which reads as 0. The local
    // variable keeps the caller's `id` unchanged when the query fails.
    int maxId = 0;
    if (!ReadRows("SELECT MAX(TechnicianMarkerLogID) FROM TechnicianMarkerLogTable;", {},
                  [&](SQLiteStatement& st) { maxId = st.GetColumnInt(0); }))
        return 0;
    id = maxId;
    return 1;
}

int CTechnicianMarkerLogDao::UpdateMarkerLog(const TechnMarkerLog& marker) {
    // SQLite numbers named parameters by first appearance in the text: the time is 1 and the ID,
    // named last in the WHERE clause, is 5. Reordering the SET list therefore means renumbering
    // the binds.
    return ExecBound(
        "UPDATE TechnicianMarkerLogTable SET TechnicianMarkerLogTime = @TechnicianMarkerLogTime, "
        "TechnicianMarkerLogSubtypeNum = @TechnicianMarkerLogSubtypeNum, "
        "TechnicianMarkerLogMarkerType = @TechnicianMarkerLogMarkerType, "
        "BioCalibrationStatus = @BioCalibrationStatus "
        "WHERE TechnicianMarkerLogID=@TechnicianMarkerLogID;",
        [&](SQLiteStatement& st) {
            st.BindInt(1, marker.Time);
            st.BindInt(2, marker.SubtypeNum);
            st.BindInt(3, marker.MarkerType);
            st.BindInt(4, marker.BioCalibrationStatus);
            st.BindInt(5, marker.ID);
        });
}

int CTechnicianMarkerLogDao::UpdateMarkerLogTimeByID(int id, int time) {
    return ExecBound("UPDATE TechnicianMarkerLogTable SET TechnicianMarkerLogTime = @TechnicianMarkerLogTime "
                     "WHERE TechnicianMarkerLogID=@TechnicianMarkerLogID;",
                     [&](SQLiteStatement& st) {
                         st.BindInt(1, time);
                         st.BindInt(2, id);
                     });
}

int CTechnicianMarkerLogDao::DeleteMarkerLog(int id) {
    return ExecBound("DELETE FROM TechnicianMarkerLogTable WHERE TechnicianMarkerLogID = ?1",
                     [&](SQLiteStatement& st) { st.BindInt(1, id); });
}

int CTechnicianMarkerLogDao::CopyTableColumn(const std::filesystem::path& oldDatabasePath) {
    return CopyColumns(oldDatabasePath, false);
}

int CTechnicianMarkerLogDao::CopyColumns(const std::filesystem::path& oldDatabasePath, bool replace) {
    // The copy fills an existing table and does not create one, so CreateTable has to come first.
    if (!IsTableExist(kTableName))
        return 0;
    std::error_code ec;
    // The error_code overload turns a file system error into false instead of an exception, so an
    // unreadable path ends in the same logged failure as a missing file.
    if (!std::filesystem::is_regular_file(oldDatabasePath, ec)) {
        // ATTACH would create an empty file at a mistyped path.
        LogFailure("old database missing", std::source_location::current());
        return 0;
    }
    // Attaching comes before the transaction and detaching after it, since SQLite refuses to
    // detach a database that an open transaction is using.
    if (!ExecBound("ATTACH DATABASE ?1 AS SRCDB;",
                   [&](SQLiteStatement& st) { st.BindString(1, oldDatabasePath.string()); }))
        return 0;
    const int copied = RunInTransaction([&](SQLiteStatement& st) {
        // The deletion shares the transaction with the insert, so a failed insert also brings the
        // deleted rows back.
        if (replace)
            st.ExecuteSql(std::string("DELETE FROM TechnicianMarkerLogTable;"));
        // The version-0 table has the first four columns; BioCalibrationStatus takes its default.
        st.ExecuteSql(
            std::string("INSERT INTO TechnicianMarkerLogTable (TechnicianMarkerLogID, "
                        "TechnicianMarkerLogTime, TechnicianMarkerLogSubtypeNum, "
                        "TechnicianMarkerLogMarkerType) SELECT * FROM SRCDB.TechnicianMarkerLogTable;"));
    });
    // Detached also after a failed copy, so that the connection can attach again.
    const int detached = ExecBound("DETACH DATABASE SRCDB;");
    // Both steps must succeed for a result of 1. If only the detach fails, the result is 0
    // although the copied rows stay.
    return copied && detached ? 1 : 0;
}

} // namespace QEL::VY7::DAL

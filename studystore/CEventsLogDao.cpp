/*
 * Stores events as rows of EventsLogTable and adds, changes, reads and deletes them through the
 * statement helpers inherited from CBaseDao. A method passes its SQL text to a helper, where
 * needed with callbacks that bind the parameters or take over the current row; whole events pass
 * through BindEvent and ReadEvent. The batch insert works in three steps: it loads the stored
 * events into a conflict index, decides on every new event, and only then writes. SQL text, bind
 * numbers and column indexes are tied together by position alone, so they have to change together.
 */
#include "studystore/CEventsLogDao.h"

#include "studystore/internal/CEventConflictIndex.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::EventsLog;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "EventsLogTable";

// ID has no key or unique constraint, so the table accepts duplicate IDs, and a statement with
// WHERE ID acts on each match. IF NOT EXISTS lets a repeated call keep the table and its rows.
constexpr const char* kCreateSql = "CREATE TABLE IF NOT EXISTS 'EventsLogTable' ("
                                   "'ID' INTEGER DEFAULT (null),"
                                   "'EventsLog_ConfirmedFlag' BOOL DEFAULT (null),"
                                   "'EventsLog_FrameIndex' INTEGER DEFAULT (null),"
                                   "'EventsLog_EventSubtypeNum' INTEGER DEFAULT (null),"
                                   "'StartTime' LONG DEFAULT (null),"
                                   "'Duration' LONG DEFAULT (null),"
                                   "'Detail' TEXT DEFAULT (null),"
                                   "'EventsLog_MarkerType' INTEGER DEFAULT (null),"
                                   "'EventsLog_EventTypeNum' INTEGER DEFAULT (null),"
                                   "'EventsLog_WaveNumber' INTEGER DEFAULT (null))";

// The plain placeholders are numbered 1 to 10 from left to right, and BindEvent relies on that
// order.
constexpr const char* kInsertSql =
    "INSERT INTO EventsLogTable (ID, EventsLog_ConfirmedFlag, "
    "EventsLog_FrameIndex,EventsLog_EventSubtypeNum, "
    "StartTime, Duration,Detail,EventsLog_MarkerType, EventsLog_EventTypeNum, EventsLog_WaveNumber) "
    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

// SQLite numbers named parameters by first appearance, so @EventsLog_ConfirmedFlag is 1 and @ID,
// last in the text, is 10. UpdateEventLogByID binds by these numbers, and moving a SET term shifts
// them.
constexpr const char* kUpdateSql =
    "UPDATE EventsLogTable SET EventsLog_ConfirmedFlag = @EventsLog_ConfirmedFlag, "
    "EventsLog_FrameIndex = @EventsLog_FrameIndex, "
    "EventsLog_EventSubtypeNum = @EventsLog_EventSubtypeNum, "
    "StartTime = @StartTime, Duration = @Duration, Detail = @Detail, "
    "EventsLog_MarkerType = @EventsLog_MarkerType, "
    "EventsLog_EventTypeNum = @EventsLog_EventTypeNum, "
    "EventsLog_WaveNumber = @EventsLog_WaveNumber WHERE ID = @ID;";

// The columns in table order, so reads do not depend on "SELECT *".
constexpr const char* kSelectSql =
    "SELECT ID, EventsLog_ConfirmedFlag, EventsLog_FrameIndex, EventsLog_EventSubtypeNum, StartTime, "
    "Duration, "
    "Detail, EventsLog_MarkerType, EventsLog_EventTypeNum, EventsLog_WaveNumber FROM EventsLogTable";

// Follows the column list of kInsertSql and cannot serve kUpdateSql, where ID comes last and the
// other fields sit one number lower: StartTime is 5 here and 4 there.
void BindEvent(SQLiteStatement& st, const EventsLog& log) {
    st.BindInt(1, log.ID);
    st.BindInt(2, log.ConfirmedFlag);
    st.BindInt(3, log.FrameIndex);
    st.BindInt(4, log.EventSubtypeNum);
    st.BindInt(5, log.StartTime);
    st.BindInt(6, log.Duration);
    st.BindString(7, log.Detail);
    st.BindInt(8, log.MarkerType);
    st.BindInt(9, log.EventTypeNum);
    st.BindInt(10, log.WaveNumber);
}

// Columns count from 0 while parameters count from 1, so Detail is read as 6 although BindEvent
// binds it as 7. The order is that of kSelectSql.
EventsLog ReadEvent(SQLiteStatement& st) {
    EventsLog log;
    log.ID = st.GetColumnInt(0);
    log.ConfirmedFlag = st.GetColumnInt(1);
    log.FrameIndex = st.GetColumnInt(2);
    log.EventSubtypeNum = st.GetColumnInt(3);
    log.StartTime = st.GetColumnInt(4);
    log.Duration = st.GetColumnInt(5);
    log.Detail = st.GetColumnString(6);
    log.MarkerType = st.GetColumnInt(7);
    log.EventTypeNum = st.GetColumnInt(8);
    log.WaveNumber = st.GetColumnInt(9);
    return log;
}

// The flag condition of the delete statements; parameter ?1 is the flag.
std::string FlagCondition(int confirmedFlag) {
    // The fixed list for -1 leaves rows alone whose flag is null or some other number. ?1 is then
    // absent from the text and callers skip its bind; their other parameters carry explicit
    // numbers and do not shift.
    return confirmedFlag == -1 ? "EventsLog_ConfirmedFlag IN (0, 1)" : "EventsLog_ConfirmedFlag = ?1";
}

} // namespace

CEventsLogDao::CEventsLogDao(const std::filesystem::path& path) : CBaseDao("EventsLogDao", path) {}

int CEventsLogDao::Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                           const std::filesystem::path& oldDatabasePath) {
    return UpgradeByCopy(newVersion, oldVersion, oldDatabasePath);
}

int CEventsLogDao::CreateTable() {
    return ExecBound(kCreateSql);
}

const char* CEventsLogDao::GetTableName() const {
    return kTableName;
}

int CEventsLogDao::AddOneEventLog(const EventsLog& log) {
    return ExecBound(kInsertSql, [&](SQLiteStatement& st) { BindEvent(st, log); });
}

int CEventsLogDao::AddManyEventLog(const EventsLog* logs, int count) {
    // A null array is accepted together with count 0.
    if (count < 0 || (count > 0 && !logs)) {
        LogFailure("invalid event array", std::source_location::current());
        return 0;
    }
    // Loaded once for the whole batch, so testing a new event needs no query of its own.
    CEventConflictIndex stored;
    const int read = ReadRows(
        "SELECT StartTime, Duration, EventsLog_EventTypeNum, EventsLog_EventSubtypeNum, EventsLog_WaveNumber "
        // Rows without a start or a type never match the conflict condition.
        "FROM EventsLogTable WHERE StartTime IS NOT NULL AND EventsLog_EventTypeNum IS NOT NULL;",
        {}, [&](SQLiteStatement& st) {
            stored.Add(st.GetColumnInt64(0), st.GetColumnInt64(1), st.GetColumnInt(2), st.GetColumnInt(3),
                       st.GetColumnInt(4));
        });
    // Without the stored events every conflict would go unnoticed.
    if (!read)
        return 0;
    stored.Finish();

    // The index is not extended in this loop, which is why two overlapping events of one call can
    // both be written. If only the second of three events conflicts with a stored one, write
    // becomes true, false, true and the batch inserts items 0 and 2.
    std::vector<bool> write(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const EventsLog& log = logs[i];
        write[static_cast<std::size_t>(i)] = !stored.Conflicts(log.StartTime, log.Duration, log.EventTypeNum,
                                                               log.EventSubtypeNum, log.WaveNumber);
    }
    return RunBatch(kInsertSql, static_cast<std::size_t>(count), [&](SQLiteStatement& st, std::size_t i) {
        // Returning false skips the item before anything is bound; the rest of the batch still
        // goes in.
        if (!write[i])
            return false;
        BindEvent(st, logs[i]);
        return true;
    });
}

int CEventsLogDao::UpdateEventLogByID(const EventsLog& log) {
    return ExecBound(kUpdateSql, [&](SQLiteStatement& st) {
        st.BindInt(1, log.ConfirmedFlag);
        st.BindInt(2, log.FrameIndex);
        st.BindInt(3, log.EventSubtypeNum);
        st.BindInt(4, log.StartTime);
        st.BindInt(5, log.Duration);
        st.BindString(6, log.Detail);
        st.BindInt(7, log.MarkerType);
        st.BindInt(8, log.EventTypeNum);
        st.BindInt(9, log.WaveNumber);
        st.BindInt(10, log.ID);
    });
}

int CEventsLogDao::DeleteEventLogByID(int id) {
    return ExecBound("DELETE FROM EventsLogTable WHERE ID = ?1;",
                     [&](SQLiteStatement& st) { st.BindInt(1, id); });
}

int CEventsLogDao::GetAllEventLog(std::vector<EventsLog>& out) {
    return ReadRows(std::string(kSelectSql) + ";", {},
                    [&](SQLiteStatement& st) { out.push_back(ReadEvent(st)); });
}

// With subtype -1 the text holds ?1 alone, so both tests of subtype must agree: a bind to number 2
// would be out of range. Rows with a null type match no value of type.
int CEventsLogDao::GetAllEventLog(std::vector<EventsLog>& out, int type, int subtype) {
    std::string sql = std::string(kSelectSql) + " WHERE EventsLog_EventTypeNum = ?1";
    if (subtype != -1)
        sql += " AND EventsLog_EventSubtypeNum = ?2";
    return ReadRows(
        sql,
        [&](SQLiteStatement& st) {
            st.BindInt(1, type);
            if (subtype != -1)
                st.BindInt(2, subtype);
        },
        [&](SQLiteStatement& st) { out.push_back(ReadEvent(st)); });
}

// Each matching row overwrites out, so with duplicate IDs the last one read remains.
int CEventsLogDao::GetEventLogByID(int id, EventsLog& out) {
    return ReadRows(
        std::string(kSelectSql) + " WHERE ID = ?1;", [&](SQLiteStatement& st) { st.BindInt(1, id); },
        [&](SQLiteStatement& st) { out = ReadEvent(st); });
}

// MAX over an empty table yields one row holding null. Since id is cleared first, a failed query
// also leaves 0, so check the result before numbering new events from it.
int CEventsLogDao::GetMaxID(int& id) {
    id = 0;
    return ReadRows("SELECT MAX(ID) FROM EventsLogTable;", {},
                    [&](SQLiteStatement& st) { id = st.GetColumnInt(0); });
}

// BatchDeleteEvent(5, -1, -1) builds "EventsLog_ConfirmedFlag IN (0, 1) AND EventsLog_EventTypeNum
// = ?2" and binds only number 2, to 5. The explicit numbers also allow ?3 to stand before ?2 in
// the text.
int CEventsLogDao::BatchDeleteEvent(int type, int subtype, int confirmedFlag) {
    std::string sql = "DELETE FROM EventsLogTable WHERE " + FlagCondition(confirmedFlag);
    sql += subtype == -1 ? " AND EventsLog_EventTypeNum = ?2;"
                         : " AND EventsLog_EventSubtypeNum = ?3 AND EventsLog_EventTypeNum = ?2;";
    return ExecBound(sql, [&](SQLiteStatement& st) {
        if (confirmedFlag != -1)
            st.BindInt(1, confirmedFlag);
        st.BindInt(2, type);
        if (subtype != -1)
            st.BindInt(3, subtype);
    });
}

// Here subtype is compared as a plain value, so -1 is no wildcard as it is in BatchDeleteEvent.
// The numbers differ as well: subtype is ?2 and type is ?3.
int CEventsLogDao::DeleteEventByWavenumber(int type, int subtype, int waveNumber, int confirmedFlag) {
    const std::string sql = "DELETE FROM EventsLogTable WHERE " + FlagCondition(confirmedFlag) +
                            " AND EventsLog_EventSubtypeNum = ?2 AND EventsLog_EventTypeNum = ?3"
                            " AND EventsLog_WaveNumber = ?4;";
    return ExecBound(sql, [&](SQLiteStatement& st) {
        if (confirmedFlag != -1)
            st.BindInt(1, confirmedFlag);
        st.BindInt(2, subtype);
        st.BindInt(3, type);
        st.BindInt(4, waveNumber);
    });
}

} // namespace QEL::VY7::DAL

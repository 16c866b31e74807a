/*
 * Reads the event catalogue and edits the label and colour of its entries. A derived class creates
 * the table by passing its default rows to CreateWithDefaultRows, since CreateTable here does
 * nothing and reports success. The two detail queries turn rows into records through ReadRow,
 * while the distinct query fills just two fields itself. Callers that change entries hand the
 * records back to UpdateEventDetailInfo, which finds the rows by main type and sub-type number.
 */
#include "studystore/CEventTypeToSubTypeDao.h"

#include "studystore/internal/CEventCatalogueRow.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::EventTypetoSubType;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "EventTypeToEventSubtype";

// Without IF NOT EXISTS, creation fails when the table is already there, so default rows are not
// added a second time.
constexpr std::string_view kCreateSql =
    "CREATE TABLE 'EventTypeToEventSubtype' ('EventType_Type' TEXT DEFAULT (null), 'EventType_Number' "
    "INTEGER DEFAULT (null), \t\t\t\t\t\t\t'EventType_Subtype' TEXT DEFAULT (null), "
    "'EventType_SubtypeNumber' "
    "INTEGER DEFAULT (null), 'EventType_SubtypeLabelIni' TEXT DEFAULT (null), \t\t\t\t\t\t\t"
    "'EventType_SubtypeLabel' TEXT DEFAULT (null), 'MessageID' INTEGER DEFAULT (null), 'MarkerType' INTEGER "
    "DEFAULT (null), \t\t\t\t\t\t\t'EventType_SubtypeColor' INTEGER DEFAULT (null));";

// Each VALUES clause is appended to this head and has to give nine values in this order, from
// EventType_Type to EventType_SubtypeColor.
constexpr std::string_view kInsertHead =
    "INSERT INTO EventTypeToEventSubtype (EventType_Type,   EventType_Number,   EventType_Subtype,   "
    "EventType_SubtypeNumber, \t\t\t\t\tEventType_SubtypeLabelIni,  EventType_SubtypeLabel,  MessageID,  "
    "MarkerType,  EventType_SubtypeColor)";

EventTypetoSubType ReadRow(SQLiteStatement& st) {
    EventTypetoSubType row;
    CEventCatalogueRow::ReadShared(st, row);
    return row;
}

} // namespace

CEventTypeToSubTypeDao::CEventTypeToSubTypeDao(const std::filesystem::path& path)
    : CBaseDao("EventTypeToSubTypeDao", path) {}

CEventTypeToSubTypeDao::CEventTypeToSubTypeDao(const char* logName, const std::filesystem::path& path)
    : CBaseDao(logName, path) {}

int CEventTypeToSubTypeDao::CreateTable() {
    return 1;
}

const char* CEventTypeToSubTypeDao::GetTableName() const {
    return kTableName;
}

int CEventTypeToSubTypeDao::CreateWithDefaultRows(std::span<const std::string_view> valuesClauses,
                                                  std::source_location where) {
    return CreateTableWithRows(kCreateSql, kInsertHead, valuesClauses, where);
}

int CEventTypeToSubTypeDao::GetEventDetailInfoByType(int eventType, std::vector<EventTypetoSubType>& out) {
    std::string sql = std::string("SELECT * FROM ") + GetTableName();
    // -1 is reserved for "no filter", so the statement runs without WHERE or ORDER BY and needs no
    // binding.
    if (eventType == -1)
        return ReadRows(sql, {}, [&](SQLiteStatement& st) { out.push_back(ReadRow(st)); });
    // Rows with equal MarkerType have no defined order among themselves.
    sql += " WHERE EventType_Number = ?1 ORDER BY MarkerType ASC;";
    return ReadRows(
        sql, [&](SQLiteStatement& st) { st.BindInt(1, eventType); },
        [&](SQLiteStatement& st) { out.push_back(ReadRow(st)); });
}

int CEventTypeToSubTypeDao::GetEventDetailInfoByMsgID(int messageId, std::vector<EventTypetoSubType>& out) {
    return ReadRows(
        std::string("SELECT * FROM ") + GetTableName() + " WHERE MessageID = ?1;",
        [&](SQLiteStatement& st) { st.BindInt(1, messageId); },
        [&](SQLiteStatement& st) { out.push_back(ReadRow(st)); });
}

int CEventTypeToSubTypeDao::GetDistinctMainTypeInfo(std::vector<EventTypetoSubType>& out) {
    // DISTINCT works on the pair, so one number stored under two names would give two records.
    return ReadRows(std::string("SELECT DISTINCT EventType_Type, EventType_Number FROM ") + GetTableName(),
                    {}, [&](SQLiteStatement& st) {
                        EventTypetoSubType row;
                        row.EventType_Type = st.GetColumnString("EventType_Type");
                        row.EventType_Number = st.GetColumnInt("EventType_Number");
                        out.push_back(row);
                    });
}

int CEventTypeToSubTypeDao::UpdateEventDetailInfo(const std::vector<EventTypetoSubType>& items) {
    // SQLite numbers named parameters by first appearance: label 1, colour 2, main type 3,
    // sub-type number 4. The binds below rely on that, so moving a clause shifts the numbers.
    const std::string sql = std::string("UPDATE ") + GetTableName() +
                            " SET EventType_SubtypeLabel=@EventType_SubtypeLabel, "
                            "EventType_SubtypeColor=@EventType_SubtypeColor \t\t\tWHERE "
                            "EventType_Number=@EventType_Number AND "
                            "EventType_SubtypeNumber=@EventType_SubtypeNumber;";
    // An UPDATE that matches no row is not an error in SQLite, so a record with an unknown number
    // pair changes nothing.
    return RunBatch(sql, items.size(), [&](SQLiteStatement& st, std::size_t i) {
        st.BindString(1, items[i].EventType_SubtypeLabel);
        st.BindInt(2, items[i].EventType_SubtypeColor);
        st.BindInt(3, items[i].EventType_Number);
        st.BindInt(4, items[i].EventType_SubtypeNumber);
        return true;
    });
}

} // namespace QEL::VY7::DAL

/*
 * Keeps, for every event type, the waves that can be used for it and flags for the current main,
 * assisting and analysed wave. A derived class fills the table through CreateWithDefaultRows;
 * CreateTable here only reports success. The flags can be changed in two ways: the SetNew methods
 * move a single flag within one event type through MoveFlag, while UpdateWaveSelectInfo writes
 * three flags per record exactly as given. Event type and wave number together identify a row, but
 * the table does not enforce that they are unique.
 */
#include "studystore/CEventWaveSelectDao.h"

#include "studystore/internal/CWaveSelectRow.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::CharacteristicWaveSelect;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "EventTypeNumberToWaveNumberTable";

// A second creation fails because there is no IF NOT EXISTS, which keeps default rows from being
// doubled.
constexpr std::string_view kCreateSql =
    "CREATE TABLE 'EventTypeNumberToWaveNumberTable' ('EventTypeName' TEXT DEFAULT (null),'EventTypeNumber' "
    "INTEGER DEFAULT (null),\t\t\t\t\t\t\t'WaveName' TEXT DEFAULT (null),'WaveNameNumber' INTEGER DEFAULT "
    "(null),'MainWaveFlag' INTEGER DEFAULT (null),'AssistWaveFlag' INTEGER DEFAULT (null),\t\t\t\t\t\t\t"
    "'CurrentMainWaveFlag' INTEGER DEFAULT (null),'CurrentAssistWaveFlag' INTEGER DEFAULT "
    "(null),'CurrentAnalysedMainWaveFlag' INTEGER DEFAULT (null));";

// Every VALUES clause appended to this head has to list nine values in this column order.
constexpr std::string_view kInsertHead =
    "INSERT INTO EventTypeNumberToWaveNumberTable (EventTypeName,EventTypeNumber,WaveName,WaveNameNumber,"
    "MainWaveFlag,AssistWaveFlag,\t\t\t\t\tCurrentMainWaveFlag,CurrentAssistWaveFlag,"
    "CurrentAnalysedMainWaveFlag)";

} // namespace

CEventWaveSelectDao::CEventWaveSelectDao(const std::filesystem::path& path)
    : CBaseDao("EventWaveSelectDao", path) {}

CEventWaveSelectDao::CEventWaveSelectDao(const char* logName, const std::filesystem::path& path)
    : CBaseDao(logName, path) {}

int CEventWaveSelectDao::CreateTable() {
    return 1;
}

const char* CEventWaveSelectDao::GetTableName() const {
    return kTableName;
}

int CEventWaveSelectDao::CreateWithDefaultRows(std::span<const std::string_view> valuesClauses,
                                               std::source_location where) {
    return CreateTableWithRows(kCreateSql, kInsertHead, valuesClauses, where);
}

int CEventWaveSelectDao::GetWaveSelectInfo(int eventType, std::vector<CharacteristicWaveSelect>& out) {
    // The list is emptied first, so it holds the result of this call alone, and nothing from
    // earlier ones if the query fails.
    out.clear();
    std::string sql = std::string("SELECT * FROM ") + GetTableName();
    // For event type -1 the binder stays empty, matching a statement that has no parameter and
    // returns the whole table.
    Binder bind;
    if (eventType != -1) {
        sql += " WHERE EventTypeNumber = ?1";
        bind = [eventType](SQLiteStatement& st) { st.BindInt(1, eventType); };
    }
    return ReadRows(sql, bind, [&](SQLiteStatement& st) {
        // This table has no sub-type number column, and Absent tells the shared row reader so.
        out.push_back(CWaveSelectRow::Read(st, CWaveSelectRow::SubNumber::Absent));
    });
}

int CEventWaveSelectDao::GetCurrentAnalysedWaveByEvent(int eventType, int* waves, int capacity, int& count) {
    // Reset before the checks, so the caller sees 0 after a refused array as well.
    count = 0;
    if (capacity > 0 && !waves) {
        LogFailure("no room for the channel codes", std::source_location::current());
        return 0;
    }
    // `count` ends as the number of codes stored, not of rows found: with capacity 2 and three
    // flagged rows it is 2. A capacity of zero or less stores nothing.
    return ReadRows(
        std::string("SELECT * FROM ") + GetTableName() +
            " WHERE EventTypeNumber = ?1 AND CurrentAnalysedMainWaveFlag = 1 ",
        [&](SQLiteStatement& st) { st.BindInt(1, eventType); },
        [&](SQLiteStatement& st) {
            // The caller's array ends at `capacity`: further rows are not stored.
            if (count < capacity)
                waves[count++] = st.GetColumnInt("WaveNameNumber");
        });
}

// `flagColumn` is a column name, which SQL cannot take as a bound value, so the setters below pass
// fixed names. `where` carries the location of the setter instead of this helper.
int CEventWaveSelectDao::MoveFlag(const char* flagColumn, int eventType, int waveNumber,
                                  std::source_location where) {
    // Both statements or neither: a failed set must not leave the scope unflagged.
    return RunInTransaction(
        [&](SQLiteStatement& st) {
            CWaveSelectRow::MoveFlag(st, GetTableName(), flagColumn, "EventTypeNumber", eventType,
                                     waveNumber);
        },
        where);
}

int CEventWaveSelectDao::SetNewMainWave(int eventType, int waveNumber) {
    // The main and the analysed wave are flagged in separate columns, so they may be different
    // waves of the same event type.
    return MoveFlag("CurrentMainWaveFlag", eventType, waveNumber, std::source_location::current());
}

int CEventWaveSelectDao::SetNewCurrentAnalysedWave(int eventType, int waveNumber) {
    return MoveFlag("CurrentAnalysedMainWaveFlag", eventType, waveNumber, std::source_location::current());
}

int CEventWaveSelectDao::UpdateWaveSelectInfo(const std::vector<CharacteristicWaveSelect>& items) {
    // Named parameters are numbered by first appearance, so WaveNameNumber is 4 and
    // EventTypeNumber 5, following the WHERE clause. MainWaveFlag and AssistWaveFlag are not part
    // of the update.
    const std::string sql = std::string("UPDATE ") + GetTableName() +
                            " SET CurrentMainWaveFlag=@CurrentMainWaveFlag, "
                            "CurrentAssistWaveFlag=@CurrentAssistWaveFlag, \t\t\t\t\t "
                            "CurrentAnalysedMainWaveFlag=@CurrentAnalysedMainWaveFlag WHERE "
                            "WaveNameNumber=@WaveNameNumber AND EventTypeNumber=@EventTypeNumber;";
    // Rows not listed keep their flags. To move a flag this way, the records must include the old
    // row with 0 as well as the new one with 1; otherwise both stay flagged.
    return RunBatch(sql, items.size(), [&](SQLiteStatement& st, std::size_t i) {
        st.BindInt(1, items[i].CurrentMainWaveFlag);
        st.BindInt(2, items[i].CurrentAssistWaveFlag);
        st.BindInt(3, items[i].CurrentAnalysedMainWaveFlag);
        st.BindInt(4, items[i].WaveNameNumber);
        st.BindInt(5, items[i].EventTypeNumber);
        return true;
    });
}

int CEventWaveSelectDao::AddWaveSelectInfo(const CharacteristicWaveSelect& item) {
    // Nothing checks for an existing row of the same event type and wave. Adding one twice gives
    // two rows, and a later update by that pair changes both.
    return ExecBound("INSERT INTO EventTypeNumberToWaveNumberTable (EventTypeName,EventTypeNumber,WaveName,"
                     "WaveNameNumber,MainWaveFlag,\t\t\t\t\t\t\t\tAssistWaveFlag,CurrentMainWaveFlag,"
                     "CurrentAssistWaveFlag,CurrentAnalysedMainWaveFlag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);",
                     [&](SQLiteStatement& st) {
                         st.BindString(1, item.EventTypeName);
                         st.BindInt(2, item.EventTypeNumber);
                         st.BindString(3, item.WaveName);
                         st.BindInt(4, item.WaveNameNumber);
                         st.BindInt(5, item.MainWaveFlag);
                         st.BindInt(6, item.AssistWaveFlag);
                         st.BindInt(7, item.CurrentMainWaveFlag);
                         st.BindInt(8, item.CurrentAssistWaveFlag);
                         st.BindInt(9, item.CurrentAnalysedMainWaveFlag);
                     });
}

} // namespace QEL::VY7::DAL

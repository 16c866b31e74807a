/*
 * Keeps which channel is chosen, and which one was analysed, for each sub-type of characteristic
 * wave. The two choices are separate flag columns of one table, and both go through the same pair
 * of helpers: ReadFlaggedWave finds the flagged row and MoveFlag shifts the flag within a
 * sub-type. The public methods just name the column and pass on their own source location. A model
 * class must have created the table through CreateWithDefaultRows before the other methods can
 * find rows.
 */
#include "studystore/CCharacteristicWaveSelectDao.h"

#include "studystore/internal/CWaveSelectRow.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::CharacteristicWaveSelect;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "CharacteristicWaveToWaveNumber";

// There is no IF NOT EXISTS, so the statement fails on a database that already has the table;
// creation is for a missing table.
constexpr std::string_view kCreateSql =
    "CREATE TABLE 'CharacteristicWaveToWaveNumber' ('EventTypeName' TEXT DEFAULT (null),'EventTypeNumber' "
    "INTEGER DEFAULT (null),'EventTypeSubNumber' INTEGER DEFAULT (null),\t\t\t\t\t'WaveName' TEXT DEFAULT "
    "(null),'WaveNameNumber' INTEGER DEFAULT (null),'MainWaveFlag' INTEGER DEFAULT (null),'AssistWaveFlag' "
    "INTEGER DEFAULT (null),\t\t\t\t\t'CurrentMainWaveFlag' INTEGER DEFAULT (null),'CurrentAssistWaveFlag' "
    "INTEGER DEFAULT (null),'CurrentAnalysedMainWaveFlag' INTEGER DEFAULT (null));";

// Stops before VALUES: the clauses given to CreateWithDefaultRows complete it, with ten values per
// row in this column order.
constexpr std::string_view kInsertHead =
    "INSERT INTO CharacteristicWaveToWaveNumber (EventTypeName,EventTypeNumber,EventTypeSubNumber,WaveName,"
    "WaveNameNumber,MainWaveFlag,AssistWaveFlag,CurrentMainWaveFlag,CurrentAssistWaveFlag,"
    "CurrentAnalysedMainWaveFlag)";

} // namespace

CCharacteristicWaveSelectDao::CCharacteristicWaveSelectDao(const std::filesystem::path& path)
    : CBaseDao("CharacteristicWaveSelectDao", path) {}

CCharacteristicWaveSelectDao::CCharacteristicWaveSelectDao(const char* logName,
                                                           const std::filesystem::path& path)
    : CBaseDao(logName, path) {}

// Reports success without touching the database, so a result of 1 from this class does not mean
// that the table exists.
int CCharacteristicWaveSelectDao::CreateTable() {
    return 1;
}

const char* CCharacteristicWaveSelectDao::GetTableName() const {
    return kTableName;
}

int CCharacteristicWaveSelectDao::CreateWithDefaultRows(std::span<const std::string_view> valuesClauses,
                                                        std::source_location where) {
    return CreateTableWithRows(kCreateSql, kInsertHead, valuesClauses, where);
}

// With -1 there is no WHERE and the binder stays empty, as there is no parameter to fill; sub-type
// 2 reads just the rows with EventTypeSubNumber 2. Rows are added behind what `out` already holds.
int CCharacteristicWaveSelectDao::GetAllChnnelInfo(std::vector<CharacteristicWaveSelect>& out, int subtype) {
    std::string sql = std::string("SELECT * FROM ") + GetTableName();
    Binder bind;
    if (subtype != -1) {
        sql += " WHERE EventTypeSubNumber = ?1;";
        bind = [subtype](SQLiteStatement& st) { st.BindInt(1, subtype); };
    }
    return ReadRows(sql, bind, [&](SQLiteStatement& st) {
        out.push_back(CWaveSelectRow::Read(st, CWaveSelectRow::SubNumber::Present));
    });
}

// The column name is joined into the SQL because it cannot be bound, so pass literals, as the two
// callers do.
int CCharacteristicWaveSelectDao::ReadFlaggedWave(const char* flagColumn, int subtype, int& wave,
                                                  std::source_location where) {
    // The last flagged row wins; none leaves `wave` as the caller set it.
    return ReadRows(
        std::string("SELECT * FROM ") + GetTableName() + " WHERE EventTypeSubNumber = ?1 AND " + flagColumn +
            " = 1 ",
        [subtype](SQLiteStatement& st) { st.BindInt(1, subtype); },
        [&](SQLiteStatement& st) { wave = st.GetColumnInt("WaveNameNumber"); }, where);
}

int CCharacteristicWaveSelectDao::GetMainWave(int subtype, int& wave) {
    return ReadFlaggedWave("CurrentMainWaveFlag", subtype, wave, std::source_location::current());
}

int CCharacteristicWaveSelectDao::GetCurrentAnalysedWave(int subtype, int& wave) {
    return ReadFlaggedWave("CurrentAnalysedMainWaveFlag", subtype, wave, std::source_location::current());
}

int CCharacteristicWaveSelectDao::MoveFlag(const char* flagColumn, int subtype, int wave,
                                           std::source_location where) {
    // Both statements or neither: a failed set must not leave the scope unflagged.
    return RunInTransaction(
        [&](SQLiteStatement& st) {
            // EventTypeSubNumber limits the move to one sub-type: a new channel for sub-type 1
            // leaves the choice of sub-type 2 alone.
            CWaveSelectRow::MoveFlag(st, GetTableName(), flagColumn, "EventTypeSubNumber", subtype, wave);
        },
        where);
}

// Leaves the analysed flag where it is, so the chosen and the analysed channel can differ until
// SetNewCurrentAnalysedWave is called.
int CCharacteristicWaveSelectDao::SetNewMainWave(int subtype, int wave) {
    return MoveFlag("CurrentMainWaveFlag", subtype, wave, std::source_location::current());
}

int CCharacteristicWaveSelectDao::SetNewCurrentAnalysedWave(int subtype, int wave) {
    return MoveFlag("CurrentAnalysedMainWaveFlag", subtype, wave, std::source_location::current());
}

// The query tests the analysed flag, not CurrentAssistWaveFlag. A capacity of 0 with a null array
// is accepted and stores nothing. With capacity 1 and two matching rows, one is stored and `count`
// is 1, so a full array may mean there were more.
int CCharacteristicWaveSelectDao::GetAssistSubTypeByID(int wave, int* subtypes, int capacity, int& count) {
    count = 0;
    if (capacity > 0 && !subtypes) {
        LogFailure("no room for the sub-types", std::source_location::current());
        return 0;
    }
    return ReadRows(
        std::string("SELECT * FROM ") + GetTableName() +
            " WHERE WaveNameNumber = ?1 AND CurrentAnalysedMainWaveFlag = 1 ",
        [wave](SQLiteStatement& st) { st.BindInt(1, wave); },
        [&](SQLiteStatement& st) {
            // The caller's array ends at `capacity`: further rows are not stored.
            if (count < capacity)
                subtypes[count++] = st.GetColumnInt("EventTypeSubNumber");
        });
}

} // namespace QEL::VY7::DAL

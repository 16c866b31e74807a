/*
 * Keeps the channel list of the sleep staging and two independent marks on it, one for the chosen
 * channel and one for the analysed channel. The four public getters and setters of these marks
 * differ just in the flag column they hand to ReadFlaggedWave or MoveFlag. As with the stage
 * catalogue, CreateTable does nothing here and a derived class fills the table through
 * CreateWithDefaultRows, which has to happen before the other calls.
 */
#include "studystore/CSleepStageWaveSelectDao.h"

#include "studystore/internal/CWaveSelectRow.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::CharacteristicWaveSelect;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "SleepStageToWaveNumber";

// Fails when the table exists, which keeps a second call from adding the default rows again.
constexpr std::string_view kCreateSql =
    "CREATE TABLE 'SleepStageToWaveNumber' ('EventTypeName' TEXT DEFAULT (null),'EventTypeNumber' INTEGER "
    "DEFAULT (null),\t\t\t\t\t'WaveName' TEXT DEFAULT (null),'WaveNameNumber' INTEGER DEFAULT "
    "(null),'MainWaveFlag' INTEGER DEFAULT (null),'AssistWaveFlag' INTEGER DEFAULT (null),\t\t\t\t\t"
    "'CurrentMainWaveFlag' INTEGER DEFAULT (null),'CurrentAssistWaveFlag' INTEGER DEFAULT "
    "(null),'CurrentAnalysedMainWaveFlag' INTEGER DEFAULT (null));";

// Creation uses the fixed table name, while reading and flagging go through GetTableName(); a
// rename must cover both.
constexpr std::string_view kInsertHead =
    "INSERT INTO SleepStageToWaveNumber (EventTypeName,EventTypeNumber,WaveName,WaveNameNumber,MainWaveFlag,"
    "AssistWaveFlag,CurrentMainWaveFlag,CurrentAssistWaveFlag,CurrentAnalysedMainWaveFlag)";

} // namespace

CSleepStageWaveSelectDao::CSleepStageWaveSelectDao(const std::filesystem::path& path)
    : CBaseDao("SleepStageWaveSelectDao", path) {}

CSleepStageWaveSelectDao::CSleepStageWaveSelectDao(const char* logName, const std::filesystem::path& path)
    : CBaseDao(logName, path) {}

int CSleepStageWaveSelectDao::CreateTable() {
    return 1;
}

const char* CSleepStageWaveSelectDao::GetTableName() const {
    return kTableName;
}

int CSleepStageWaveSelectDao::CreateWithDefaultRows(std::span<const std::string_view> valuesClauses,
                                                    std::source_location where) {
    return CreateTableWithRows(kCreateSql, kInsertHead, valuesClauses, where);
}

int CSleepStageWaveSelectDao::GetAllChnnelInfo(std::vector<CharacteristicWaveSelect>& out) {
    // Absent, because this table lacks the sub-type column that the shared row reader can
    // otherwise fetch.
    return ReadRows(std::string("SELECT * FROM ") + GetTableName(), {}, [&](SQLiteStatement& st) {
        out.push_back(CWaveSelectRow::Read(st, CWaveSelectRow::SubNumber::Absent));
    });
}

// A column name cannot be a bound parameter, so it is pasted into the SQL text; pass a literal
// column name, as both callers do.
int CSleepStageWaveSelectDao::ReadFlaggedWave(const char* flagColumn, int& wave, std::source_location where) {
    // The last flagged row wins; none leaves `wave` as the caller set it.
    return ReadRows(
        std::string("SELECT * FROM ") + GetTableName() + " WHERE " + flagColumn + " = 1 ", {},
        [&](SQLiteStatement& st) { wave = st.GetColumnInt("WaveNameNumber"); }, where);
}

int CSleepStageWaveSelectDao::GetMainWave(int& wave) {
    // The source location is taken here so that it names this method and not the shared helper.
    return ReadFlaggedWave("CurrentMainWaveFlag", wave, std::source_location::current());
}

int CSleepStageWaveSelectDao::GetCurrentAnalysedWave(int& wave) {
    return ReadFlaggedWave("CurrentAnalysedMainWaveFlag", wave, std::source_location::current());
}

int CSleepStageWaveSelectDao::MoveFlag(const char* flagColumn, int wave, std::source_location where) {
    // Both statements or neither: a failed set must not leave the scope unflagged.
    return RunInTransaction(
        [&](SQLiteStatement& st) { CWaveSelectRow::MoveFlag(st, GetTableName(), flagColumn, "", 0, wave); },
        where);
}

int CSleepStageWaveSelectDao::SetNewMainWave(int wave) {
    return MoveFlag("CurrentMainWaveFlag", wave, std::source_location::current());
}

int CSleepStageWaveSelectDao::SetNewCurrentAnalysedWave(int wave) {
    return MoveFlag("CurrentAnalysedMainWaveFlag", wave, std::source_location::current());
}

} // namespace QEL::VY7::DAL

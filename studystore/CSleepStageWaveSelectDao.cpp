#include "studystore/CSleepStageWaveSelectDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::CharacteristicWaveSelect;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "SleepStageToWaveNumber";

constexpr std::string_view kCreateSql =
    "CREATE TABLE 'SleepStageToWaveNumber' ('EventTypeName' TEXT DEFAULT (null),'EventTypeNumber' INTEGER "
    "DEFAULT (null),\t\t\t\t\t'WaveName' TEXT DEFAULT (null),'WaveNameNumber' INTEGER DEFAULT "
    "(null),'MainWaveFlag' INTEGER DEFAULT (null),'AssistWaveFlag' INTEGER DEFAULT (null),\t\t\t\t\t"
    "'CurrentMainWaveFlag' INTEGER DEFAULT (null),'CurrentAssistWaveFlag' INTEGER DEFAULT "
    "(null),'CurrentAnalysedMainWaveFlag' INTEGER DEFAULT (null));";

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
    return ReadRows(std::string("SELECT * FROM ") + GetTableName(), {}, [&](SQLiteStatement& st) {
        CharacteristicWaveSelect row;
        row.EventTypeName = st.GetColumnString("EventTypeName");
        row.EventTypeNumber = st.GetColumnInt("EventTypeNumber");
        row.WaveName = st.GetColumnString("WaveName");
        row.WaveNameNumber = st.GetColumnInt("WaveNameNumber");
        row.MainWaveFlag = st.GetColumnInt("MainWaveFlag");
        row.AssistWaveFlag = st.GetColumnInt("AssistWaveFlag");
        row.CurrentMainWaveFlag = st.GetColumnInt("CurrentMainWaveFlag");
        row.CurrentAssistWaveFlag = st.GetColumnInt("CurrentAssistWaveFlag");
        row.CurrentAnalysedMainWaveFlag = st.GetColumnInt("CurrentAnalysedMainWaveFlag");
        out.push_back(row);
    });
}

int CSleepStageWaveSelectDao::ReadFlaggedWave(const char* flagColumn, int& wave, std::source_location where) {
    // The last flagged row wins; none leaves `wave` as the caller set it.
    return ReadRows(
        std::string("SELECT * FROM ") + GetTableName() + " WHERE " + flagColumn + " = 1 ", {},
        [&](SQLiteStatement& st) { wave = st.GetColumnInt("WaveNameNumber"); }, where);
}

int CSleepStageWaveSelectDao::GetMainWave(int& wave) {
    return ReadFlaggedWave("CurrentMainWaveFlag", wave, std::source_location::current());
}

int CSleepStageWaveSelectDao::GetCurrentAnalysedWave(int& wave) {
    return ReadFlaggedWave("CurrentAnalysedMainWaveFlag", wave, std::source_location::current());
}

int CSleepStageWaveSelectDao::MoveFlag(const char* flagColumn, int wave, std::source_location where) {
    const std::string table = GetTableName();
    const std::string flag = flagColumn;
    const std::string clear = "UPDATE " + table + " SET " + flag + " = 0 WHERE " + flag + " = 1";
    const std::string set = "UPDATE " + table + " SET " + flag + " = 1 WHERE WaveNameNumber = ?1";
    // Both statements or neither: a failed set must not leave the staging unflagged.
    return RunInTransaction(
        [&](SQLiteStatement& st) {
            st.ExecuteSql(clear);
            st.Prepare(set);
            st.BindInt(1, wave);
            st.Execute();
        },
        where);
}

int CSleepStageWaveSelectDao::SetNewMainWave(int wave) {
    return MoveFlag("CurrentMainWaveFlag", wave, std::source_location::current());
}

int CSleepStageWaveSelectDao::SetNewCurrentAnalysedWave(int wave) {
    return MoveFlag("CurrentAnalysedMainWaveFlag", wave, std::source_location::current());
}

} // namespace QEL::VY7::DAL

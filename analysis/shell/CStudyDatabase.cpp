/*
 * Runs SQL on three separate SQLite connections and turns the result rows into plain structures. A
 * public function picks its connection, directly or through Connection(), and hands the SQL with a
 * CRowReader function to one of three helpers: Append adds rows to the caller's vector, Replace
 * empties it first, and ReadLast fills a single record. The purpose string passed along is the
 * name used when a failure is logged. Workspace functions go to CWorkspaceStatements on the system
 * connection instead. A database has to be opened through its Open function before its queries can
 * answer.
 */
#include "analysis/shell/CStudyDatabase.h"

#include "analysis/shell/internal/CRowReader.h"
#include "analysis/shell/internal/CStudyConnection.h"
#include "analysis/shell/internal/CWorkspaceStatements.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;
using internal::CRowReader;
using internal::CStudyConnection;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kPersonalDbFile = "PersonalDB";
constexpr const char* kAnalysisDbFile = "SingleAnalysis";

// Runs the query and appends its rows only when all of them were read.
template <typename Row, typename Read>
int Append(CStudyConnection& connection, const char* purpose, std::string_view sql, const SqlParams& params,
           std::vector<Row>& rows, Read read) {
    // Rows are collected aside because a query can fail halfway. If the caller's vector holds two
    // rows and the third new row cannot be read, the vector still holds just those two.
    std::vector<Row> found;
    if (!connection.Query(purpose, sql, params, [&](SQLiteStatement& st) { found.push_back(read(st)); }))
        return 0;
    // Moved rather than copied, which row types such as the unique_ptr of SelectTrendInfo need, as
    // they cannot be copied.
    rows.insert(rows.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return 1;
}

// Runs the query and makes its rows the vector's contents; empty on failure.
template <typename Row, typename Read>
int Replace(CStudyConnection& connection, const char* purpose, std::string_view sql, const SqlParams& params,
            std::vector<Row>& rows, Read read) {
    // Cleared before the query runs, so old rows cannot be taken for the answer of a query that
    // failed.
    rows.clear();
    return Append(connection, purpose, sql, params, rows, read);
}

// The last row of a one-row table; the record is left alone without one.
template <typename Row, typename Read>
int ReadLast(CStudyConnection& connection, const char* purpose, std::string_view sql, Row& row, Read read) {
    // Each row overwrites the one before, so the order in which SQLite delivers the rows decides
    // which one is kept. The optional tells "no row" apart from a row of default values.
    std::optional<Row> last;
    if (!connection.Query(purpose, sql, {}, [&](SQLiteStatement& st) { last = read(st); }))
        return 0;
    if (last)
        row = std::move(*last);
    // An empty table is a success too, so the result does not tell the caller whether the record
    // was filled or left as it was.
    return 1;
}

// Guards a table name that has to be written into the SQL text, because a placeholder can stand
// for a value but not for an identifier. "ChannelInfoTable" passes; a name with a quote, a space
// or a dot does not.
bool IsPlainIdentifier(std::string_view name) {
    // The empty name needs its own test, since all_of is true for an empty range. The cast is
    // needed because isalnum is undefined for negative char values.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

} // namespace

// The three connection objects are made here and stay for the life of the accessor, so
// Connection() can dereference them without a null test. The text given to each is only a label;
// files are attached by the Open functions.
CStudyDatabase::CStudyDatabase()
    : m_system(std::make_unique<CStudyConnection>("system")),
      m_patient(std::make_unique<CStudyConnection>("patient")),
      m_analysis(std::make_unique<CStudyConnection>("analysis")) {}

// The connections close themselves (rolling back what was never committed).
CStudyDatabase::~CStudyDatabase() = default;

CStudyConnection& CStudyDatabase::Connection(StudyDb db) const {
    switch (db) {
        case StudyDb::System:
            return *m_system;
        case StudyDb::Patient:
            return *m_patient;
        // Leaves the switch for the return below, which gives the function a value on every path.
        case StudyDb::Analysis:
            break;
    }
    return *m_analysis;
}

namespace {

// An open connection stays on its file; another file closes it first, which is
// refused while a transaction of the old file is open.
int OpenOn(CStudyConnection& connection, const fs::path& file, const char* purpose) {
    // Paths are compared by their spelling, not by asking the file system: "a/./b" and "a/b" count
    // as two files. This test comes before the transaction test, so opening the same file again
    // succeeds in the middle of a transaction.
    if (connection.IsOpen() && connection.GetFile() == file)
        return 1;
    // Moving to another file here would throw away the uncommitted changes of the old one, so the
    // caller has to commit or roll back first.
    if (connection.InTransaction()) {
        connection.LogFailure(purpose, "another file is open with a transaction");
        return 0;
    }
    return connection.Open(file);
}

} // namespace

int CStudyDatabase::OpenSystemDb(const fs::path& file) {
    return OpenOn(*m_system, file, "OpenSystemDb");
}

int CStudyDatabase::OpenPersonalDb(const fs::path& recordFolder) {
    const int opened = OpenOn(*m_patient, recordFolder / kPersonalDbFile, "OpenPersonalDb");
    // Set only after a successful open; a refused switch to another folder leaves the getter on
    // the folder whose file is still open.
    if (opened)
        m_patientFolder = recordFolder;
    return opened;
}

int CStudyDatabase::OpenAnalysisDb(const fs::path& analysisFolder) {
    const fs::path file = analysisFolder / kAnalysisDbFile;
    const int opened = OpenOn(*m_analysis, file, "OpenAnalysisDb");
    // Folder and file path change together, so the two getters describe the same database.
    if (opened) {
        m_analysisFolder = analysisFolder;
        m_analysisDbPath = file;
    }
    return opened;
}

void CStudyDatabase::CloseSystemDb() {
    m_system->Close();
}

void CStudyDatabase::ClosePersonalDb() {
    m_patient->Close();
}

// Only the connection is closed. GetAnalysisFolder and GetAnalysisDbPath keep their last values,
// so IsOpen is the way to ask whether the database can be used.
void CStudyDatabase::CloseAnalysisDb() {
    m_analysis->Close();
}

bool CStudyDatabase::IsOpen(StudyDb db) const {
    return Connection(db).IsOpen();
}

int CStudyDatabase::BeginTransaction(StudyDb db) {
    return Connection(db).Begin("BeginTransaction");
}

int CStudyDatabase::CommitTransaction(StudyDb db) {
    return Connection(db).Commit("CommitTransaction");
}

int CStudyDatabase::RollbackTransaction(StudyDb db) {
    return Connection(db).Rollback("RollbackTransaction");
}

int CStudyDatabase::ExecuteSql(std::string_view sql, const SqlParams& params) {
    return ExecuteSql(StudyDb::Analysis, sql, params);
}

int CStudyDatabase::ExecuteSql(StudyDb db, std::string_view sql, const SqlParams& params) {
    return Connection(db).Execute("ExecuteSql", sql, params);
}

int CStudyDatabase::SelectEventsLog(std::string_view sql, const SqlParams& params,
                                    std::vector<EventsLogRow>& rows) {
    // As in the other functions built on Append, a second call with the same vector puts its rows
    // after the earlier ones; clear the vector first when only the new rows are wanted.
    return Append(*m_analysis, "SelectEventsLog", sql, params, rows, CRowReader::EventsLog);
}

int CStudyDatabase::SelectEventDisplayRows(std::string_view sql, const SqlParams& params,
                                           std::vector<EventDisplayRow>& rows) {
    return Append(*m_analysis, "SelectEventDisplayRows", sql, params, rows, CRowReader::EventDisplay);
}

int CStudyDatabase::CountEventsPerEpoch(int type, int subtype, std::vector<EpochEventCount>& counts) {
    // An epoch without a matching event gets no entry at all. Events in frames 4, 4 and 7 give (4,
    // 2) and (7, 1), and a caller that needs a value for 5 and 6 has to fill in the zeros.
    return Append(
        *m_analysis, "CountEventsPerEpoch",
        "SELECT EventsLog_FrameIndex, COUNT(EventsLog_FrameIndex) FROM EventsLogTable "
        "WHERE EventsLog_EventTypeNum = ?1 AND EventsLog_EventSubtypeNum = ?2 AND EventsLog_MarkerType = 0 "
        "GROUP BY EventsLog_FrameIndex ORDER BY EventsLog_FrameIndex ASC",
        {type, subtype}, counts, CRowReader::EpochCount);
}

int CStudyDatabase::QueryInt(std::string_view sql, const SqlParams& params) {
    int value = -1;
    // The callback may already have stored a row's value when a later row fails, so the failure
    // path returns -1 itself and not the variable. A stored -1 looks the same to the caller as no
    // row.
    if (!m_analysis->Query("QueryInt", sql, params, [&](SQLiteStatement& st) { value = st.GetColumnInt(0); }))
        return -1;
    return value;
}

int CStudyDatabase::SelectIntColumnAsStrings(std::string_view sql, const SqlParams& params,
                                             std::vector<std::string>& texts) {
    // The value is read as an int before it becomes text, so the text is plain decimal without
    // padding or leading zeros.
    return Append(*m_analysis, "SelectIntColumnAsStrings", sql, params, texts,
                  [](SQLiteStatement& st) { return std::to_string(st.GetColumnInt(0)); });
}

int CStudyDatabase::SelectEventSubtypes(std::string_view sql, const SqlParams& params,
                                        std::vector<EventSubtypeRow>& rows) {
    return Append(*m_analysis, "SelectEventSubtypes", sql, params, rows, CRowReader::EventSubtype);
}

int CStudyDatabase::SelectTechnicianMarkers(StudyDb db, std::string_view sql, const SqlParams& params,
                                            std::vector<TechnicianMarkerRow>& rows) {
    // Uses Replace, unlike SelectTechnicianMarkerLog below, so the vector holds the rows of this
    // call alone.
    return Replace(Connection(db), "SelectTechnicianMarkers", sql, params, rows,
                   CRowReader::TechnicianMarker);
}

int CStudyDatabase::SelectTechnicianMarkerLog(std::string_view sql, const SqlParams& params,
                                              std::vector<TechnicianMarkerLogRow>& rows) {
    return Append(*m_analysis, "SelectTechnicianMarkerLog", sql, params, rows,
                  CRowReader::TechnicianMarkerLog);
}

int CStudyDatabase::SelectSleepStageTypes(StudyDb db, std::string_view sql, const SqlParams& params,
                                          std::vector<SleepStageTypeRow>& rows) {
    return Append(Connection(db), "SelectSleepStageTypes", sql, params, rows, CRowReader::SleepStageType);
}

int CStudyDatabase::SelectSleepStageLog(StudyDb db, std::string_view sql, const SqlParams& params,
                                        std::vector<SleepStageLogRow>& rows) {
    return Append(Connection(db), "SelectSleepStageLog", sql, params, rows, CRowReader::SleepStageLog);
}

int CStudyDatabase::ReadChannelInfoRows(StudyDb db, std::string_view sql, const SqlParams& params,
                                        std::vector<ChannelInfoRow>& rows) {
    return Append(Connection(db), "ReadChannelInfoRows", sql, params, rows, CRowReader::ChannelInfo);
}

int CStudyDatabase::SelectChannelInfo(std::string_view sql, const SqlParams& params,
                                      std::vector<ChannelInfoRow>& rows) {
    return Append(*m_analysis, "SelectChannelInfo", sql, params, rows, CRowReader::ChannelInfo);
}

int CStudyDatabase::GetWaveSampleFrequency(std::string_view table, int waveNumber) {
    // Has to come before the SQL is put together, because the name becomes part of the statement.
    // The log entry leaves the refused name out.
    if (!IsPlainIdentifier(table)) {
        m_analysis->LogFailure("GetWaveSampleFrequency", "refused a table name that is no plain identifier");
        return -1;
    }
    std::vector<int> rates;
    // The quotes around the name cannot be closed early, since the check above admits no quote
    // character. The wave number stays a bound value.
    const std::string sql =
        "SELECT WaveSampleFrequency FROM \"" + std::string(table) + "\" WHERE WaveNumber = ?1";
    if (!Append(*m_analysis, "GetWaveSampleFrequency", sql, {waveNumber}, rates,
                [](SQLiteStatement& st) { return st.GetColumnInt(0); }))
        return -1;
    // The rates are collected to count the rows, as a wave number that occurs twice has no single
    // answer. One row with 200 gives 200; no row, or 200 and 100, gives -1.
    return rates.size() == 1 ? rates.front() : -1;
}

int CStudyDatabase::SelectTrendInfo(StudyDb db, std::string_view sql, const SqlParams& params,
                                    std::vector<std::unique_ptr<TrendInfoRow>>& rows) {
    // Each row gets its own heap object owned by the vector, so a pointer to a row stays valid
    // when the vector grows and moves its elements.
    return Append(Connection(db), "SelectTrendInfo", sql, params, rows, [](SQLiteStatement& st) {
        return std::make_unique<TrendInfoRow>(CRowReader::TrendInfo(st));
    });
}

int CStudyDatabase::SelectEventWaveSelection(std::string_view sql, const SqlParams& params,
                                             std::vector<EventWaveSelectionRow>& rows) {
    return Append(*m_analysis, "SelectEventWaveSelection", sql, params, rows, CRowReader::EventWaveSelection);
}

int CStudyDatabase::SelectPositionFragments(std::string_view sql, const SqlParams& params,
                                            std::vector<PositionFragmentRow>& rows) {
    return Replace(*m_analysis, "SelectPositionFragments", sql, params, rows, CRowReader::PositionFragment);
}

int CStudyDatabase::SelectRWaves(std::string_view sql, const SqlParams& params, std::vector<RWaveRow>& rows) {
    return Append(*m_analysis, "SelectRWaves", sql, params, rows, CRowReader::RWave);
}

int CStudyDatabase::SelectPttInfo(std::string_view sql, const SqlParams& params,
                                  std::vector<PttInfoRow>& rows) {
    return Append(*m_analysis, "SelectPttInfo", sql, params, rows, CRowReader::PttInfo);
}

int CStudyDatabase::SelectStInfo(std::string_view sql, const SqlParams& params,
                                 std::vector<StInfoRow>& rows) {
    return Append(*m_analysis, "SelectStInfo", sql, params, rows, CRowReader::StInfo);
}

int CStudyDatabase::SelectAnalysisRange(std::vector<AnalysisRangeRow>& rows) {
    return Append(*m_analysis, "SelectAnalysisRange", "SELECT * FROM IniParametersTable", {}, rows,
                  CRowReader::AnalysisRange);
}

int CStudyDatabase::SelectRuleBadData(std::vector<RuleBadDataRow>& rows) {
    return Append(*m_analysis, "SelectRuleBadData", "SELECT * FROM RuleBadDataTable", {}, rows,
                  CRowReader::RuleBadData);
}

int CStudyDatabase::SelectRuleSpo2(StudyDb db, std::vector<RuleSpo2Row>& rows) {
    return Append(Connection(db), "SelectRuleSpo2", "SELECT * FROM RuleSpo2Table", {}, rows,
                  CRowReader::RuleSpo2);
}

int CStudyDatabase::SelectRuleSnore(StudyDb db, RuleSnoreRow& row) {
    // Values put into the record before the call serve as defaults when the table has no row; the
    // same holds for the three rule functions below.
    return ReadLast(Connection(db), "SelectRuleSnore", "SELECT * FROM RuleSnoreTable", row,
                    CRowReader::RuleSnore);
}

int CStudyDatabase::SelectRuleRespiration(StudyDb db, RuleRespirationRow& row) {
    return ReadLast(Connection(db), "SelectRuleRespiration", "SELECT * FROM RuleRespirationTable", row,
                    CRowReader::RuleRespiration);
}

int CStudyDatabase::SelectRuleLegMovement(StudyDb db, RuleLegMovementRow& row) {
    return ReadLast(Connection(db), "SelectRuleLegMovement", "SELECT * FROM RuleLegMovementTable", row,
                    CRowReader::RuleLegMovement);
}

int CStudyDatabase::SelectRuleEcg(StudyDb db, RuleEcgRow& row) {
    return ReadLast(Connection(db), "SelectRuleEcg", "SELECT * FROM RuleECGTable", row, CRowReader::RuleEcg);
}

int CStudyDatabase::IsTableExist(StudyDb db, std::string_view table) {
    int count = 0;
    // The name is compared as data here, so it can be bound and needs no identifier check. The
    // comparison is case-sensitive, although SQLite ignores case when a statement names a table,
    // so pass the name as it was created.
    if (!Connection(db).Query("IsTableExist",
                              "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1", {table},
                              [&](SQLiteStatement&) { ++count; }))
        return 0;
    // 0 stands for a missing table as well as for a query that failed.
    return count == 1 ? 1 : 0;
}

int CStudyDatabase::SelectSysSetting(std::vector<SysSettingRow>& rows) {
    return Replace(*m_system, "SelectSysSetting", "SELECT * FROM SysSettingTable", {}, rows,
                   CRowReader::SysSetting);
}

int CStudyDatabase::SelectWorkspaces(std::string_view sql, const SqlParams& params,
                                     std::vector<WorkspaceRow>& rows) {
    return Append(*m_system, "SelectWorkspaces", sql, params, rows, CRowReader::Workspace);
}

int CStudyDatabase::SelectWorkspaceProperties(std::string_view propertyTable,
                                              std::vector<WorkspacePropertyRow>& rows) {
    // The workspace functions build a CWorkspaceStatements for a single call, so nothing is
    // remembered between calls here. They run on the system connection: a transaction begun with
    // the default argument belongs to the analysis connection and does not cover them.
    return internal::CWorkspaceStatements(*m_system).SelectProperties(propertyTable, rows);
}

int CStudyDatabase::GetMaxWorkspaceId() {
    return internal::CWorkspaceStatements(*m_system).MaxId();
}

int CStudyDatabase::CreateWorkspacePropertyTable(std::string_view propertyTable) {
    return internal::CWorkspaceStatements(*m_system).CreatePropertyTable(propertyTable);
}

int CStudyDatabase::InsertWorkspace(const WorkspaceRow& row) {
    return internal::CWorkspaceStatements(*m_system).Insert(row);
}

int CStudyDatabase::InsertWorkspaceProperties(std::string_view propertyTable,
                                              const std::vector<ChannelInfoRow>& channels) {
    // Takes channel rows, while SelectWorkspaceProperties returns WorkspacePropertyRow, so what
    // was read from one property table cannot be passed on directly to fill another.
    return internal::CWorkspaceStatements(*m_system).InsertProperties(propertyTable, channels);
}

int CStudyDatabase::DeleteWorkspace(std::string_view workspaceName) {
    return internal::CWorkspaceStatements(*m_system).Delete(workspaceName);
}

int CStudyDatabase::DeleteWorkspaceById(int workspaceId) {
    return internal::CWorkspaceStatements(*m_system).DeleteById(workspaceId);
}

} // namespace QEL::VY7::Analysis

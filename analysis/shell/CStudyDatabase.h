#pragma once
// The review program's own SQL over its three databases: the system database,
// the personal database ("PersonalDB") of the record folder and the analysis
// database ("SingleAnalysis") of the open analysis.
//
// Statements: callers pass constant SQL with "?" placeholders and the values in
// `params`; values never enter the SQL text, and the only identifiers the
// accessor writes itself are program constants and checked workspace table
// names (CWorkspaceTableName). Write ORDER BY "Index" with double quotes.
//
// Failures: no exception leaves the accessor. A failed open, statement or
// column read rolls back an open transaction of that connection, writes one
// ERROR entry with the function's purpose (never a bound value) and returns
// the function's failure value: 0, -1 where a number is the answer, an
// unchanged or empty vector as documented. After a failed statement inside a
// transaction, further writes on that connection are refused until the
// transaction is ended, so half a change is never stored.
//
// Ownership and threads: the object owns its connections and closes them when
// destroyed (closing twice is harmless); it cannot be copied, so functions take
// it by reference. Use it on one thread at a time; another thread (the
// automatic-analysis worker) may use the context's instance only while the
// user-interface thread waits, or opens its own instance with its own
// connections. Queries on one connection are not re-entrant.

#include "analysis/shell/SqlValue.h"
#include "analysis/shell/StudyDatabaseRows.h"
#include "analysis/shell/analysisshell_export.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace QEL::VY7::Analysis {

namespace internal {
class CStudyConnection;
}

// Which connection a function runs on.
enum class StudyDb { System, Patient, Analysis };

class ANALYSISSHELL_EXPORT CStudyDatabase {
public:
    CStudyDatabase();
    ~CStudyDatabase();
    CStudyDatabase(const CStudyDatabase&) = delete;
    CStudyDatabase& operator=(const CStudyDatabase&) = delete;

    // --- Connections. SQLite creates a missing file; callers create study
    // databases through CInitDatabase first. 1 when open afterwards.
    int OpenSystemDb(const std::filesystem::path& file);
    // Opens `recordFolder`/"PersonalDB".
    int OpenPersonalDb(const std::filesystem::path& recordFolder);
    // Opens `analysisFolder`/"SingleAnalysis".
    // Opening the same file again keeps the one connection; another file
    // closes the old connection and opens the new one (refused, 0, while a
    // transaction of the old file is open). The folder getters follow the
    // open file.
    int OpenAnalysisDb(const std::filesystem::path& analysisFolder);
    // Each rolls back an open transaction of its connection first.
    void CloseSystemDb();
    void ClosePersonalDb();
    void CloseAnalysisDb();
    bool IsOpen(StudyDb db) const;
    const std::filesystem::path& GetPatientFolder() const { return m_patientFolder; }
    const std::filesystem::path& GetAnalysisFolder() const { return m_analysisFolder; }
    const std::filesystem::path& GetAnalysisDbPath() const { return m_analysisDbPath; }

    // --- Transactions and writes (analysis connection unless a db is named).
    int BeginTransaction(StudyDb db = StudyDb::Analysis);
    // 0 when the transaction failed earlier (it is rolled back already).
    int CommitTransaction(StudyDb db = StudyDb::Analysis);
    int RollbackTransaction(StudyDb db = StudyDb::Analysis);
    // One INSERT, UPDATE, DELETE or DDL statement; BEGIN/COMMIT are refused.
    int ExecuteSql(std::string_view sql, const SqlParams& params = {});
    int ExecuteSql(StudyDb db, std::string_view sql, const SqlParams& params);

    // --- Queries. Unless noted: analysis connection, rows appended to the
    // vector on success (1), vector unchanged on failure (0).
    int SelectEventsLog(std::string_view sql, const SqlParams& params, std::vector<EventsLogRow>& rows);
    int SelectEventDisplayRows(std::string_view sql, const SqlParams& params,
                               std::vector<EventDisplayRow>& rows);
    // Unconfirmed-marker-type (0) events of one kind counted per epoch, by epoch.
    int CountEventsPerEpoch(int type, int subtype, std::vector<EpochEventCount>& counts);
    // Column 0 of the last row (NULL reads 0); -1 for no row or a failure.
    int QueryInt(std::string_view sql, const SqlParams& params = {});
    // Column 0 of every row as decimal text.
    int SelectIntColumnAsStrings(std::string_view sql, const SqlParams& params,
                                 std::vector<std::string>& texts);
    int SelectEventSubtypes(std::string_view sql, const SqlParams& params,
                            std::vector<EventSubtypeRow>& rows);
    // Replaces the vector's contents (emptied also on failure).
    int SelectTechnicianMarkers(StudyDb db, std::string_view sql, const SqlParams& params,
                                std::vector<TechnicianMarkerRow>& rows);
    int SelectTechnicianMarkerLog(std::string_view sql, const SqlParams& params,
                                  std::vector<TechnicianMarkerLogRow>& rows);
    int SelectSleepStageTypes(StudyDb db, std::string_view sql, const SqlParams& params,
                              std::vector<SleepStageTypeRow>& rows);
    int SelectSleepStageLog(StudyDb db, std::string_view sql, const SqlParams& params,
                            std::vector<SleepStageLogRow>& rows);
    int ReadChannelInfoRows(StudyDb db, std::string_view sql, const SqlParams& params,
                            std::vector<ChannelInfoRow>& rows);
    int SelectChannelInfo(std::string_view sql, const SqlParams& params, std::vector<ChannelInfoRow>& rows);
    // WaveSampleFrequency of the one row of `table` ("ChannelInfoTable",
    // "TrendInfoTable") with that WaveNumber; -1 for none, several or a failure.
    int GetWaveSampleFrequency(std::string_view table, int waveNumber);
    int SelectTrendInfo(StudyDb db, std::string_view sql, const SqlParams& params,
                        std::vector<std::unique_ptr<TrendInfoRow>>& rows);
    int SelectEventWaveSelection(std::string_view sql, const SqlParams& params,
                                 std::vector<EventWaveSelectionRow>& rows);
    // Replaces the vector's contents (emptied also on failure).
    int SelectPositionFragments(std::string_view sql, const SqlParams& params,
                                std::vector<PositionFragmentRow>& rows);
    int SelectRWaves(std::string_view sql, const SqlParams& params, std::vector<RWaveRow>& rows);
    int SelectPttInfo(std::string_view sql, const SqlParams& params, std::vector<PttInfoRow>& rows);
    int SelectStInfo(std::string_view sql, const SqlParams& params, std::vector<StInfoRow>& rows);

    // --- The study's own tables, with their own statements.
    int SelectAnalysisRange(std::vector<AnalysisRangeRow>& rows);
    int SelectRuleBadData(std::vector<RuleBadDataRow>& rows);
    int SelectRuleSpo2(StudyDb db, std::vector<RuleSpo2Row>& rows);
    // One record from the table's rows: the last row wins; with no row (or a
    // failure) the record keeps what it held.
    int SelectRuleSnore(StudyDb db, RuleSnoreRow& row);
    int SelectRuleRespiration(StudyDb db, RuleRespirationRow& row);
    int SelectRuleLegMovement(StudyDb db, RuleLegMovementRow& row);
    int SelectRuleEcg(StudyDb db, RuleEcgRow& row);
    // 1 when the database has exactly one table of that name, else 0.
    int IsTableExist(StudyDb db, std::string_view table);

    // --- System database: settings and workspaces.
    // Replaces the vector's contents (emptied also on failure).
    int SelectSysSetting(std::vector<SysSettingRow>& rows);
    int SelectWorkspaces(std::string_view sql, const SqlParams& params, std::vector<WorkspaceRow>& rows);
    // Rows of a property table; refused (0, logged) for a name that is neither
    // generated nor a model default.
    int SelectWorkspaceProperties(std::string_view propertyTable, std::vector<WorkspacePropertyRow>& rows);
    // MAX(WorkspaceID); 0 for an empty table or a failure.
    int GetMaxWorkspaceId();
    // The property table of a new workspace; only generated names.
    int CreateWorkspacePropertyTable(std::string_view propertyTable);
    // Adds a WorkspaceDataTable row (a WorkspaceID of 0 is assigned by the
    // database, a positive one written as given); only generated property
    // table names.
    int InsertWorkspace(const WorkspaceRow& row);
    // Writes the 17 property columns of every channel row, all or nothing.
    int InsertWorkspaceProperties(std::string_view propertyTable,
                                  const std::vector<ChannelInfoRow>& channels);
    // Deletes the workspace of that name with its property table when exactly
    // one row (of any model) has the name and its table name is generated;
    // otherwise nothing changes. 1 when deleted.
    int DeleteWorkspace(std::string_view workspaceName);
    // Deletes the workspace row of that id with its property table, only
    // when the table name is one the program generates. 1 when deleted.
    int DeleteWorkspaceById(int workspaceId);

private:
    internal::CStudyConnection& Connection(StudyDb db) const;

    std::unique_ptr<internal::CStudyConnection> m_system;
    std::unique_ptr<internal::CStudyConnection> m_patient;
    std::filesystem::path m_patientFolder;
    std::unique_ptr<internal::CStudyConnection> m_analysis;
    std::filesystem::path m_analysisFolder;
    std::filesystem::path m_analysisDbPath;
};

} // namespace QEL::VY7::Analysis

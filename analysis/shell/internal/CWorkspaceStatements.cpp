/*
 * Reads, creates and deletes saved workspaces: a row in WorkspaceDataTable plus a property table
 * of its own, named in that row. Table names cannot be bound as SQL parameters, so each method
 * that puts one into a statement first checks it with CWorkspaceTableName and then quotes it;
 * values are bound. Writing accepts generated names, reading also the models' defaults. Insert,
 * CreatePropertyTable and InsertProperties are separate steps; a caller that needs them to succeed
 * together opens the transaction around them, and AllOrNothing then joins it.
 */
#include "analysis/shell/internal/CWorkspaceStatements.h"

#include "analysis/shell/CNumericText.h"
#include "analysis/shell/CWorkspaceTableName.h"
#include "analysis/shell/internal/CRowReader.h"
#include "analysis/shell/internal/CStudyConnection.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::Analysis::internal {

using Kompex::SQLiteStatement;

namespace {

// The columns exactly as the property tables of saved workspaces have always
// been declared (SQLite takes the odd type words as declared types).
constexpr const char* kPropertyColumns =
    " ('WaveName' TEXT DEFAULT (null),'WaveNumber' INTERGER DEFAULT (null),'WaveLabel' TEXT DEFAULT (null),"
    "'WaveIndex' INTERGER DEFAULT (null),'Color' INTERGER DEFAULT (null),'Reversal' bool DEFAULT false,"
    "'Voltmeter' BOOL DEFAULT (null),'Zoom' TEXT DEFAULT (null),'LowPassFilterRecommend' TEXT DEFAULT (null),"
    "'LowPassFrequencyCurrent' TEXT DEFAULT (null),'HighPassFilterRecommend' TEXT DEFAULT (null),"
    "'HighPassFrequencyCurrent' TEXT DEFAULT (null),'NotchFilterFlagCurrent' BOOL DEFAULT (null),"
    "'ShowFlag' INTEGET DEFAULT (null),'WaveOrder' INTERGER DEFAULT (null),'Sensitivity' FLOAT(0,3) DEFAULT "
    "(1.000),'AutoAdjust' BOOL DEFAULT FALSE)";

// The placeholders follow the column list, and the value list in InsertProperties follows both; a
// new column has to be added in all three, and in kPropertyColumns.
constexpr const char* kPropertyInsertColumns =
    " (WaveName, WaveNumber, WaveLabel, WaveIndex, Color, Reversal, Voltmeter, Zoom, LowPassFilterRecommend, "
    "LowPassFrequencyCurrent, HighPassFilterRecommend, HighPassFrequencyCurrent, NotchFilterFlagCurrent, "
    "ShowFlag, WaveOrder, Sensitivity, AutoAdjust) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
    "?12, "
    "?13, ?14, ?15, ?16, ?17)";

} // namespace

// Leaves an open transaction as it is, since no statement has run; the caller decides on the 0
// whether to go on.
int CWorkspaceStatements::Refuse(const char* purpose) const {
    m_system.LogFailure(purpose, "refused a workspace property table name outside the program's names");
    return 0;
}

template <typename Body>
int CWorkspaceStatements::AllOrNothing(const char* purpose, Body body) {
    // Inside a caller's transaction the body runs as part of it, and ending it is left to the
    // caller. This also holds for a transaction that has already failed: Execute then refuses and
    // the body reports 0.
    if (m_system.InTransaction())
        return body();
    if (!m_system.Begin(purpose))
        return 0;
    if (!body()) {
        // When a statement of the body threw, the connection has rolled back already and this call
        // clears its Failed state; otherwise it does the rollback itself. The result is 0 either
        // way.
        m_system.Rollback(purpose);
        return 0;
    }
    return m_system.Commit(purpose);
}

int CWorkspaceStatements::SelectProperties(std::string_view propertyTable,
                                           std::vector<WorkspacePropertyRow>& rows) {
    constexpr const char* kPurpose = "SelectWorkspaceProperties";
    if (!CWorkspaceTableName::IsGenerated(propertyTable) &&
        !CWorkspaceTableName::IsModelDefault(propertyTable))
        return Refuse(kPurpose);
    // Collected aside so that a query failing part way leaves `rows` untouched; on success the
    // found rows are appended to what the caller already had.
    std::vector<WorkspacePropertyRow> found;
    if (!m_system.Query(kPurpose, "SELECT * FROM  " + CWorkspaceTableName::Quoted(propertyTable), {},
                        [&](SQLiteStatement& st) { found.push_back(CRowReader::WorkspaceProperty(st)); }))
        return 0;
    rows.insert(rows.end(), found.begin(), found.end());
    return 1;
}

// MAX over an empty table still returns one row, holding NULL, which SQLite reads as integer 0. So
// 0 means no workspace yet or a failed query, and the latter is logged.
int CWorkspaceStatements::MaxId() {
    int id = 0;
    bool first = true;
    if (!m_system.Query("GetMaxWorkspaceId", "SELECT MAX(WorkspaceID) FROM WorkspaceDataTable", {},
                        [&](SQLiteStatement& st) {
                            if (first)
                                id = st.GetColumnInt(0);
                            first = false;
                        }))
        return 0;
    return id;
}

// Also succeeds when the table exists; its rows then stay, and InsertProperties would add to them.
int CWorkspaceStatements::CreatePropertyTable(std::string_view propertyTable) {
    constexpr const char* kPurpose = "CreateWorkspacePropertyTable";
    if (!CWorkspaceTableName::IsGenerated(propertyTable))
        return Refuse(kPurpose);
    return m_system.Execute(
        kPurpose,
        "CREATE TABLE IF NOT EXISTS " + CWorkspaceTableName::Quoted(propertyTable) + kPropertyColumns, {});
}

// Checks the form of the property table's name, not that the table exists. An id of 7 is bound as
// 7; 0 or a negative id is bound as NULL.
int CWorkspaceStatements::Insert(const WorkspaceRow& row) {
    constexpr const char* kPurpose = "InsertWorkspace";
    if (!CWorkspaceTableName::IsGenerated(row.WorkspacePropertyTableName))
        return Refuse(kPurpose);
    // A positive id is written as given, so the row and its property table
    // name carry the same number; 0 leaves the id to the database.
    return m_system.Execute(
        kPurpose,
        "INSERT INTO WorkspaceDataTable (WorkspaceID, WorkspaceName, WorkspacePropertyTableName, "
        "WorkspaceWidth, WorkspaceBackground, WorkspaceOpenVoltmeter, WorkspaceDeviceModel) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        {row.WorkspaceID > 0 ? SqlValue(row.WorkspaceID) : SqlValue(), row.WorkspaceName,
         row.WorkspacePropertyTableName, row.WorkspaceWidth, row.WorkspaceBackground,
         row.WorkspaceOpenVoltmeter, row.WorkspaceDeviceModel});
}

// The property table must exist already. The channels go in together or not at all; an empty list
// writes nothing and reports 1.
int CWorkspaceStatements::InsertProperties(std::string_view propertyTable,
                                           const std::vector<ChannelInfoRow>& channels) {
    constexpr const char* kPurpose = "InsertWorkspaceProperties";
    if (!CWorkspaceTableName::IsGenerated(propertyTable))
        return Refuse(kPurpose);
    const std::string sql =
        "INSERT INTO " + CWorkspaceTableName::Quoted(propertyTable) + kPropertyInsertColumns;
    return AllOrNothing(kPurpose, [&] {
        for (const ChannelInfoRow& c : channels) {
            // The position decides the column: WaveOrder is the 15th value and goes to ?15. The
            // notch flag is stored as 1 or 0.
            const SqlParams values = {c.WaveName,
                                      c.WaveNumber,
                                      c.WaveLabel,
                                      c.WaveIndex,
                                      c.Color,
                                      c.Reversal,
                                      c.Voltmeter,
                                      c.Zoom,
                                      c.LowPassFilterRecommend,
                                      c.LowPassFrequencyCurrent,
                                      c.HighPassFilterRecommend,
                                      c.HighPassFrequencyCurrent,
                                      c.NotchFilterFlagCurrent ? 1 : 0,
                                      c.ShowFlag,
                                      c.WaveOrder,
                                      CNumericText::Fixed(c.Sensitivity, 3),
                                      c.AutoAdjust};
            // Leaving with 0 makes the earlier channels of this call disappear too, through the
            // rollback.
            if (!m_system.Execute(kPurpose, sql, values))
                return 0;
        }
        return 1;
    });
}

// Deletes nothing and reports 0 when the name is unknown or used by more than one workspace;
// DeleteById can still reach one of several with the same name.
int CWorkspaceStatements::Delete(std::string_view workspaceName) {
    return DeleteOne("DeleteWorkspace", "WorkspaceName", workspaceName);
}

int CWorkspaceStatements::DeleteById(int workspaceId) {
    return DeleteOne("DeleteWorkspaceById", "WorkspaceID", workspaceId);
}

// `keyColumn` becomes part of the SQL text, so it must be a fixed column name from the code, never
// input; `key` is bound. The SELECT and the DELETE share one condition and therefore pick the same
// row.
int CWorkspaceStatements::DeleteOne(const char* purpose, std::string_view keyColumn, const SqlValue& key) {
    const std::string where = " FROM WorkspaceDataTable WHERE " + std::string(keyColumn) + " = ?1";
    std::vector<std::string> tables;
    // The name has to be fetched before the row is gone, as the row is where it is recorded. Query
    // also finalizes its statement, which matters because SQLite will not drop a table while a
    // read is pending.
    if (!m_system.Query(purpose, "SELECT WorkspacePropertyTableName" + where, {key},
                        [&](SQLiteStatement& st) { tables.push_back(st.GetColumnString(0)); }))
        return 0;
    // A name shared by several workspaces (the models' defaults) is never deleted.
    if (tables.size() != 1)
        return 0;
    // The models' default workspaces and any name the program did not make
    // are neither dropped nor deleted.
    if (!CWorkspaceTableName::IsGenerated(tables.front()))
        return Refuse(purpose);
    // SQLite's DROP TABLE is transactional: if it fails, the deleted row comes back, so no
    // property table is left without its workspace. A table that is already missing does not stop
    // the deletion, thanks to IF EXISTS.
    return AllOrNothing(purpose, [&] {
        return m_system.Execute(purpose, "DELETE" + where, {key}) &&
               m_system.Execute(purpose,
                                "DROP TABLE IF EXISTS " + CWorkspaceTableName::Quoted(tables.front()), {});
    });
}

} // namespace QEL::VY7::Analysis::internal

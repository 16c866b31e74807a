/*
 * Saves the channel settings of the current analysis as a named workspace and puts such a
 * workspace back into an analysis. Save copies the rows of ChannelInfoTable into a new property
 * table and records that table in a workspace row; Load reads the table and updates
 * ChannelInfoTable from it. The patient folder, analysis name, device model and database come from
 * the shared context. Save and Load return 0 on failure and leave a text key in m_refusal.
 */
#include "analysis/shell/CWorkspaces.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CWorkspaceTableName.h"

#include "platform/log/CQelLog.h"

#include <algorithm>
#include <cctype>

namespace QEL::VY7::Analysis {

namespace {

constexpr const char* kByModel =
    "SELECT * FROM WorkspaceDataTable WHERE WorkspaceDeviceModel = ?1 ORDER BY WorkspaceID ASC";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::vector<WorkspaceRow> CWorkspaces::List() {
    std::vector<WorkspaceRow> rows;
    m_context.m_db.SelectWorkspaces(kByModel, {m_context.m_strDeviceModel}, rows);
    return rows;
}

// Gives the text key of the refusal, or an empty string for a name that may be used. Names are
// compared in lower case, and just with those of the current device model, because List filters by
// it: "Night" is refused beside "NIGHT" of the same model.
std::string CWorkspaces::CheckName(const std::string& name) {
    if (name.find(' ') != std::string::npos)
        return "ANALYSIS_WORKSPACE_NAME_CAN_NOT_INCLUDE_BLANK";
    if (name.empty())
        return "ANALYSIS_INPUT_WORKSPACE_NAME";
    const std::string lower = Lower(name);
    for (const WorkspaceRow& row : List())
        if (Lower(row.WorkspaceName) == lower)
            return "ANALYSIS_THIS_WORKSPACE_NAME_HAS_EXISTED_AND_CASE_INSENSITIVE";
    return {};
}

int CWorkspaces::Save(const std::string& name) {
    m_refusal = CheckName(name);
    if (!m_refusal.empty())
        return 0;
    CStudyDatabase& db = m_context.m_db;

    std::vector<ChannelInfoRow> channels;
    // The channels are read into memory and the analysis database is closed again before the
    // workspace is written. The && keeps the read from running when the open failed.
    const bool read =
        db.OpenAnalysisDb(m_context.m_strPatientFolder / m_context.m_strAnalysisName) &&
        db.ReadChannelInfoRows(StudyDb::Analysis, "SELECT * FROM ChannelInfoTable", {}, channels);
    db.CloseAnalysisDb();
    if (!read) {
        m_refusal = "ANALYSIS_WORKSPACE_SAVE_FAILED";
        return 0;
    }

    WorkspaceRow row;
    // The id must be known first, as the table name ends in it: a highest id of 7 and the model
    // "J8 Pro" give 8 and J8ProWorkspacePropertyTable8.
    row.WorkspaceID = db.GetMaxWorkspaceId() + 1;
    row.WorkspaceName = name;
    row.WorkspacePropertyTableName = CWorkspaceTableName::Build(m_context.m_strDeviceModel, row.WorkspaceID);
    row.WorkspaceWidth = m_context.m_nSecondsPerScreen;
    std::vector<SysSettingRow> settings;
    db.SelectSysSetting(settings);
    // Without exactly one settings row, the background and the voltmeter flag keep the defaults of
    // WorkspaceRow.
    if (settings.size() == 1) {
        row.WorkspaceBackground = settings.front().SignalWndBkColor;
        row.WorkspaceOpenVoltmeter = settings.front().OpenVoltmeterFlag;
    }
    row.WorkspaceDeviceModel = m_context.m_strDeviceModel;

    // One transaction: a failure leaves neither a row without its table nor
    // a table without its rows.
    const bool stored = db.BeginTransaction(StudyDb::System) && db.InsertWorkspace(row) &&
                        db.CreateWorkspacePropertyTable(row.WorkspacePropertyTableName) &&
                        db.InsertWorkspaceProperties(row.WorkspacePropertyTableName, channels) &&
                        db.CommitTransaction(StudyDb::System);
    if (!stored) {
        db.RollbackTransaction(StudyDb::System);
        m_refusal = "ANALYSIS_WORKSPACE_SAVE_FAILED";
        return 0;
    }
    QEL_LOG_INFO("Workspace saved as %s", row.WorkspacePropertyTableName.c_str());
    return row.WorkspaceID;
}

int CWorkspaces::Load(const WorkspaceRow& workspace) {
    m_refusal.clear();
    CStudyDatabase& db = m_context.m_db;
    std::vector<WorkspacePropertyRow> properties;
    if (!db.SelectWorkspaceProperties(workspace.WorkspacePropertyTableName, properties)) {
        m_refusal = "ANALYSIS_WORKSPACE_LOAD_FAILED";
        return 0;
    }
    if (!db.OpenAnalysisDb(m_context.m_strPatientFolder / m_context.m_strAnalysisName)) {
        m_refusal = "ANALYSIS_WORKSPACE_LOAD_FAILED";
        return 0;
    }
    bool ok = db.BeginTransaction();
    for (const WorkspacePropertyRow& p : properties) {
        if (!ok)
            break;
        // Matched by WaveIndex, so a channel without a saved property row keeps its settings. A
        // failed update ends the loop, and the rollback then undoes the updates before it.
        ok = db.ExecuteSql("UPDATE ChannelInfoTable SET WaveLabel = ?1, Color = ?2, Reversal = ?3, "
                           "Voltmeter = ?4, Zoom = ?5, LowPassFilterRecommend = ?6, "
                           "LowPassFrequencyCurrent = ?7, HighPassFilterRecommend = ?8, "
                           "HighPassFrequencyCurrent = ?9, NotchFilterFlagCurrent = ?10, ShowFlag = ?11, "
                           "WaveOrder = ?12, Sensitivity = ?13 WHERE WaveIndex = ?14",
                           {p.WaveLabel, p.Color, p.Reversal ? 1 : 0, p.Voltmeter ? 1 : 0, p.Zoom,
                            p.LowPassFilterRecommend, p.LowPassFrequencyCurrent, p.HighPassFilterRecommend,
                            p.HighPassFrequencyCurrent, p.NotchFilterFlagCurrent ? 1 : 0, p.ShowFlag,
                            p.WaveOrder, static_cast<double>(p.Sensitivity), p.WaveIndex});
    }
    // With no property rows the loop does nothing, and Load returns 1 once the empty transaction
    // is committed.
    ok = ok && db.CommitTransaction();
    if (!ok)
        db.RollbackTransaction();
    db.CloseAnalysisDb();
    if (!ok) {
        m_refusal = "ANALYSIS_WORKSPACE_LOAD_FAILED";
        return 0;
    }
    return 1;
}

// Hands on the database's result and does not touch m_refusal, which keeps its earlier value.
int CWorkspaces::Delete(int workspaceId) {
    return m_context.m_db.DeleteWorkspaceById(workspaceId);
}

} // namespace QEL::VY7::Analysis

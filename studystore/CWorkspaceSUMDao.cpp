/*
 * Keeps the list of workspaces, where each row links a recorder model to the property table that
 * holds its channel settings. CreateTable makes the table and fills in the default rows,
 * AddWorkspaceInfo appends further rows, and GetWorkspaceInfo looks them up by model name. The
 * insert head is shared by the default rows and the bound insert, so its column order governs
 * both.
 */
#include "studystore/CWorkspaceSUMDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <string_view>

namespace QEL::VY7::DAL {

using Entity::WorkspaceSum;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "WorkspaceDataTable";

// There is no IF NOT EXISTS, so creating the table a second time fails and the default rows cannot
// be added twice.
constexpr std::string_view kCreateSql =
    "CREATE TABLE 'WorkspaceDataTable' ('WorkspaceID' INTEGER PRIMARY KEY AUTOINCREMENT, "
    "'WorkspaceName' TEXT DEFAULT (null), 'WorkspacePropertyTableName' TEXT DEFAULT (null), "
    "'WorkspaceWidth' INTERGER DEFAULT (null), 'WorkspaceBackground' INTERGER DEFAULT (null), "
    "'WorkspaceOpenVoltmeter' INTERGER DEFAULT (null), 'WorkspaceDeviceModel' TEXT DEFAULT (null));";

constexpr std::string_view kInsertHead =
    "INSERT INTO WorkspaceDataTable (WorkspaceID, WorkspaceName, WorkspacePropertyTableName, WorkspaceWidth, "
    "WorkspaceBackground, WorkspaceOpenVoltmeter, WorkspaceDeviceModel)";

// The rows share one workspace name and are told apart by property table and model. They occupy
// IDs 1 to 7, so a workspace added later needs another ID.
constexpr std::string_view kDefaultRows[] = {
    "VALUES (1, 'DefaultWorkspace', 'J8ProWorkspacePropertyTableDefault', 30, 16777215, 1, 'J8 Pro')",
    "VALUES (2, 'DefaultWorkspace', 'J8EliteWorkspacePropertyTableDefault', 30, 16777215, 1, 'J8 Elite')",
    "VALUES (3, 'DefaultWorkspace', 'J8PlusWorkspacePropertyTableDefault', 30, 16777215, 1, 'J8 Plus')",
    "VALUES (4, 'DefaultWorkspace', 'J8WorkspacePropertyTableDefault', 30, 16777215, 1, 'J8')",
    "VALUES (5, 'DefaultWorkspace', 'RQ600AWorkspacePropertyTableDefault', 30, 16777215, 1, 'RQ-600A')",
    "VALUES (6, 'DefaultWorkspace', 'RQ600BWorkspacePropertyTableDefault', 30, 16777215, 1, 'RQ-600B')",
    "VALUES (7, 'DefaultWorkspace', 'RQ1000CWorkspacePropertyTableDefault', 30, 16777215, 1, 'RQ-1000C')",
};

} // namespace

CWorkspaceSUMDao::CWorkspaceSUMDao(const std::filesystem::path& path) : CBaseDao("WorkspaceSUMDao", path) {}

int CWorkspaceSUMDao::CreateTable() {
    return CreateTableWithRows(kCreateSql, kInsertHead, kDefaultRows);
}

const char* CWorkspaceSUMDao::GetTableName() const {
    return kTableName;
}

int CWorkspaceSUMDao::AddWorkspaceInfo(const WorkspaceSum& sum) {
    // The ID is always bound, so SQLite does not pick one: it generates a key only for NULL, and a
    // WorkspaceID of 0 is stored as 0.
    return ExecBound(std::string(kInsertHead) + " VALUES (?, ?, ?, ?, ?, ?, ?);", [&](SQLiteStatement& st) {
        st.BindInt(1, sum.WorkspaceID);
        st.BindString(2, sum.WorkspaceName);
        st.BindString(3, sum.WorkspacePropertyTableName);
        st.BindInt(4, sum.WorkspaceWidth);
        st.BindInt(5, sum.WorkspaceBackground);
        st.BindInt(6, sum.WorkspaceOpenVoltmeter);
        st.BindString(7, sum.WorkspaceDeviceModel);
    });
}

int CWorkspaceSUMDao::GetWorkspaceInfo(std::vector<WorkspaceSum>& out, const std::string& deviceModel) {
    // The model name is bound, never spliced into the statement.
    std::vector<WorkspaceSum> found;
    // The comparison is exact, so "J8" does not also return the "J8 Pro" rows. There is no ORDER
    // BY, so callers should not depend on the order of the result.
    const int read = ReadRows(
        std::string("SELECT * FROM ") + GetTableName() + " WHERE WorkspaceDeviceModel = ?1;",
        [&](SQLiteStatement& st) { st.BindString(1, deviceModel); },
        [&](SQLiteStatement& st) {
            WorkspaceSum sum;
            sum.WorkspaceID = st.GetColumnInt(std::string("WorkspaceID"));
            sum.WorkspaceWidth = st.GetColumnInt(std::string("WorkspaceWidth"));
            sum.WorkspaceBackground = st.GetColumnInt(std::string("WorkspaceBackground"));
            sum.WorkspaceOpenVoltmeter = st.GetColumnInt(std::string("WorkspaceOpenVoltmeter"));
            sum.WorkspaceName = st.GetColumnString(std::string("WorkspaceName"));
            sum.WorkspacePropertyTableName = st.GetColumnString(std::string("WorkspacePropertyTableName"));
            sum.WorkspaceDeviceModel = st.GetColumnString(std::string("WorkspaceDeviceModel"));
            found.push_back(std::move(sum));
        });
    // Rows are gathered in a local vector first, so a read that fails partway leaves the caller's
    // list as it was.
    if (!read)
        return 0;
    out.insert(out.end(), found.begin(), found.end());
    return 1;
}

} // namespace QEL::VY7::DAL

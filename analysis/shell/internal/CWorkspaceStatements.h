#pragma once
// The accessor's statements on saved workspaces (system database). Names and
// values are bound; a property table name is written into SQL only after
// CWorkspaceTableName accepted it, and any other name read from a
// WorkspaceDataTable row is refused with a log entry: it is neither read nor
// dropped.

#include "analysis/shell/SqlValue.h"
#include "analysis/shell/StudyDatabaseRows.h"

#include <string_view>
#include <vector>

namespace QEL::VY7::Analysis::internal {

class CStudyConnection;

class CWorkspaceStatements {
public:
    explicit CWorkspaceStatements(CStudyConnection& system) : m_system(system) {}

    int SelectProperties(std::string_view propertyTable, std::vector<WorkspacePropertyRow>& rows);
    int MaxId();
    int CreatePropertyTable(std::string_view propertyTable);
    int Insert(const WorkspaceRow& row);
    int InsertProperties(std::string_view propertyTable, const std::vector<ChannelInfoRow>& channels);
    int Delete(std::string_view workspaceName);
    int DeleteById(int workspaceId);

private:
    // Runs `body` in a transaction of its own, or inside the caller's open one.
    template <typename Body>
    int AllOrNothing(const char* purpose, Body body);
    int Refuse(const char* purpose) const;
    // Deletes the one row whose keyColumn (a fixed name of ours) equals key,
    // with its property table.
    int DeleteOne(const char* purpose, std::string_view keyColumn, const SqlValue& key);

    CStudyConnection& m_system;
};

} // namespace QEL::VY7::Analysis::internal

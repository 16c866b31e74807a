#pragma once
// The workspace list "WorkspaceDataTable" of the system database: one row per
// workspace, naming the property table of its channels and its recorder
// model. Created with one "DefaultWorkspace" per model.

#include "studystore/CBaseDao.h"
#include "studystore/entity/WorkspaceSum.h"
#include "studystore/studystore_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CWorkspaceSUMDao : public CBaseDao {
public:
    explicit CWorkspaceSUMDao(const std::filesystem::path& path = {});

    // Creates the table (it must be missing) with the seven default rows, in
    // one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;

    // Inserts one row with the caller's WorkspaceID; 0 when the ID is taken.
    int AddWorkspaceInfo(const Entity::WorkspaceSum& sum);
    // Appends the workspaces of the model named `deviceModel` ("J8 Pro", as
    // the device catalogue names it); `out` is not emptied first.
    int GetWorkspaceInfo(std::vector<Entity::WorkspaceSum>& out, const std::string& deviceModel);
};

} // namespace QEL::VY7::DAL

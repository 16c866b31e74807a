#pragma once
// The default workspace property table "J8WorkspacePropertyTableDefault" of the J8 recorder (device type
// kDeviceJ8) in the system database; CreateTable writes the model's 11 default workspace channels.

#include "studystore/CWorkspaceInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8WorkspaceInfoDao : public CWorkspaceInfoDao {
public:
    explicit CJ8WorkspaceInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

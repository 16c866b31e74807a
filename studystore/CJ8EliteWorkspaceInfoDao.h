#pragma once
// The default workspace property table "J8EliteWorkspacePropertyTableDefault" of the J8 Elite recorder
// (device type kDeviceJ8Elite) in the system database; CreateTable writes the model's 18 default workspace
// channels.

#include "studystore/CWorkspaceInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8EliteWorkspaceInfoDao : public CWorkspaceInfoDao {
public:
    explicit CJ8EliteWorkspaceInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

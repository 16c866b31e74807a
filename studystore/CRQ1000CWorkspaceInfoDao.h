#pragma once
// The default workspace property table "RQ1000CWorkspacePropertyTableDefault" of the RQ-1000C recorder
// (device type kDeviceRQ1000C) in the system database; CreateTable writes the model's 8 default workspace
// channels.

#include "studystore/CWorkspaceInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRQ1000CWorkspaceInfoDao : public CWorkspaceInfoDao {
public:
    explicit CRQ1000CWorkspaceInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

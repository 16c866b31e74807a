#pragma once
// The default workspace property table "J8ProWorkspacePropertyTableDefault" of the J8 Pro recorder (device
// type kDeviceJ8Pro) in the system database; CreateTable writes the model's 27 default workspace channels.

#include "studystore/CWorkspaceInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8ProWorkspaceInfoDao : public CWorkspaceInfoDao {
public:
    explicit CJ8ProWorkspaceInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

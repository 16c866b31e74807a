#pragma once
// The default workspace property table "RQ600AWorkspacePropertyTableDefault" of the RQ-600A recorder (device
// type kDeviceRQ600A) in the system database; CreateTable writes the model's 5 default workspace channels.

#include "studystore/CWorkspaceInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRQ600AWorkspaceInfoDao : public CWorkspaceInfoDao {
public:
    explicit CRQ600AWorkspaceInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

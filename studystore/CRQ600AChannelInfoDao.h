#pragma once
// The default channel table "RQ600AChannelInfoTable" of the RQ-600A recorder (device type kDeviceRQ600A) in
// the system database; CreateTable writes the model's 5 channel definitions.

#include "studystore/CChannelInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRQ600AChannelInfoDao : public CChannelInfoDao {
public:
    explicit CRQ600AChannelInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

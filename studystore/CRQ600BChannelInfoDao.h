#pragma once
// The default channel table "RQ600BChannelInfoTable" of the RQ-600B recorder (device type kDeviceRQ600B) in
// the system database; CreateTable writes the model's 7 channel definitions.

#include "studystore/CChannelInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRQ600BChannelInfoDao : public CChannelInfoDao {
public:
    explicit CRQ600BChannelInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

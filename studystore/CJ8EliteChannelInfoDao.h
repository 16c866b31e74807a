#pragma once
// The default channel table "J8EliteChannelInfoTable" of the J8 Elite recorder (device type kDeviceJ8Elite)
// in the system database; CreateTable writes the model's 21 channel definitions.

#include "studystore/CChannelInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8EliteChannelInfoDao : public CChannelInfoDao {
public:
    explicit CJ8EliteChannelInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

#pragma once
// The default channel table "J8PlusChannelInfoTable" of the J8 Plus recorder (device type kDeviceJ8Plus) in
// the system database; CreateTable writes the model's 17 channel definitions.

#include "studystore/CChannelInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8PlusChannelInfoDao : public CChannelInfoDao {
public:
    explicit CJ8PlusChannelInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

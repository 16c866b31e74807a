#pragma once
// The default channel table "J8ProChannelInfoTable" of the J8 Pro recorder (device type kDeviceJ8Pro) in the
// system database; CreateTable writes the model's 30 channel definitions.

#include "studystore/CChannelInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8ProChannelInfoDao : public CChannelInfoDao {
public:
    explicit CJ8ProChannelInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

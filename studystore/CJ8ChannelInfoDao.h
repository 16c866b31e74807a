#pragma once
// The default channel table "J8ChannelInfoTable" of the J8 recorder (device type kDeviceJ8) in the
// system database; CreateTable writes the model's 14 channel definitions.

#include "studystore/CChannelInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8ChannelInfoDao : public CChannelInfoDao {
public:
    explicit CJ8ChannelInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

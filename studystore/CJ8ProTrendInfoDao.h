#pragma once
// The default trend table "J8ProTrendTable" of the J8 Pro recorder (device type kDeviceJ8Pro) in the
// system database; CreateTable writes the model's 21 trend definitions.

#include "studystore/CTrendInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8ProTrendInfoDao : public CTrendInfoDao {
public:
    explicit CJ8ProTrendInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

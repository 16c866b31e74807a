#pragma once
// The default trend table "J8EliteTrendTable" of the J8 Elite recorder (device type kDeviceJ8Elite) in the
// system database; CreateTable writes the model's 20 trend definitions.

#include "studystore/CTrendInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8EliteTrendInfoDao : public CTrendInfoDao {
public:
    explicit CJ8EliteTrendInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

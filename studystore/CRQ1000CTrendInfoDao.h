#pragma once
// The default trend table "RQ1000CTrendTable" of the RQ-1000C recorder (device type kDeviceRQ1000C) in the
// system database; CreateTable writes the model's 10 trend definitions.

#include "studystore/CTrendInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRQ1000CTrendInfoDao : public CTrendInfoDao {
public:
    explicit CRQ1000CTrendInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

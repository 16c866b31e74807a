#pragma once
// The default trend table "RQ600ATrendTable" of the RQ-600A recorder (device type kDeviceRQ600A) in the
// system database; CreateTable writes the model's 6 trend definitions.

#include "studystore/CTrendInfoDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRQ600ATrendInfoDao : public CTrendInfoDao {
public:
    explicit CRQ600ATrendInfoDao(const std::filesystem::path& path = {});

    // The table must be missing; it is created with its rows in one transaction.
    int CreateTable() override;
    const char* GetTableName() const override;
};

} // namespace QEL::VY7::DAL

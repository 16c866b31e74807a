#pragma once
// Heart-rate variability per analysed segment ("HRVLogTable" of the analysis
// databases of J8 Plus/Elite/Pro recordings). The segment start is stored as
// time-of-day text "%2d : %2d : %2d".

#include "studystore/CBaseDao.h"
#include "studystore/entity/EcgHRVInfo.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CEcgHRVDao : public CBaseDao {
public:
    explicit CEcgHRVDao(const std::filesystem::path& path = {});

    // Version 1 over 0: the table is replaced by the old file's rows.
    int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                const std::filesystem::path& oldDatabasePath) override;
    int CreateTable() override;
    const char* GetTableName() const override;

    // Writes the records in one transaction: all or nothing. 0 when the
    // table is missing (only J8 Plus/Elite/Pro analyses have it).
    int AddInfo(const Entity::EcgHRVInfo* records, int count);
    // Appends in table order; `out` is not emptied first.
    int GetAllInfo(std::vector<Entity::EcgHRVInfo>& out);
};

} // namespace QEL::VY7::DAL

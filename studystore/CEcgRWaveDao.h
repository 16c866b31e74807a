#pragma once
// The detected R waves ("RWaveTable" of the analysis databases of J8
// Plus/Elite/Pro recordings).

#include "studystore/CBaseDao.h"
#include "studystore/entity/EcgRWaveInfo.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CEcgRWaveDao : public CBaseDao {
public:
    explicit CEcgRWaveDao(const std::filesystem::path& path = {});

    // Version 1 over 0: the table is replaced by the old file's rows.
    int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                const std::filesystem::path& oldDatabasePath) override;
    int CreateTable() override;
    const char* GetTableName() const override;

    // Writes the records in one transaction: all or nothing. 0 when the
    // table is missing (only J8 Plus/Elite/Pro analyses have it).
    int AddInfo(const Entity::EcgRWaveInfo* records, int count);
    // Appends in table order; `out` is not emptied first.
    int GetAllInfo(std::vector<Entity::EcgRWaveInfo>& out);
};

} // namespace QEL::VY7::DAL

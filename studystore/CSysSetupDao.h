#pragma once
// Settings of the review windows ("SysSettingTable" of the system database):
// one row with four background colours, wheel and automatic paging steps,
// the mains frequency and the voltmeter switch.

#include "studystore/CBaseDao.h"
#include "studystore/entity/SysInfo.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CSysSetupDao : public CBaseDao {
public:
    explicit CSysSetupDao(const std::filesystem::path& path = {});

    // Creates the table with its default row in one transaction; 0 and
    // nothing written when the table exists.
    int CreateTable() override;
    const char* GetTableName() const override;

    // Appends one record per row (NULL reads as 0 / false).
    int GetAllInfo(std::vector<Entity::SysInfo>& out);
    // Writes every field to every row; adds no row to an empty table.
    int UpdateInfo(const Entity::SysInfo& info);
};

} // namespace QEL::VY7::DAL

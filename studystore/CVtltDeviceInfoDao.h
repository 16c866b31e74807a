#pragma once
// The ventilators that joined a titration night ("VtltDeviceInfoTable" of the
// titration database), one row per serial number. The row id (infoID) is the
// ventilator's id in "VtltSysSetupTable".

#include "studystore/CBaseDao.h"
#include "studystore/entity/VtltDeviceInfo.h"
#include "studystore/studystore_export.h"

#include <string_view>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CVtltDeviceInfoDao : public CBaseDao {
public:
    explicit CVtltDeviceInfoDao(const std::filesystem::path& path = {});

    int CreateTable() override;
    const char* GetTableName() const override;

    // Registers the serial number, or refreshes the limits and modes of its
    // row (its infoID stays).
    int AddOneDeviceInfo(const Entity::VtltDeviceInfo& info);
    // 1 also when no row has the id (then `info` is untouched).
    int GetDeviceInfoByID(int infoId, Entity::VtltDeviceInfo& info);
    // 1 with the row's infoID; 0 with infoId 0 when the serial is unknown.
    int GetInfoIDByDeviceSN(std::string_view serial, int& infoId);
};

} // namespace QEL::VY7::DAL

#pragma once
// The history of a ventilator's settings during a titration night
// ("VtltSysSetupTable" of the titration database): one snapshot of all
// settings per change, with where it came from and when.

#include "studystore/CBaseDao.h"
#include "studystore/entity/StudyDateTime.h"
#include "studystore/entity/VtltSetup.h"
#include "studystore/entity/VtltSysSetup.h"
#include "studystore/studystore_export.h"

#include <cstdint>
#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CVtltSysSetupDao : public CBaseDao {
public:
    explicit CVtltSysSetupDao(const std::filesystem::path& path = {});

    int CreateTable() override;
    const char* GetTableName() const override;

    // Stores one snapshot (creating the table first when it is missing).
    // `changeFlag` is the ventilator's 64-bit set of pending change flags;
    // `deviceBasicInfoId` the ventilator's infoID (0 when unknown).
    int AddOneSysSetup(const Entity::VtltSetup& setup, std::int64_t changeFlag, int changeFrom,
                       int changeStatus, const Entity::StudyDateTime& changeTime, int deviceBasicInfoId);
    // Appends the snapshots with that ChangeStatus (-1: any) and, unless
    // `window` is -1, with ChangeTime in [from, to]; oldest first. 0 without
    // touching `out` when the table is missing.
    int GetSysSetupByStatus(int changeStatus, int window, const Entity::StudyDateTime& from,
                            const Entity::StudyDateTime& to, std::vector<Entity::VtltSysSetup>& out);
    // The same, selecting on ChangeFrom.
    int GetSysSetupByFrom(int changeFrom, int window, const Entity::StudyDateTime& from,
                          const Entity::StudyDateTime& to, std::vector<Entity::VtltSysSetup>& out);

private:
    int GetSysSetup(const char* column, int value, int window, const Entity::StudyDateTime& from,
                    const Entity::StudyDateTime& to, std::vector<Entity::VtltSysSetup>& out);
};

} // namespace QEL::VY7::DAL

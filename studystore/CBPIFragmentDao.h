#pragma once
// The runs of constant body position of a study ("PositionFragmentTable" of
// an analysis database), read by the report for its body-position chart.

#include "studystore/CBaseDao.h"
#include "studystore/entity/BPIFragment.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CBPIFragmentDao : public CBaseDao {
public:
    explicit CBPIFragmentDao(const std::filesystem::path& path = {});

    int CreateTable() override;
    const char* GetTableName() const override;

    // Stores the record's ID; an ID already in use fails with 0.
    int AddInfo(const Entity::BPIFragment& run);
    // 1 also when no row has the ID.
    int UpdateInfo(const Entity::BPIFragment& run);
    // Appends in row-number order; `out` is not emptied first.
    int GetAllInfo(std::vector<Entity::BPIFragment>& out);
};

} // namespace QEL::VY7::DAL

#pragma once
// Runs of equal sleep stage ("SleepStageFragmentTable" of an analysis
// database), rebuilt from the SleepStageLogTable of the same file; the form
// in which the report draws its hypnogram. Derived data: every rebuild
// replaces the table. The table is created on construction.

#include "studystore/CBaseDao.h"
#include "studystore/entity/StageInfo.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CSleepStageFragmentDao : public CBaseDao {
public:
    explicit CSleepStageFragmentDao(const std::filesystem::path& path = {});

    int CreateTable() override;
    const char* GetTableName() const override;

    // Empties the table and restarts its row numbering at 1.
    int ClearAndReset();
    // Rebuilds the runs over [windowStartMs, windowEndMs) from the scored
    // epochs; `defaultStage` covers the window when no epoch reaches into it.
    int Update(int windowStartMs, int windowEndMs, int defaultStage);
    // Appends the runs of one stage (-1: every stage) in time order.
    int GetStages(std::vector<Entity::StageInfo>& out, int stage);
};

} // namespace QEL::VY7::DAL

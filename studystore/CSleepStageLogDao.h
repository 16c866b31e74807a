#pragma once
// The scored 30-second epochs of one study ("SleepStageLogTable" of a
// personal or an analysis database). Nothing in the table keeps an epoch
// unique; AddorUpdateEventLog is the operation that keeps one row per epoch.

#include "studystore/CBaseDao.h"
#include "studystore/entity/SleepStageLog.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CSleepStageLogDao : public CBaseDao {
public:
    explicit CSleepStageLogDao(const std::filesystem::path& path = {});

    // Version 1 over 0: the table is replaced by the old file's rows.
    int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                const std::filesystem::path& oldDatabasePath) override;
    int CreateTable() override;
    const char* GetTableName() const override;

    // Adds a row without looking for one of the same epoch.
    int AddOneEventLog(const Entity::SleepStageLog& log);
    // Adds the rows in one transaction: all or nothing.
    int AddManyEventLog(const Entity::SleepStageLog* logs, int count);
    // Changes every row of log.FrameIndex; adds none.
    int UpdateOneEventLogByFrame(const Entity::SleepStageLog& log);
    // Updates the epoch's rows, or adds one when there is none.
    int AddorUpdateEventLog(const Entity::SleepStageLog& log);
    // Appends rows in table order; `out` is not emptied first.
    int GetAllEventLog(std::vector<Entity::SleepStageLog>& out);
};

} // namespace QEL::VY7::DAL

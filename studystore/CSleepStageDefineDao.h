#pragma once
// The sleep stages of a record folder ("SleepStageDefineTable" of its
// personal database), baseline entry included, with display order and
// baseline flag; the review's hypnogram is set up from it. The AASM and
// no-EEG classes only create the table with their default rows.

#include "studystore/CBaseDao.h"
#include "studystore/entity/SleepStageInfo.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CSleepStageDefineDao : public CBaseDao {
public:
    explicit CSleepStageDefineDao(const std::filesystem::path& path = {});

    // Creates nothing; the AASM and no-EEG classes create the table.
    int CreateTable() override;
    const char* GetTableName() const override;

    // Appends every row in insertion order.
    virtual int GetAllStageInfo(std::vector<Entity::SleepStageInfo>& out);
    // Writes label, colour and shortcut key to the rows of the stage number;
    // 1 also when there is none.
    virtual int UpdateStageInfo(const Entity::SleepStageInfo& stage);

protected:
    CSleepStageDefineDao(const char* logName, const std::filesystem::path& path);
    // CreateTable of a default set: the table and `valuesClauses` in one transaction.
    int CreateWithDefaultRows(std::span<const std::string_view> valuesClauses,
                              std::source_location where = std::source_location::current());
};

} // namespace QEL::VY7::DAL

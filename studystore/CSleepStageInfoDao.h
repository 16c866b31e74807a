#pragma once
// The scorable sleep stages of one analysis ("SleepStageTypeTable" of its
// analysis database), without the baseline entry: labels, colours and the
// scoring keys the user edits. The AASM and no-EEG classes only create the
// table with their default rows.

#include "studystore/CBaseDao.h"
#include "studystore/entity/SleepStageInfo.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CSleepStageInfoDao : public CBaseDao {
public:
    explicit CSleepStageInfoDao(const std::filesystem::path& path = {});

    // Creates nothing; the AASM and no-EEG classes create the table.
    int CreateTable() override;
    const char* GetTableName() const override;

    // Appends every row in insertion order; IsBaseline and ShowOrder are 0.
    int GetAllStageInfo(std::vector<Entity::SleepStageInfo>& out);
    // Writes label, colour and shortcut key of every record to the rows of
    // its stage number, all or nothing.
    int UpdateStageInfo(const std::vector<Entity::SleepStageInfo>& stages);

protected:
    CSleepStageInfoDao(const char* logName, const std::filesystem::path& path);
    // CreateTable of a default set: the table and `valuesClauses` in one transaction.
    int CreateWithDefaultRows(std::span<const std::string_view> valuesClauses,
                              std::source_location where = std::source_location::current());
};

} // namespace QEL::VY7::DAL

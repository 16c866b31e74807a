#pragma once
// Bad-data limits per channel ("RuleBadDataTable" of an analysis database).
// One row per channel name is the rule page's convention.

#include "studystore/CBaseDao.h"
#include "studystore/entity/RuleBadData.h"
#include "studystore/studystore_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRuleBadDataDao : public CBaseDao {
public:
    explicit CRuleBadDataDao(const std::filesystem::path& path = {});

    // Version 1 over 0: the table is replaced by the old file's rows.
    int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                const std::filesystem::path& oldDatabasePath) override;
    int CreateTable() override;
    const char* GetTableName() const override;

    // Empties `out` first, then reads every row in table order.
    int GetAllInfo(std::vector<Entity::RuleBadData>& out);
    // Changes every row of the channel; adds none.
    int UpdateInfo(const Entity::RuleBadData& rule);
    // No duplicate test.
    int AddInfo(const Entity::RuleBadData& rule);
    // Deletes every row of the channel.
    int DeleteInfo(const std::string& channelName);
};

} // namespace QEL::VY7::DAL

#pragma once
// Respiratory-channel filters and apnea/hypopnea criteria ("RuleRespirationTable",
// one row with its default values; system and every analysis database).

#include "studystore/CBaseDao.h"
#include "studystore/entity/RuleRes.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRuleResEventDao : public CBaseDao {
public:
    explicit CRuleResEventDao(const std::filesystem::path& path = {});

    // Version 1 over 0: the table is replaced by the old file's rows; 0 when
    // the copy failed, the default row then kept.
    int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                const std::filesystem::path& oldDatabasePath) override;
    // Creates the table with its default row, both or neither; 0 when it exists.
    int CreateTable() override;
    const char* GetTableName() const override;

    // Appends in table order; `out` is not emptied first.
    int GetAllInfo(std::vector<Entity::RuleRes>& out);
    // The last row wins; untouched when the table is empty.
    int GetAllInfo(Entity::RuleRes& rule);
    // Writes the five criteria into every row; the filters stay as stored.
    int UpdateInfo(const Entity::RuleRes& rule);
};

} // namespace QEL::VY7::DAL

#pragma once
// ST-segment measuring points ("RuleEcgSTTable", one row with its default
// values; analyses of J8 Plus/Elite/Pro recordings).

#include "studystore/CBaseDao.h"
#include "studystore/entity/RuleEcgST.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRuleEcgSTDao : public CBaseDao {
public:
    explicit CRuleEcgSTDao(const std::filesystem::path& path = {});

    // Version 1 over 0: the table is replaced by the old file's rows; 0 when
    // the copy failed, the default row then kept.
    int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                const std::filesystem::path& oldDatabasePath) override;
    // Creates the table with its default row, both or neither; 0 when it exists.
    int CreateTable() override;
    const char* GetTableName() const override;

    // Reads the first row; 0 (record untouched) when the table is empty.
    int GetRuleEcgST(Entity::RuleEcgST& rule);
    // Writes the five points into every row.
    int UpdateEcgST(const Entity::RuleEcgST& rule);
};

} // namespace QEL::VY7::DAL

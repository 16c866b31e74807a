#pragma once
// The analysis range of a study ("IniParametersTable" of an analysis
// database). One row by the callers' convention; nothing enforces it.

#include "studystore/CBaseDao.h"
#include "studystore/entity/RuleAnaRangeInfo.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRuleAnaRangeDao : public CBaseDao {
public:
    explicit CRuleAnaRangeDao(const std::filesystem::path& path = {});

    // Version 1 over 0: the table is replaced by the old file's three range
    // columns (RecordTotalFrame -1) in one transaction; 0 when the copy
    // failed, the table then left as it was.
    int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                const std::filesystem::path& oldDatabasePath) override;
    int CreateTable() override;
    const char* GetTableName() const override;

    int AddInfo(const Entity::RuleAnaRangeInfo& info);
    // Appends in table order; `out` is not emptied first.
    int GetAllInfo(std::vector<Entity::RuleAnaRangeInfo>& out);
    // The last row wins; untouched when the table is empty.
    int GetAllInfo(Entity::RuleAnaRangeInfo& info);
    // Changes the range of every row; RecordTotalFrame is never changed.
    int UpdateInfo(const Entity::RuleAnaRangeInfo& info);
    // Appends the rows of a version-0 table (three columns) of another file.
    int CopyTableColumn(const std::filesystem::path& sourceDatabasePath);

private:
    int CopyColumns(const std::filesystem::path& sourceDatabasePath, bool replace);
};

} // namespace QEL::VY7::DAL

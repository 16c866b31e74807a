#pragma once
// Trend definitions of the whole-night trend view: the study's
// "TrendInfoTable" of an analysis database, and, through one subclass per
// recorder model, the model's default trend table of the system database.
// GetTrendInfoDao picks the model's class.
//
// The two event columns are stored as text: "-" (no event) reads as 0.

#include "studystore/CDefinitionDao.h"
#include "studystore/entity/TrendInfo.h"
#include "studystore/studystore_export.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CTrendInfoDao : public CDefinitionDao {
public:
    explicit CTrendInfoDao(const std::filesystem::path& path = {});
    CTrendInfoDao(const CTrendInfoDao&);
    CTrendInfoDao& operator=(const CTrendInfoDao&);
    ~CTrendInfoDao() override;

    using CBaseDao::Upgrade;
    // Creates the study's table when it is missing.
    int CreateTable() override;
    const char* GetTableName() const override;

    // Reads every row, keyed by WaveIndex; a later row with the same index
    // replaces the earlier one. 1 also for an empty table; on failure the rows
    // read so far stay in `trends`.
    virtual int GetAllTrendInfo(Entity::TrendInfoMap& trends);
    // Rewrites label, colour, K, polarity and zoom of every row with
    // info->WaveIndex. 1 also when none has it.
    virtual int UpdateTrendInfo(const Entity::TrendInfo* info);
    // Appends one row per record in one transaction: all or nothing.
    virtual int SaveTrendInfo(const Entity::TrendInfoMap& trends);

    // A new, unopened object of the model's class; null for a device type
    // code outside the seven recorder models.
    static std::unique_ptr<CTrendInfoDao> GetTrendInfoDao(unsigned int deviceType);

    // Version 1 over 0 of a known model: the own table is replaced by the
    // old file's table of the model's name ("J8TrendTable"), by column
    // position, in one transaction. 1 when done or nothing to do, 0 when the
    // copy failed (the table is left as it was).
    int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                const std::filesystem::path& oldDatabasePath, unsigned int deviceType);

    // 1 when the table has no rows; 0 when it has some or cannot be read.
    int IsTableEmpty();

protected:
    CTrendInfoDao(const char* logName, const std::filesystem::path& path);
    // A model's default table with its rows, in one transaction.
    int CreateModelTable(std::string_view tableName, std::span<const std::string_view> valuesClauses);
};

} // namespace QEL::VY7::DAL

#pragma once
// Channel definitions: the study's "ChannelInfoTable" of an analysis database,
// and, through one subclass per recorder model, the model's default channel
// table of the system database. GetChannelInfoDao picks the model's class.
//
// Zoom and the four filter columns are stored as text: a filter text "-",
// empty or NULL reads as -1 (no filter); values written here are bound as
// doubles and so stored as their decimal text ("-1.0", "0.3").

#include "studystore/CDefinitionDao.h"
#include "studystore/entity/ChannelInfo.h"
#include "studystore/studystore_export.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CChannelInfoDao : public CDefinitionDao {
public:
    explicit CChannelInfoDao(const std::filesystem::path& path = {});
    CChannelInfoDao(const CChannelInfoDao&);
    CChannelInfoDao& operator=(const CChannelInfoDao&);
    ~CChannelInfoDao() override;

    using CBaseDao::Upgrade;
    // Creates the study's table when it is missing.
    int CreateTable() override;
    const char* GetTableName() const override;

    // Reads every row, keyed by channel code; a later row with the same code
    // replaces the earlier one. 1 also for an empty table; on failure the rows
    // read so far stay in `channels`.
    virtual int GetAllChnnelInfo(Entity::ChannelInfoMap& channels);
    // Rewrites label, colour, K, polarity, zoom, notch, current cut-offs and
    // bad-data flag of every row with info->WaveNumber. 1 also when none has it.
    virtual int UpdateChnnelInfo(const Entity::ChannelInfo* info);
    // Appends one row per record in one transaction: all or nothing.
    virtual int SaveChnnelInfo(const std::vector<Entity::ChannelInfo>& channels);
    virtual int SaveChnnelInfo(const Entity::ChannelInfoMap& channels);
    // Writes one row per record in one transaction, the rows already held for
    // its code deleted first, so saving the same channels again replaces them.
    int ReplaceChnnelInfo(const std::vector<Entity::ChannelInfo>& channels);

    // A new, unopened object of the model's class; null for a device type
    // code outside the seven recorder models.
    static std::unique_ptr<CChannelInfoDao> GetChannelInfoDao(unsigned int deviceType);

    // Version 1 over 0 of a known model: the own table is replaced by the
    // model's version-0 table of the old file ("J8WaveNumberToWaveIndexTable"),
    // by column position, in one transaction. 1 when done or nothing to do,
    // 0 when the copy failed (the table is left as it was).
    int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                const std::filesystem::path& oldDatabasePath, unsigned int deviceType);

    // 1 when the study's "ChannelInfoTable" (whatever this object's table is)
    // holds a ventilator channel (65, 66 or 67); 0 otherwise and on failure.
    int IsHasVtltInfo();

protected:
    CChannelInfoDao(const char* logName, const std::filesystem::path& path);
    // A model's default table with its rows, in one transaction.
    int CreateModelTable(std::string_view tableName, std::span<const std::string_view> valuesClauses);

private:
    int SaveRows(const std::vector<const Entity::ChannelInfo*>& rows);
};

} // namespace QEL::VY7::DAL

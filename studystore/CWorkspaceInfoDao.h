#pragma once
// The default workspace of a recorder model: the channel display settings of
// "<Model>WorkspacePropertyTableDefault" in the system database. Only the
// seven model classes can be made; they create their table with its rows.
//
// Zoom and the filter columns are stored as text; "-" reads as 0 here.

#include "studystore/CDefinitionDao.h"
#include "studystore/entity/WorkspaceInfo.h"
#include "studystore/studystore_export.h"

#include <filesystem>
#include <span>
#include <string_view>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CWorkspaceInfoDao : public CDefinitionDao {
public:
    CWorkspaceInfoDao(const CWorkspaceInfoDao&);
    CWorkspaceInfoDao& operator=(const CWorkspaceInfoDao&);
    ~CWorkspaceInfoDao() override;

    // Reads every row, keyed by channel code; a later row with the same code
    // replaces the earlier one. 1 also for an empty table; on failure the rows
    // read so far stay in `channels`.
    virtual int GetAllWSInfo(Entity::WorkspaceInfoMap& channels);
    // Rewrites label, colour, polarity and zoom of every row with
    // info->WaveIndex. 1 also when none has it.
    virtual int UpdateWSInfo(const Entity::WorkspaceInfo* info);

protected:
    CWorkspaceInfoDao(const char* logName, const std::filesystem::path& path);
    // The model's table with its default rows, in one transaction.
    int CreateModelTable(std::string_view tableName, std::span<const std::string_view> valuesClauses);
};

} // namespace QEL::VY7::DAL

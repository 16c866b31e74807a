#pragma once
// The key/value table "Config" that every study database has. It holds the
// schema version under "DBVersion" and, in the system database, the shared
// application settings. Each key has one row.

#include "studystore/CBaseDao.h"
#include "studystore/studystore_export.h"

#include <string>
#include <string_view>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CConfigDao : public CBaseDao {
public:
    explicit CConfigDao(const std::filesystem::path& path = {});

    // Creates the table and stores the current schema version under
    // "DBVersion" (only when the key is not there yet).
    int CreateTable() override;
    const char* GetTableName() const override;

    // 1 and `value` filled when the key has a row; 0 leaves `value` untouched.
    int GetConfig(std::string_view key, std::string& value);
    // Updates the key's value and time, or adds the key.
    int SetConfig(std::string_view key, std::string_view value);
};

} // namespace QEL::VY7::DAL

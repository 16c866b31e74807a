#pragma once
// The one-row table "INI" of the system database: the suite's language and
// the mains frequency for the notch filter. Writers update the row when there
// is one and add it when there is none.

#include "studystore/CBaseDao.h"
#include "studystore/studystore_export.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CSystemConfigDao : public CBaseDao {
public:
    // "lang.ini" is read from the program folder.
    explicit CSystemConfigDao(const std::filesystem::path& path = {});
    // "lang.ini" is read from `settingsFolder` instead (tests, tools).
    CSystemConfigDao(const std::filesystem::path& path, std::filesystem::path settingsFolder);

    int CreateTable() override;
    const char* GetTableName() const override;

    int SetDefaultLanguage(std::string_view name);
    // The stored language; when none is stored, the "language" key of section
    // "config" of "lang.ini". 1 only when the table has a row.
    int GetDefaultLanguage(std::string& name);
    int SetDefaultNotchFre(int hz);
    // 1 with the stored value (NULL reads 0); 0 with 50 when there is no row.
    int GetDefaultNotchFre(int& hz);

private:
    std::filesystem::path SettingsFolder() const;

    std::filesystem::path m_settingsFolder;
};

} // namespace QEL::VY7::DAL

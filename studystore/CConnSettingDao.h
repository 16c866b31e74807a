#pragma once
// The one-row table "ConnSetting" of the system database: how the
// acquisition program reaches the recorder, the ventilator link and the
// camera recorder.
//
// The first construction on a database without the table creates it with a
// default row; the camera values of that row come from "VideoCfg.ini" beside
// the program when it exists. The built-in camera account is a setting:
// section "camera", keys "username" and "password" of
// "defaults/ConnSetting.ini" beside the program. The camera password is kept
// enciphered under the user's credential key and is never logged.

#include "studystore/CBaseDao.h"
#include "studystore/entity/ConnSetting.h"
#include "studystore/studystore_export.h"

#include <filesystem>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CConnSettingDao : public CBaseDao {
public:
    // Settings files are read from the program folder.
    explicit CConnSettingDao(const std::filesystem::path& path = {});
    // Settings files are read from `settingsFolder` instead (tests, tools).
    CConnSettingDao(const std::filesystem::path& path, std::filesystem::path settingsFolder);

    // Creates the table and its default row.
    int CreateTable() override;
    const char* GetTableName() const override;

    // The defaults without "VideoCfg.ini": 8081, serial off, titration on,
    // 3388, camera off, "127.0.0.1", 8000 and the built-in camera account.
    int GetDefaultConnSetting(Entity::ConnSetting& s);
    // 1 with the stored row; 0 leaves `s` untouched.
    int GetConnSetting(Entity::ConnSetting& s);
    // Rewrites the row, or adds it to an empty table.
    int SetConnSetting(const Entity::ConnSetting& s);

private:
    std::filesystem::path SettingsFolder() const;
    void GetDefaultCameraAccount(std::string& username, std::string& password) const;

    std::filesystem::path m_settingsFolder;
};

} // namespace QEL::VY7::DAL

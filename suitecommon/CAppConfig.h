#pragma once
// The few settings the programs and shared dialogs remember between runs,
// as key/value rows of the "Config" table of the system database, so a value
// one program writes is seen by the others. No state: each operation opens
// its own connection, reads or writes one row and closes it.
//
// Saves return 1 when the row was written; loads return 1 when the key
// exists and was read. Failures only give 0 (the table class logs them).

#include "suitecommon/suitecommon_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CAppConfig {
public:
    // Most recent data folders kept by SavePatientDataDir.
    static constexpr std::size_t kMaxDataDirs = 6;

    // The system database of the registered CAppPath.
    CAppConfig();
    // Another system database (tests, tools).
    explicit CAppConfig(const std::filesystem::path& sysDBPath);

    int SavePatientInfoDlgPrompt(int prompt);
    // 1 in `prompt` exactly when the stored text is "1"; untouched on 0.
    int LoadPatientInfoDlgPrompt(int& prompt);

    int SavePatientFindDlgPos(int left, int top, int width, int height);
    // 1 only when the stored text yields all four numbers.
    int LoadPatientFindDlgPos(int& left, int& top, int& width, int& height);

    // Puts the folder at the front of the recent list (moving it when it is
    // there already); at most kMaxDataDirs entries stay. An empty folder or
    // one holding "|" is refused with 0.
    int SavePatientDataDir(const std::string& folder);
    // Appends the stored folders, newest first; empty items are dropped.
    int LoadPatientDataDir(std::vector<std::string>& folders);

    int SaveBatteryType(int kind);
    // -1 in `kind` when the key is missing.
    int LoadBatteryType(int& kind);
    int SaveMainExitFlag(int flag);
    int LoadMainExitFlag(int& flag);
    int SaveWristAwakeAnalysisFlag(int flag);
    int LoadWristAwakeAnalysisFlag(int& flag);
    int SaveDefaultStage(int stage);
    int LoadDefaultStage(int& stage);

    // The online-update server (https); 0 when not stored.
    int SaveUpdateServerUrl(const std::string& url);
    int LoadUpdateServerUrl(std::string& url);

    // Splits a stored folder list on "|" and drops empty items.
    static std::vector<std::string> SplitDataDirs(const std::string& text);

private:
    int Save(const char* key, const std::string& value);
    int Load(const char* key, std::string& value);
    int SaveInt(const char* key, int value);
    int LoadInt(const char* key, int& value);

    std::filesystem::path m_sysDBPath;
};

} // namespace QEL::VY7::Common

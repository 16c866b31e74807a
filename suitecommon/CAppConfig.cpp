/*
 * Turns typed settings into text and back and passes them to CConfigDao under fixed key names.
 * Each public pair ends in Save and Load, and the integer settings go through SaveInt and LoadInt
 * on the way. The database path is set at construction and is the only state. While it is empty,
 * saves and loads give 0 without opening a database.
 */
#include "suitecommon/CAppConfig.h"

#include "studystore/CConfigDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace QEL::VY7::Common {

// The path is copied here, so a CAppPath registered later is not picked up by this object.
CAppConfig::CAppConfig() {
    if (const CAppPath* appPath = GetCommonAppPath())
        m_sysDBPath = appPath->GetSysDBPath();
}

CAppConfig::CAppConfig(const std::filesystem::path& sysDBPath) : m_sysDBPath(sysDBPath) {}

int CAppConfig::Save(const char* key, const std::string& value) {
    if (m_sysDBPath.empty())
        return 0;
    QEL::VY7::DAL::CConfigDao dao(m_sysDBPath);
    return dao.SetConfig(key, value);
}

int CAppConfig::Load(const char* key, std::string& value) {
    if (m_sysDBPath.empty())
        return 0;
    QEL::VY7::DAL::CConfigDao dao(m_sysDBPath);
    return dao.GetConfig(key, value);
}

int CAppConfig::SaveInt(const char* key, int value) {
    return Save(key, std::to_string(value));
}

int CAppConfig::LoadInt(const char* key, int& value) {
    std::string text;
    if (!Load(key, text))
        return 0;
    // atoi gives 0 for text that does not start with a number, so a return of 1 only says that the
    // row was there.
    value = std::atoi(text.c_str());
    return 1;
}

int CAppConfig::SavePatientInfoDlgPrompt(int prompt) {
    return Save("PatientInfoDlgPrompt", prompt ? "1" : "0");
}

int CAppConfig::LoadPatientInfoDlgPrompt(int& prompt) {
    std::string text;
    if (!Load("PatientInfoDlgPrompt", text))
        return 0;
    prompt = text == "1" ? 1 : 0;
    return 1;
}

int CAppConfig::SavePatientFindDlgPos(int left, int top, int width, int height) {
    // Four int values take at most 11 characters each; with three commas and the end mark that is
    // 48, so 64 is enough.
    char text[64];
    std::snprintf(text, sizeof(text), "%d,%d,%d,%d", left, top, width, height);
    return Save("PatientFindDlgPos", text);
}

int CAppConfig::LoadPatientFindDlgPos(int& left, int& top, int& width, int& height) {
    std::string text;
    if (!Load("PatientFindDlgPos", text))
        return 0;
    // sscanf fills the outputs as it goes: a stored "10,20" changes left and top and still gives
    // 0.
    return std::sscanf(text.c_str(), "%d,%d,%d,%d", &left, &top, &width, &height) == 4 ? 1 : 0;
}

std::vector<std::string> CAppConfig::SplitDataDirs(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // For "a||b" the passes give "a", an empty piece that is skipped, and "b". The test is <= so
    // that a text ending in "|" gets one last, empty pass.
    while (start <= text.size()) {
        const std::size_t bar = text.find('|', start);
        const std::size_t end = bar == std::string::npos ? text.size() : bar;
        if (end > start)
            items.push_back(text.substr(start, end - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return items;
}

int CAppConfig::SavePatientDataDir(const std::string& folder) {
    if (folder.empty() || folder.find('|') != std::string::npos)
        return 0;
    std::string stored;
    std::vector<std::string> items;
    if (Load("PatientDataDir", stored))
        items = SplitDataDirs(stored);
    // The folder is already the newest one, so no write is needed.
    if (!items.empty() && items.front() == folder)
        return 1;
    // With "A|B|C" stored and C saved, C is taken out and put in front, giving "C|A|B". The cut
    // comes after the insert, so the oldest entry drops out.
    items.erase(std::remove(items.begin(), items.end(), folder), items.end());
    items.insert(items.begin(), folder);
    if (items.size() > kMaxDataDirs)
        items.resize(kMaxDataDirs);
    std::string joined;
    for (const std::string& item : items)
        joined += (joined.empty() ? "" : "|") + item;
    return Save("PatientDataDir", joined);
}

int CAppConfig::LoadPatientDataDir(std::vector<std::string>& folders) {
    std::string stored;
    if (!Load("PatientDataDir", stored))
        return 0;
    for (std::string& item : SplitDataDirs(stored))
        folders.push_back(std::move(item));
    return 1;
}

int CAppConfig::SaveBatteryType(int kind) {
    return SaveInt("BatteryType", kind);
}

int CAppConfig::LoadBatteryType(int& kind) {
    if (LoadInt("BatteryType", kind))
        return 1;
    // LoadInt gives the same 0 for a missing key, a failed read and an empty path, so -1 stands
    // for all three.
    kind = -1;
    return 0;
}

int CAppConfig::SaveMainExitFlag(int flag) {
    return SaveInt("MainExitFlag", flag);
}

int CAppConfig::LoadMainExitFlag(int& flag) {
    return LoadInt("MainExitFlag", flag);
}

int CAppConfig::SaveWristAwakeAnalysisFlag(int flag) {
    return SaveInt("WristAwakeAnalysisFlag", flag);
}

int CAppConfig::LoadWristAwakeAnalysisFlag(int& flag) {
    return LoadInt("WristAwakeAnalysisFlag", flag);
}

int CAppConfig::SaveDefaultStage(int stage) {
    return SaveInt("DefaultSleepStage", stage);
}

int CAppConfig::LoadDefaultStage(int& stage) {
    return LoadInt("DefaultSleepStage", stage);
}

int CAppConfig::SaveUpdateServerUrl(const std::string& url) {
    // A throwaway CAppPath lends its address check; the registered object keeps its current
    // server.
    CAppPath probe({}, {}, {}, {}, true);
    if (!probe.SetUpdateServerUrl(url))
        return 0;
    return Save("UpdateServerUrl", url);
}

int CAppConfig::LoadUpdateServerUrl(std::string& url) {
    return Load("UpdateServerUrl", url);
}

} // namespace QEL::VY7::Common

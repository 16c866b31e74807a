#pragma once
// Every folder and database path of the suite, computed once per program.
//
// The object only computes and remembers paths; it creates no folder and
// touches no file. Folders 1 to 12 are fixed at construction; the record
// folder and the analysis name change when a study is opened. Data roots:
// "Kestrov Files" under the XDG data folder (temporary and download folders)
// and under the XDG documents folder (system database, logs, protocols,
// record data); the program folder stands for both when the executable lies
// on another file system than "/". Written on the UI thread only.

#include "suitecommon/suitecommon_export.h"

#include <filesystem>
#include <string>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CAppPath {
public:
    // Where the running program lies, taken from the system.
    CAppPath();
    // The same rules over given folders (tests, tools, other hosts).
    CAppPath(const std::filesystem::path& appDir, const std::string& appName,
             const std::filesystem::path& appDataDir, const std::filesystem::path& myDocumentDir,
             bool onSystemDrive);

    const std::filesystem::path& GetAppDir() const { return m_appDir; }
    const std::string& GetAppName() const { return m_appName; }
    const std::filesystem::path& GetAppDataDir() const { return m_appDataDir; }
    const std::filesystem::path& GetMyDocumentDir() const { return m_myDocumentDir; }
    const std::filesystem::path& GetLanguageDir() const { return m_languageDir; }
    const std::filesystem::path& GetLogDir() const { return m_logDir; }
    const std::filesystem::path& GetTmpDir() const { return m_tmpDir; }
    const std::filesystem::path& GetDownloadDir() const { return m_downloadDir; }
    const std::filesystem::path& GetReportTempletDir() const { return m_reportTempletDir; }
    const std::filesystem::path& GetProtocolDir() const { return m_protocolDir; }
    const std::filesystem::path& GetSysDBPath() const { return m_sysDBPath; }
    const std::filesystem::path& GetDefaultRecordDataDir() const { return m_defaultRecordDataDir; }
    const std::filesystem::path& GetUsrDataDir() const { return m_usrDataDir; }
    const std::filesystem::path& GetUsrDBPath() const { return m_usrDBPath; }
    const std::filesystem::path& GetVtltDBPath() const { return m_vtltDBPath; }
    const std::filesystem::path& GetSDDataDir() const { return m_sdDataDir; }
    const std::filesystem::path& GetPCDataDir() const { return m_pcDataDir; }
    const std::filesystem::path& GetVtltDataDir() const { return m_vtltDataDir; }
    const std::string& GetAnalysisName() const { return m_analysisName; }
    const std::filesystem::path& GetAnalysisDir() const { return m_analysisDir; }
    const std::filesystem::path& GetAnalysisDBPath() const { return m_analysisDBPath; }

    // The online-update addresses: the update server (a setting, https by
    // default) followed by the fixed paths "/QEL/VY7/verinfo" and
    // "/QEL/VY7/Acquisition".
    std::string GetUpdateListUrl() const;
    std::string GetUpdateRootUrl() const;
    const std::string& GetUpdateServerUrl() const { return m_updateServerUrl; }
    // Takes another server ("https://host[:port]"); 0 and no change for an
    // address that is not https or carries a path, query or blanks.
    int SetUpdateServerUrl(const std::string& serverUrl);

    // The record folder and its five derived paths; empty clears all six.
    // The analysis paths are not touched: set the record folder first.
    void SetUsrDataDir(const std::filesystem::path& folder);
    // The analysis name and its two paths; empty clears all three.
    void SetAnalysisName(const std::string& name);

    // True for the raw-data folder names of a record folder (case-sensitive).
    static bool IsReservedDirName(const std::string& name);

    static constexpr const char* kDefaultUpdateServerUrl = "https://update.kestrov.com";
    static constexpr const char* kDataRootName = "Kestrov Files";

private:
    void Build(bool onSystemDrive);

    std::filesystem::path m_appDir;
    std::string m_appName;
    std::filesystem::path m_appDataDir;
    std::filesystem::path m_myDocumentDir;
    std::filesystem::path m_languageDir;
    std::filesystem::path m_logDir;
    std::filesystem::path m_tmpDir;
    std::filesystem::path m_downloadDir;
    std::filesystem::path m_reportTempletDir;
    std::filesystem::path m_protocolDir;
    std::filesystem::path m_sysDBPath;
    std::filesystem::path m_defaultRecordDataDir;
    std::filesystem::path m_usrDataDir;
    std::filesystem::path m_usrDBPath;
    std::filesystem::path m_vtltDBPath;
    std::filesystem::path m_sdDataDir;
    std::filesystem::path m_pcDataDir;
    std::filesystem::path m_vtltDataDir;
    std::string m_analysisName;
    std::filesystem::path m_analysisDir;
    std::filesystem::path m_analysisDBPath;
    std::string m_updateServerUrl = kDefaultUpdateServerUrl;
};

} // namespace QEL::VY7::Common

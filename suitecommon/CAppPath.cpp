/*
 * Derives the folder and database paths from four base values and a flag. Both constructors fill
 * the base members and then call Build, which must come last because it reads them. SetUsrDataDir
 * and SetAnalysisName later add the paths of the open record, the second building on the folder
 * set by the first. The update addresses are put together on each call, so a new server takes
 * effect at once.
 */
#include "suitecommon/CAppPath.h"

#include "foundation/utility/CPathHelper.h"

#include <algorithm>

namespace QEL::VY7::Common {

namespace fs = std::filesystem;
using QEL::Util::CPathHelper;

CAppPath::CAppPath() {
    // A folder the system cannot tell leaves its paths built on an empty text;
    // the program then fails where it first needs them, with a log entry.
    CPathHelper::GetAppDataPath(m_appDataDir);
    CPathHelper::GetMyDocumentPath(m_myDocumentDir);
    fs::path programFolder;
    // The program folder is one level above the path the helper returns; on failure it stays empty
    // and "lang" becomes a relative path.
    if (CPathHelper::GetAppPath(programFolder))
        m_appDir = programFolder.parent_path();
    CPathHelper::GetAppNameWithoutExt(m_appName);
    Build(CPathHelper::IsAppOnSystemDrive() == 1);
}

CAppPath::CAppPath(const fs::path& appDir, const std::string& appName, const fs::path& appDataDir,
                   const fs::path& myDocumentDir, bool onSystemDrive)
    : m_appDir(appDir), m_appName(appName), m_appDataDir(appDataDir), m_myDocumentDir(myDocumentDir) {
    Build(onSystemDrive);
}

void CAppPath::Build(bool onSystemDrive) {
    m_languageDir = m_appDir / "lang";
    m_reportTempletDir = m_appDir / "ReportTemplet";
    // Without the flag both roots are the program folder, so Tmp, Log, SysDB and the others lie
    // side by side there.
    const fs::path roamingRoot = onSystemDrive ? m_appDataDir / kDataRootName : m_appDir;
    const fs::path documentsRoot = onSystemDrive ? m_myDocumentDir / kDataRootName : m_appDir;
    m_tmpDir = roamingRoot / "Tmp";
    m_downloadDir = roamingRoot / "Download";
    m_logDir = documentsRoot / "Log";
    m_protocolDir = documentsRoot / "Protocol";
    m_sysDBPath = documentsRoot / "SysDB";
    m_defaultRecordDataDir = documentsRoot / "RecordData";
}

std::string CAppPath::GetUpdateListUrl() const {
    return m_updateServerUrl + "/QEL/VY7/verinfo";
}

std::string CAppPath::GetUpdateRootUrl() const {
    return m_updateServerUrl + "/QEL/VY7/Acquisition";
}

int CAppPath::SetUpdateServerUrl(const std::string& serverUrl) {
    static constexpr std::string_view kScheme = "https://";
    // The comparison is case-sensitive, and the scheme with no host after it is refused too.
    if (serverUrl.size() <= kScheme.size() || serverUrl.compare(0, kScheme.size(), kScheme) != 0)
        return 0;
    const std::string_view rest = std::string_view(serverUrl).substr(kScheme.size());
    const bool clean = std::none_of(rest.begin(), rest.end(), [](char c) {
        return c == '/' || c == '?' || c == '#' || c == '@' || c == '\\' ||
               static_cast<unsigned char>(c) <= ' ';
    });
    if (!clean)
        return 0;
    m_updateServerUrl = serverUrl;
    return 1;
}

void CAppPath::SetUsrDataDir(const fs::path& folder) {
    m_usrDataDir = folder;
    // Joining onto an empty folder would give the relative path "PersonalDB", so the derived paths
    // are cleared instead.
    if (folder.empty()) {
        m_usrDBPath.clear();
        m_vtltDBPath.clear();
        m_sdDataDir.clear();
        m_pcDataDir.clear();
        m_vtltDataDir.clear();
        return;
    }
    m_usrDBPath = folder / "PersonalDB";
    m_vtltDBPath = folder / "VtltDB";
    m_sdDataDir = folder / "SD_RawData";
    m_pcDataDir = folder / "PC_RawData";
    m_vtltDataDir = m_pcDataDir / "Vtlt_RawData";
}

void CAppPath::SetAnalysisName(const std::string& name) {
    if (name.empty()) {
        m_analysisName.clear();
        m_analysisDir.clear();
        m_analysisDBPath.clear();
        return;
    }
    m_analysisName = name;
    // Uses the record folder as it is now: "/data/R" with "A1" gives "/data/R/A1/SingleAnalysis".
    m_analysisDir = m_usrDataDir / name;
    m_analysisDBPath = m_analysisDir / "SingleAnalysis";
}

bool CAppPath::IsReservedDirName(const std::string& name) {
    return name == "RawData" || name == "SD_RawData" || name == "PC_RawData";
}

} // namespace QEL::VY7::Common

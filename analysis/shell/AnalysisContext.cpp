/*
 * Fills the study record from the chosen record folder, analysis name, device model and clock
 * texts. The two setters that take a CAppPath hand it the value first and then copy back the paths
 * it reports, so the analysis name has to follow the record folder. The time split works in place
 * on texts already stored in the context, and the exit release empties the containers before it
 * closes the system connection.
 */
#include "analysis/shell/AnalysisContext.h"

#include "analysis/shell/CStudyTimes.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "suitecommon/CAppPath.h"

#include <system_error>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;

namespace {

constexpr int kDataSourcePc = 1;

} // namespace

AnalysisContext::AnalysisContext() = default;
AnalysisContext::~AnalysisContext() = default;

fs::path AnalysisContext::RawDataFolderOf(const fs::path& patientFolder, int dataSource) {
    // The mask drops the high half of the code: 0x10001 gives 1 and so "PC_RawData", 0x10002 gives
    // 2 and so "SD_RawData".
    return patientFolder / ((dataSource & 0xFFFF) == kDataSourcePc ? "PC_RawData" : "SD_RawData");
}

int AnalysisContext::HasVentilatorData(const fs::path& rawDataPath) {
    std::error_code error;
    // With the error_code overload a missing or unreadable folder counts as 0 instead of throwing.
    return fs::is_regular_file(rawDataPath / "Vtlt_RawData" / "SignalCfg.kxft", error) ? 1 : 0;
}

void AnalysisContext::SetPatientFolder(Common::CAppPath& appPath, const fs::path& folder, int dataSource) {
    appPath.SetUsrDataDir(folder);
    m_strPatientFolder = appPath.GetUsrDataDir();
    m_nDataSource = dataSource;
    m_strRawDataPath =
        (dataSource & 0xFFFF) == kDataSourcePc ? appPath.GetPCDataDir() : appPath.GetSDDataDir();
    // Tests the path assigned just above, so it cannot move ahead of that assignment.
    m_nVtltDataView = HasVentilatorData(m_strRawDataPath);
    m_nVtltDataPresent = m_nVtltDataView;
}

void AnalysisContext::SetAnalysisName(Common::CAppPath& appPath, const std::string& name) {
    appPath.SetAnalysisName(name);
    m_strAnalysisName = appPath.GetAnalysisName();
    m_strAnalysisDbPath = appPath.GetAnalysisDBPath();
}

void AnalysisContext::SetDeviceModel(const std::string& model) {
    m_strDeviceModel = model;
    m_nDeviceType = GetDeviceType(model.c_str());
}

void AnalysisContext::SplitOpenedStudyTimes() {
    // "2024-03-05 22:15:30" gives the texts 22, 15 and 30; a duration of "07:30:00" gives 27000
    // seconds and 900 epochs.
    const ClockParts start = CStudyTimes::SplitClock(CStudyTimes::LastWord(m_strStartTime));
    m_strStartHour = start.hour;
    m_strStartMinute = start.minute;
    m_strStartSecond = start.second;
    m_strDuration = CStudyTimes::LastWord(m_strDuration);
    m_nDurationSeconds = CStudyTimes::Seconds(CStudyTimes::SplitClock(m_strDuration));
    m_fEpochCount = CStudyTimes::EpochCount(m_nDurationSeconds);
}

void AnalysisContext::ReleaseAtExit() {
    m_mapChannelInfo.clear();
    m_mapTrendInfo.clear();
    m_openWindows.clear();
    m_db.CloseSystemDb();
}

} // namespace QEL::VY7::Analysis

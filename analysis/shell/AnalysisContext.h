#pragma once
// The one record of the study under review. The application object holds
// exactly one; the study choice fills it and every window, pane and automatic
// pass reads its members directly. Written on the user-interface thread only;
// the automatic-analysis worker reads it while that thread waits in the modal
// progress dialog.
//
// Texts are UTF-8, folders and files std::filesystem::path (the member names
// are kept as the whole program knows them). Paths come from CAppPath: the
// setters below keep the context and CAppPath in step.

#include "analysis/shell/CStudyDatabase.h"
#include "analysis/shell/OpenStudyWindowInfo.h"
#include "analysis/shell/analysisshell_export.h"

#include "platform/langpack/CLangPackHelper.h"
#include "studystore/entity/ChannelInfo.h"
#include "studystore/entity/TrendInfo.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::VY7::Analysis {

struct ANALYSISSHELL_EXPORT AnalysisContext {
    AnalysisContext();
    ~AnalysisContext();
    AnalysisContext(const AnalysisContext&) = delete;
    AnalysisContext& operator=(const AnalysisContext&) = delete;

    // Folder of the recording inside a record folder: "PC_RawData" when the
    // low 16 bits of the data source are 1 (PC recording, also from the
    // cloud), else "SD_RawData".
    static std::filesystem::path RawDataFolderOf(const std::filesystem::path& patientFolder, int dataSource);
    // 1 when the recording folder holds a ventilator recording
    // ("Vtlt_RawData/SignalCfg.kxft" under it), else 0.
    static int HasVentilatorData(const std::filesystem::path& rawDataPath);

    // The record folder (FilePath/GUID of the patient row) and the data
    // source: hands the folder to CAppPath and sets m_strPatientFolder,
    // m_nDataSource, m_strRawDataPath, m_nVtltDataView and m_nVtltDataPresent.
    void SetPatientFolder(Common::CAppPath& appPath, const std::filesystem::path& folder, int dataSource);
    // The open analysis: hands the name to CAppPath (after the record folder)
    // and sets m_strAnalysisName and m_strAnalysisDbPath.
    void SetAnalysisName(Common::CAppPath& appPath, const std::string& name);
    // The model text and its device type code (0 for a model the catalogue lacks).
    void SetDeviceModel(const std::string& model);
    // After the analysis dialog closed with OK: m_strStartTime gives the three
    // clock texts, m_strDuration keeps its last word and gives
    // m_nDurationSeconds and m_fEpochCount.
    void SplitOpenedStudyTimes();
    // At exit: frees both maps and the open-window records and closes the
    // system connection (patient and analysis connections stay as they are).
    void ReleaseAtExit();

    QEL::LANGPACK::CLangPackHelper m_langHelper;
    int m_nLanguageOrder = 0;
    CStudyDatabase m_db;
    std::string m_strLanguage;
    // Mains frequency of the notch filter, "50" or "60".
    std::string m_strNotchFrequency;
    // AdultMarker of the patient row; -1 until a study is chosen.
    int m_nAdultMarker = -1;
    std::vector<std::unique_ptr<OpenStudyWindowInfo>> m_openWindows;
    std::string m_strPatientInfo;
    std::filesystem::path m_strRawDataPath;
    std::string m_strAnalysisName;
    std::filesystem::path m_strPatientFolder;
    std::string m_strDeviceModel;
    int m_nDeviceType = 0;
    // "%02d:%02d:%02d" (hours may pass 24); only the last word is kept once opened.
    std::string m_strDuration;
    // "%Y-%m-%d %H:%M:%S"
    std::string m_strStartTime;
    std::string m_strReportDuration;
    int m_nWakeupDBP = 0;
    int m_nWakeupSBP = 0;
    int m_nHsDBP = 0;
    int m_nHsSBP = 0;
    std::string m_strStartSecond;
    std::string m_strStartMinute;
    std::string m_strStartHour;
    // Number of 30-s epochs (an int despite the name).
    int m_fEpochCount = 0;
    int m_nDurationSeconds = 0;
    int m_nRWaveAnalysed = 0;
    int m_nMouseWheelByScreen = 0;
    int m_nMouseWheelSecondStep = 0;
    int m_nAutoForwardByScreen = 0;
    int m_nAutoForwardSecondStep = 0;
    int m_nAutoBackwardByScreen = 0;
    int m_nAutoBackwardSecondStep = 0;
    int m_nVtltDataView = 0;
    int m_nDataSource = 0;
    int m_nSecondsPerScreen = 30;
    // By WaveNumber; filled once and kept until exit.
    Entity::ChannelInfoMap m_mapChannelInfo;
    Entity::TrendInfoMap m_mapTrendInfo;
    int m_nVtltDataPresent = 0;
    std::filesystem::path m_strAnalysisDbPath;
};

} // namespace QEL::VY7::Analysis

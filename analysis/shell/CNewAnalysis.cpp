/*
 * Creates an analysis in two stages. The first makes the folder, its database and the row in the
 * case's analysis list, and a failure there ends in Fail, which tells the user and returns 0. The
 * second points the context at the new analysis and fills it with parameters, channels, trends and
 * markers, then runs the selection checks; its results do not change the return value. The context
 * is shared by all steps, so their order matters.
 */
#include "analysis/shell/CNewAnalysis.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CAnalysisNameCheck.h"
#include "analysis/shell/CAnalysisPreparation.h"
#include "analysis/shell/CRecordingInfo.h"
#include "analysis/shell/CSelectionChecks.h"
#include "analysis/shell/CStudyMessages.h"
#include "analysis/shell/CStudyTimes.h"
#include "analysis/shell/internal/CDirectChildFolder.h"

#include "foundation/utility/CPathHelper.h"
#include "platform/log/CQelLog.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CChannelInfoDao.h"
#include "studystore/CPatientDao.h"
#include "studystore/CTechnicianMarkerLogDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"

#include <system_error>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;
using internal::CDirectChildFolder;

namespace {

constexpr int kCpapChannel = 16;
constexpr int kVentilatorChannels[] = {65, 66, 67};
constexpr const char* kAnalysisDbFile = "SingleAnalysis";

} // namespace

CNewAnalysis::CNewAnalysis(AnalysisContext& context, Common::CAppPath& appPath, CIStudyMessageSink& sink,
                           const std::vector<xmlInfo>& ventilatorChannels)
    : m_context(context), m_appPath(appPath), m_sink(sink), m_ventilatorChannels(ventilatorChannels) {}

// Returns 0 so that Create can return the call directly. The exact reason goes to the log only,
// and the user sees the same message for every cause. removeFolder is true only once Create has
// made the folder, so a folder that was there before is not removed.
int CNewAnalysis::Fail(const std::string& name, const char* why, bool removeFolder) {
    const std::string guid = m_context.m_strPatientFolder.filename().string();
    QEL_LOG_ERROR("New analysis %s of case %s: %s", name.c_str(), guid.c_str(), why);
    std::string reason;
    if (removeFolder && !CDirectChildFolder::Remove(m_context.m_strPatientFolder, name, reason))
        QEL_LOG_ERROR("New analysis %s of case %s: the unfinished folder stays: %s", name.c_str(),
                      guid.c_str(), reason.c_str());
    m_sink.Ask(CStudyMessages::AnalysisNotCreated());
    return 0;
}

int CNewAnalysis::Create(const std::string& name, const Entity::Patient& patient,
                         const std::string& dataSourceText) {
    const fs::path patientFolder = m_context.m_strPatientFolder;
    // Both checks run before the name is joined to the patient folder, because the name becomes a
    // path component and Fail may later remove the folder of that name.
    if (!CAnalysisNameCheck::IsUsableName(name) || !CDirectChildFolder::IsDirectChild(patientFolder, name))
        return Fail(name, "the name cannot be a folder of the record", false);
    const Entity::StudyDateTime now = CStudyTimes::Now();
    QEL_LOG_INFO("OpenAnalysisTime: %4d-%2d-%2d %2d:%2d:%2d", now.Year, now.Month, now.Day, now.Hour,
                 now.Minute, now.Second);
    const fs::path folder = patientFolder / name;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as an existing name. A
    // status that cannot be read is also not not_found, so it stops here as well rather than
    // risking an existing entry.
    if (fs::symlink_status(folder, error).type() != fs::file_type::not_found) {
        m_sink.Ask(CStudyMessages::NameExists(name));
        return 0;
    }
    if (!QEL::Util::CPathHelper::CreateDeepDirectory(folder))
        return Fail(name, "its folder cannot be created", false);
    if (!Common::CInitDatabase::InitSingleAnalysisDB(folder / kAnalysisDbFile,
                                                     static_cast<unsigned>(m_context.m_nDeviceType)))
        return Fail(name, "its database cannot be created", true);

    Entity::AnalysisData row;
    row.DataSource = std::to_string(m_context.m_nDataSource);
    row.AnalysisName = name;
    row.CreateDate = now;
    row.StartTimeExceptAbandon = Entity::StudyDateTime::FromText(m_context.m_strStartTime);
    const std::optional<int> seconds = CStudyTimes::ParseDuration(m_context.m_strDuration);
    // A duration that cannot be parsed is stored with the Invalid status, which keeps it apart
    // from a real length of zero.
    if (seconds) {
        row.DurationExceptAbandon = CStudyTimes::DurationSpan(*seconds);
    } else {
        row.DurationExceptAbandon.status = Entity::StudyDateTime::Status::Invalid;
    }
    DAL::CAnalysisDataDao analyses(m_appPath.GetUsrDBPath());
    if (!analyses.AddAnaData(row))
        return Fail(name, "it cannot be added to the analysis list", true);
    int count = 0;
    if (!analyses.GetAnaCount(count)) {
        QEL_LOG_ERROR("Case %s: its analyses cannot be counted", patient.GUID.c_str());
    } else if (count == 1) {
        // A count of 1 means the row just added is the case's first analysis, so the case is
        // marked as analysed in both databases. The system database is tried only after the
        // personal one has taken the mark. A failure is logged and the analysis stays.
        DAL::CPatientDao personal(m_appPath.GetUsrDBPath());
        DAL::CPatientDao system(m_appPath.GetSysDBPath());
        if (!personal.UpdateStatus(patient.GUID, DAL::CPatientDao::kAnalysisStatus, 1) ||
            !system.UpdateStatus(patient.GUID, DAL::CPatientDao::kAnalysisStatus, 1))
            QEL_LOG_ERROR("Case %s: the analysed mark cannot be stored", patient.GUID.c_str());
    }

    m_context.m_strPatientInfo = now.ToText() + "  " + patient.Name + "  " + dataSourceText + "  " + name;
    // This has to come before the steps below, which read the analysis to work on from the
    // context.
    m_context.SetAnalysisName(m_appPath, name);
    QEL_LOG_INFO("New analysis %s of case %s", name.c_str(), patient.GUID.c_str());

    CAnalysisPreparation preparation(m_context, m_appPath, m_ventilatorChannels);
    preparation.UpdateIniParametersTable();
    SaveNewChannelInfoTable();
    preparation.SaveNewTrendInfoTable();
    CopyTechnicianMarkerLog();
    const CRecordingInfo recording =
        CRecordingInfo::Read(m_context.m_strRawDataPath, CRecordingInfo::kCheckCacheSeconds);
    // Channels the checks may treat as recorded. The set is moved into the checks below and must
    // not be used after that.
    std::set<std::uint32_t> present = recording.Channels();
    // The ventilator's channels come from its own recording.
    if (m_context.m_nVtltDataPresent == 1) {
        for (const xmlInfo& channel : m_ventilatorChannels)
            present.insert(static_cast<std::uint32_t>(channel.dataID));
    }
    CSelectionChecks checks(m_context.m_db, folder, std::move(present), recording.IsOpen());
    checks.CheckSleepStageWaveSelection();
    checks.CheckCharacteristicWaveSelection();
    checks.CheckEventWaveSelection();
    return 1;
}

// Loads the device model's channel table from the system database, fits it to the recording and
// saves it in the analysis database. Returns 0 when loading or saving fails.
int CNewAnalysis::SaveNewChannelInfoTable() {
    std::vector<xmlInfo> recorded;
    // The result is not tested. An unreadable list leaves recorded empty, so the model's rates and
    // scales stay and the CPAP row is dropped.
    CChannelListFile::GetXMLInfo(m_context.m_strRawDataPath / "SignalCfg.kxft", recorded);
    auto model = DAL::CChannelInfoDao::GetChannelInfoDao(static_cast<unsigned>(m_context.m_nDeviceType));
    // A reference into the context, so the fitted table stays there for later use as well as being
    // saved.
    Entity::ChannelInfoMap& channels = m_context.m_mapChannelInfo;
    channels.clear();
    if (!model || !model->Open(m_appPath.GetSysDBPath()) || !model->GetAllChnnelInfo(channels)) {
        QEL_LOG_ERROR("Get SysDB ChannelInfo error!");
        return 0;
    }
    FitChannels(channels, recorded, m_context.m_nVtltDataPresent == 1 ? &m_ventilatorChannels : nullptr);
    DAL::CChannelInfoDao study(m_context.m_strAnalysisDbPath);
    if (!study.SaveChnnelInfo(channels)) {
        QEL_LOG_ERROR("Save SingleDB ChannelInfo error!");
        return 0;
    }
    return 1;
}

void CNewAnalysis::FitChannels(Entity::ChannelInfoMap& channels, const std::vector<xmlInfo>& recorded,
                               const std::vector<xmlInfo>* ventilator) {
    // Changes only rows the model already has. A recorded channel unknown to the model is passed
    // over, and no row is added for it.
    const auto fit = [&channels](const xmlInfo& channel) {
        const auto found = channels.find(channel.dataID);
        if (found == channels.end() || !found->second)
            return;
        found->second->WaveSampleFrequency = channel.frequency;
        found->second->K = channel.fK;
    };
    bool hasCpap = false;
    for (const xmlInfo& channel : recorded) {
        fit(channel);
        hasCpap = hasCpap || channel.dataID == kCpapChannel;
    }
    // Runs after the recording's own list, so for a code found in both the ventilator's rate and
    // scale win.
    if (ventilator) {
        for (const xmlInfo& channel : *ventilator)
            fit(channel);
    } else {
        // Without a ventilator recording, rows 65, 66 and 67 go even if the recording's own list
        // names them.
        for (const int code : kVentilatorChannels)
            channels.erase(code);
    }
    if (!hasCpap)
        channels.erase(kCpapChannel);
}

// Copies the markers from the case's personal database into the analysis database, giving them new
// IDs there. Having no markers counts as success.
int CNewAnalysis::CopyTechnicianMarkerLog() {
    std::vector<Entity::TechnMarkerLog> markers;
    {
        // The inner scope ends this database object before the one for the analysis database is
        // created.
        DAL::CTechnicianMarkerLogDao recorded(m_appPath.GetUsrDBPath());
        if (!recorded.GetAllMarkerLog(markers)) {
            QEL_LOG_ERROR("The technician markers of the recording cannot be read");
            return 0;
        }
    }
    if (markers.empty())
        return 1;
    DAL::CTechnicianMarkerLogDao study(m_context.m_strAnalysisDbPath);
    int lastId = 0;
    if (!study.GetMaxID(lastId)) {
        QEL_LOG_ERROR("The technician markers of the analysis cannot be numbered");
        return 0;
    }
    // Numbering continues after the highest ID in use, so copied markers cannot collide with
    // existing rows. With a highest ID of 5, three markers become 6, 7 and 8.
    for (Entity::TechnMarkerLog& marker : markers)
        marker.ID = ++lastId;
    if (!study.AddManyMarkerLog(markers.data(), static_cast<int>(markers.size()))) {
        QEL_LOG_ERROR("The technician markers of the recording cannot be copied");
        return 0;
    }
    return 1;
}

} // namespace QEL::VY7::Analysis

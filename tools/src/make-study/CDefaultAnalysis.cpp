/*
 * Creates the analysis database of a recorded case, gives it a channel table and registers it. The
 * channels come from the recorder model's table in the system database and are fitted to the list
 * in the recording before they are saved. Registration comes last, so a failure in the earlier
 * steps leaves no row that points to an unfinished analysis. The recording, the personal database
 * and the patient rows must therefore exist before Write is called.
 */
#include "tools/src/make-study/CDefaultAnalysis.h"

#include "analysis/shell/CChannelListFile.h"
#include "analysis/shell/CNewAnalysis.h"
#include "analysis/shell/CStudyTimes.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CChannelInfoDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/CInitDatabase.h"

#include <system_error>

namespace QEL::Tools::MakeStudy {

namespace fs = std::filesystem;
using namespace QEL::VY7;

int CDefaultAnalysis::Write(const fs::path& sysDb, const fs::path& record, const fs::path& recording,
                            const Entity::Patient& patient, unsigned deviceType, int seconds,
                            std::string& error) {
    const fs::path folder = record / kName;
    const fs::path database = folder / "SingleAnalysis";
    std::error_code code;
    fs::create_directories(folder, code);
    if (code || !Common::CInitDatabase::InitSingleAnalysisDB(database, deviceType)) {
        error = "cannot create the analysis database " + database.string();
        return 0;
    }
    std::vector<Analysis::xmlInfo> recorded;
    auto model = DAL::CChannelInfoDao::GetChannelInfoDao(deviceType);
    Entity::ChannelInfoMap channels;
    // The tests run from left to right: the model's table object may be null, so it is checked
    // before it is opened on the system database.
    if (!Analysis::CChannelListFile::GetXMLInfo(recording / "SignalCfg.kxft", recorded) || !model ||
        !model->Open(sysDb) || !model->GetAllChnnelInfo(channels)) {
        error = "cannot read the channels of the recording or of its model";
        return 0;
    }
    // Changes the model's channels in place, so the table saved below is the fitted one.
    Analysis::CNewAnalysis::FitChannels(channels, recorded, nullptr);
    DAL::CChannelInfoDao study(database);
    if (!study.SaveChnnelInfo(channels)) {
        error = "cannot write the channel table of " + database.string();
        return 0;
    }
    Entity::AnalysisData row;
    // This column holds the data source as text, while the patient row has it as a number.
    row.DataSource = std::to_string(patient.DataSource);
    row.AnalysisName = kName;
    // Registered when the recording ended.
    row.CreateDate = Analysis::CStudyTimes::AddSeconds(patient.StartTime, seconds);
    row.StartTimeExceptAbandon = patient.StartTime;
    DAL::CAnalysisDataDao analyses(record / "PersonalDB");
    DAL::CPatientDao personal(record / "PersonalDB");
    DAL::CPatientDao system(sysDb);
    // The list row is added before the status is raised, so neither database calls the case
    // analysed before its analysis is listed.
    if (!analyses.AddAnaData(row) ||
        !personal.UpdateStatus(patient.GUID, DAL::CPatientDao::kAnalysisStatus, 1) ||
        !system.UpdateStatus(patient.GUID, DAL::CPatientDao::kAnalysisStatus, 1)) {
        error = "cannot register the analysis Default of case " + patient.GUID;
        return 0;
    }
    return 1;
}

} // namespace QEL::Tools::MakeStudy

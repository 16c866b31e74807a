/*
 * Builds a whole record folder around one synthetic night. Run works in dependent steps: the
 * recording, the personal database with its patient row, the analysis database with the fitted
 * channel table, the row that registers the analysis, and last the night's truth as scoring. Later
 * steps read what earlier ones left, such as the recording's channel list and CSV files. The first
 * failure returns 0 and removes nothing, so a new run into a folder that already holds something
 * is refused.
 */
#include "tools/src/make-study/CRecordFolderMode.h"

#include "tools/src/make-study/CNightRecording.h"
#include "tools/src/make-study/CPatientFields.h"
#include "tools/src/make-study/CTruthImport.h"

#include "analysis/shell/CChannelListFile.h"
#include "analysis/shell/CNewAnalysis.h"
#include "analysis/shell/CStudyTimes.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CChannelInfoDao.h"
#include "studystore/CPatientDao.h"
#include "studystore/entity/Patient.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"

#include <system_error>

namespace QEL::Tools::MakeStudy {

namespace fs = std::filesystem;
using namespace QEL::VY7;

namespace {

// A missing folder passes only when the query itself had no error. An existing plain file is
// refused, since it is no directory.
bool IsEmptyOrMissing(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error))
        return !error;
    return fs::is_directory(folder, error) && fs::is_empty(folder, error);
}

// The model's channel table fitted to what the recording holds, as a recording
// program leaves it in the analysis database.
int WriteChannelTable(const fs::path& database, const fs::path& recording, unsigned deviceType,
                      std::string& error) {
    std::vector<Analysis::xmlInfo> recorded;
    auto model = DAL::CChannelInfoDao::GetChannelInfoDao(deviceType);
    Entity::ChannelInfoMap channels;
    // The model's table is built in a memory database and read back from there, so the study's own
    // database is touched only by the save below.
    if (!Analysis::CChannelListFile::GetXMLInfo(recording / "SignalCfg.kxft", recorded) || !model ||
        !model->Open(":memory:") || !model->CreateTable() || !model->GetAllChnnelInfo(channels)) {
        error = "cannot read the channels of the recording or of its model";
        return 0;
    }
    Analysis::CNewAnalysis::FitChannels(channels, recorded, nullptr);
    DAL::CChannelInfoDao study(database);
    if (!study.SaveChnnelInfo(channels)) {
        error = "cannot write the channel table of " + database.string();
        return 0;
    }
    return 1;
}

// The patient is fixed except for what follows from the night and the folder. Seed 7 gives the
// record number SYN-7 and the device number SYN7. GUID and FilePath split the folder's path:
// /tmp/a/n1 becomes "n1" and "/tmp/a", so `record` must be absolute and its last part a name.
Entity::Patient MakePatient(const SynthNight::SynthOptions& night, const fs::path& record, int seconds) {
    Entity::Patient p;
    p.Name = "Synthetic Case";
    p.GUID = record.filename().string();
    p.Gender = 1;
    p.AdultMarker = 1;
    p.Birth = Entity::StudyDateTime::FromParts(1970, 1, 1, 0, 0, 0);
    p.Age = 54;
    p.MedicalRecordNumber = "SYN-" + std::to_string(night.seed);
    p.ProtocolName = "Synthetic night";
    p.WatchKeeper = "make-study";
    p.DeviceModel = GetDeviceName(night.deviceType);
    p.DeviceNumber = "SYN" + std::to_string(night.seed);
    p.FilePath = record.parent_path().string();
    p.StartTime = Entity::StudyDateTime::FromParts(night.startYear, night.startMonth, night.startDay,
                                                   night.startHour, night.startMinute, 0);
    p.DownloadTime = p.StartTime;
    p.Duration = static_cast<std::uint32_t>(seconds);
    p.DataSource = 1;
    return p;
}

} // namespace

int CRecordFolderMode::Run(const MakeStudyOptions& options, std::string& report, std::string& error) {
    if (!IsEmptyOrMissing(options.root)) {
        error = options.root.string() + " is not an empty folder";
        return 0;
    }
    std::error_code code;
    fs::create_directories(options.root, code);
    // Made absolute because the patient row stores the parent folder, which would be empty for a
    // plain relative name.
    const fs::path record = fs::absolute(options.root, code);
    // The names a program computes for the record folder.
    Common::CAppPath appPath(record / "program", "Analysis", record / "data", record / "documents", true);
    // Folder and analysis name are set before the getters below are asked, so that their paths lie
    // inside the record folder.
    appPath.SetUsrDataDir(record);
    appPath.SetAnalysisName(options.analysis);
    const fs::path recording = appPath.GetPCDataDir();
    const fs::path personalDb = appPath.GetUsrDBPath();
    const fs::path analysisDb = appPath.GetAnalysisDBPath();
    const unsigned deviceType = options.night.deviceType;

    int seconds = 0;
    // The night comes first because its length goes into the patient's duration and the analysis's
    // creation date.
    if (!CNightRecording::Write(options.night, recording, seconds, error))
        return 0;
    if (!Common::CInitDatabase::InitPersonalDB(personalDb, deviceType)) {
        error = "cannot create the personal database " + personalDb.string();
        return 0;
    }
    const Entity::Patient patient = MakePatient(options.night, record, seconds);
    DAL::CPatientDao personal(personalDb);
    if (!personal.AddPatient(patient)) {
        error = "cannot store the patient row in " + personalDb.string();
        return 0;
    }
    fs::create_directories(appPath.GetAnalysisDir(), code);
    if (code || !Common::CInitDatabase::InitSingleAnalysisDB(analysisDb, deviceType)) {
        error = "cannot create the analysis database " + analysisDb.string();
        return 0;
    }
    if (!WriteChannelTable(analysisDb, recording, deviceType, error))
        return 0;
    Entity::AnalysisData row;
    row.DataSource = "1";
    row.AnalysisName = options.analysis;
    // The analysis is dated to the end of the night: a start at 22:00 and 28800 seconds give 06:00
    // of the next day.
    row.CreateDate = Analysis::CStudyTimes::AddSeconds(patient.StartTime, seconds);
    row.StartTimeExceptAbandon = patient.StartTime;
    // The analysis is registered in the personal database, while its channels and scoring go into
    // its own database.
    DAL::CAnalysisDataDao analyses(personalDb);
    if (!analyses.AddAnaData(row)) {
        error = "cannot register the analysis in " + personalDb.string();
        return 0;
    }
    int events = 0;
    int epochs = 0;
    int dropped = 0;
    int mapped = 0;
    // The patient fields come last, so they replace the defaults of MakePatient: Age=60 overrides
    // the 54 stored above.
    if (!CTruthImport::Import(analysisDb, recording, events, epochs, error, &dropped, &mapped) ||
        !CPatientFields::Apply(personalDb, options.patientFields, error))
        return 0;
    // Counts gives an empty text or whole lines, so the report ends with a line break either way.
    report = "record=" + record.string() + "\nrecording=" + recording.string() +
             "\npersonaldb=" + personalDb.string() + "\nanalysisdb=" + analysisDb.string() +
             "\nevents=" + std::to_string(events) + "\nepochs=" + std::to_string(epochs) + "\n" +
             CTruthImport::Counts(mapped, dropped);
    return 1;
}

} // namespace QEL::Tools::MakeStudy

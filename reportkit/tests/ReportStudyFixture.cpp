/*
 * Builds a complete study on disk from a StudySpec and returns the report info that points at it.
 * MakeStudy writes the patient database, then the analysis database with its stages, events and
 * positions, then the optional ventilator database and recording, and sets the matching paths and
 * texts last. The empty analysis database comes from a per-process template that is copied into
 * each study, so tests can change their copy freely. Failed database and recording steps that are
 * checked go through Require, which throws and ends the test at the step that broke.
 */
#include "reportkit/tests/ReportStudyFixture.h"

#include "buffer/CKXBuffer.h"
#include "buffer/FileDataHead.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/CBPIFragmentDao.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CPatientDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "studystore/CVtltSysSetupDao.h"
#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteStatement.h"
#include "suitecommon/CInitDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unistd.h>
#include <stdexcept>

namespace ReportKitTest {

namespace fs = std::filesystem;
using namespace QEL::VY7;

namespace {

// Only exactly 1 counts as success, so zero and negative results both throw. The text names the
// failed step.
void Require(int ok, const std::string& what) {
    if (ok != 1)
        throw std::runtime_error("fixture: " + what);
}

// Frequency 1 and two bytes per sample have to match WriteRecording, which writes one two-byte
// value per channel and second. Coefficient and zoom of 1.0 leave the raw numbers unscaled.
Buffer::FileDataHead SignalHead(std::uint32_t code, const Entity::StudyDateTime& start, const char* label) {
    Buffer::FileDataHead h;
    h.version = 2;
    h.timeKind = 3;
    h.deviceType = 0x60004;
    h.dataID = code;
    h.frequency = 1;
    h.bytesPerSample = 2;
    h.convertCoef = 1.0;
    h.zoom = 1.0;
    h.SetLabel(label);
    h.deviceStartTime = {static_cast<std::uint16_t>(start.Year),
                         static_cast<std::uint8_t>(start.Month),
                         static_cast<std::uint8_t>(start.Day),
                         static_cast<std::uint8_t>(start.Hour),
                         static_cast<std::uint8_t>(start.Minute),
                         static_cast<std::uint8_t>(start.Second),
                         0};
    // Device and local clock agree, so no offset between them enters the times a test expects.
    h.localStartTime = h.deviceStartTime;
    return h;
}

// Writes one sample per second for each channel. Channels exist only for signal lists that hold
// values, and a length of zero writes no recording at all.
void WriteRecording(const fs::path& folder, const StudySpec& spec, const Entity::StudyDateTime& start) {
    // An explicit length wins; otherwise the longer list decides. MakeStudy uses the same rule for
    // the duration text, and the two must stay alike or the report info would disagree with the
    // recording.
    const int seconds =
        spec.seconds > 0 ? spec.seconds : static_cast<int>(std::max(spec.spo2.size(), spec.pressure.size()));
    if (seconds <= 0)
        return;
    std::vector<Buffer::FileDataHead> heads;
    if (!spec.spo2.empty())
        heads.push_back(SignalHead(21, start, "SpO2"));
    if (!spec.pressure.empty())
        heads.push_back(SignalHead(16, start, "CPAP"));
    // A spec with a length but no signals still needs a channel to record. With seconds = 60 and
    // both lists empty, this gives 60 zero samples on channel 20.
    if (heads.empty())
        heads.push_back(SignalHead(20, start, "Pulse"));
    Buffer::CKXBuffer recording(3600, 60, 0);
    Require(recording.Open(folder, Buffer::CKXBuffer::kModeCreate, heads.data(),
                           static_cast<unsigned>(heads.size())),
            "recording " + recording.GetErrorText());
    for (int s = 0; s < seconds; ++s) {
        // Each second gets its time in ms before its samples. The cast comes before the
        // multiplication so that the product is computed in 64 bits.
        recording.WriteTime(s, static_cast<std::int64_t>(s) * 1000);
        for (const auto& h : heads) {
            // Channel 20 is present only when both lists are empty, so the last branch hands it an
            // empty list and its samples become 0.
            const std::vector<int>& values = h.dataID == 21   ? spec.spo2
                                             : h.dataID == 16 ? spec.pressure
                                                              : spec.spo2;
            // Seconds past the end of a list are written as 0. With 240 values and seconds = 300,
            // the last 60 samples are zeros.
            const std::uint16_t v = static_cast<std::uint16_t>(
                static_cast<std::size_t>(s) < values.size() ? values[static_cast<std::size_t>(s)] : 0);
            // Low byte first: 300 is 0x012C and is stored as 0x2C, 0x01.
            const unsigned char bytes[2] = {static_cast<unsigned char>(v & 0xFF),
                                            static_cast<unsigned char>(v >> 8)};
            recording.WriteData(h.dataID, bytes, 2);
        }
    }
    // Seconds are marked after all samples are written and before Close, so each pair refers to
    // seconds that are already in the recording.
    for (const auto& [first, count] : spec.filled)
        Require(recording.MarkFilled(first, count) == 1, "filled seconds");
    recording.Close();
}

// The model's empty analysis database, made once per process and copied: its
// catalogues take far longer to write than anything a test adds.
void InitAnalysisDb(const fs::path& path, unsigned model) {
    static std::map<unsigned, fs::path> templates;
    auto it = templates.find(model);
    if (it == templates.end()) {
        // The process id keeps test processes that run side by side out of each other's templates;
        // the model code separates the templates within one process.
        const fs::path folder =
            fs::temp_directory_path() /
            ("reportkit-fixture-" + std::to_string(::getpid()) + "-" + std::to_string(model));
        fs::create_directories(folder);
        const fs::path file = folder / "SingleAnalysis";
        // A file may remain from an earlier process that had the same id, and the database has to
        // be built from nothing.
        fs::remove(file);
        Require(Common::CInitDatabase::InitSingleAnalysisDB(file, model), "analysis database");
        // Stored only after the creation succeeded, so a failed attempt is not handed out as a
        // template later.
        it = templates.emplace(model, file).first;
        // The static makes this run once, however many models are used. The exit handler is
        // registered after the map was constructed and so runs before the map is destroyed. It
        // uses the error_code form of remove_all, because an exception leaving an exit handler
        // would end the process.
        static const bool cleanup = [] {
            std::atexit([] {
                std::error_code error;
                for (const auto& [code, file] : templates)
                    fs::remove_all(file.parent_path(), error);
            });
            return true;
        }();
        (void)cleanup;
    }
    fs::copy_file(it->second, path, fs::copy_options::overwrite_existing);
}

} // namespace

// Ids count from 1 in each call, in the order of the list. An empty list returns before the
// database is opened.
void AddEvents(const fs::path& analysisDb, const std::vector<EventSpec>& events) {
    std::vector<Entity::EventsLog> rows;
    int id = 1;
    for (const EventSpec& e : events) {
        Entity::EventsLog row;
        row.ID = id++;
        // Epochs are 30000 ms long and count from 1: a start of 29999 gives 1, 30000 gives 2 and
        // 65000 gives 3.
        row.FrameIndex = e.startMs / 30000 + 1;
        row.EventTypeNum = e.type;
        row.EventSubtypeNum = e.subtype;
        row.StartTime = e.startMs;
        row.Duration = e.durationMs;
        row.WaveNumber = 1;
        rows.push_back(row);
    }
    if (rows.empty())
        return;
    DAL::CEventsLogDao dao(analysisDb);
    Require(dao.AddManyEventLog(rows.data(), static_cast<int>(rows.size())), "events");
}

QEL::VY7::Report::CReportInfo MakeStudy(const fs::path& folder, const StudySpec& spec) {
    fs::create_directories(folder);
    // The one model code is used for both databases, so the patient and the analysis belong to the
    // same device.
    const unsigned model = static_cast<unsigned>(GetDeviceType(spec.model.c_str()));
    const Entity::StudyDateTime start = Entity::StudyDateTime::FromText(spec.start);

    const fs::path personal = folder / "PersonalDB";
    Require(Common::CInitDatabase::InitPersonalDB(personal, model), "personal database");
    Entity::Patient patient;
    patient.Name = spec.name;
    patient.GUID = "{00000000-0000-0000-0000-000000000042}";
    patient.Gender = static_cast<std::uint8_t>(spec.gender);
    patient.Age = spec.age;
    patient.Birth = Entity::StudyDateTime::FromText(spec.birth);
    patient.Height = spec.height;
    patient.Weight = spec.weight;
    patient.BMI = spec.bmi;
    patient.NeckCircum = spec.neck;
    patient.WaistLine = spec.waist;
    patient.HsSBP = spec.hsSbp;
    patient.HsDBP = spec.hsDbp;
    patient.WakeupSBP = spec.wakeSbp;
    patient.WakeupDBP = spec.wakeDbp;
    patient.PatientID = "P-7";
    patient.MedicalRecordNumber = "MRN-9";
    patient.SD = "SN-1";
    patient.Phone = "555-0100";
    patient.Address = "1 Night Road";
    patient.DeviceModel = spec.model;
    patient.StartTime = start;
    // A recording made here entered the suite when it started.
    patient.DownloadTime = start;
    patient.Duration = static_cast<std::uint32_t>(spec.seconds);
    patient.DataSource = 1;
    {
        DAL::CPatientDao dao(personal);
        Require(dao.AddPatient(patient), "patient");
    }

    const fs::path analysisDb = folder / spec.analysis / "SingleAnalysis";
    // Copying the template does not create folders, so the analysis folder must exist first.
    fs::create_directories(analysisDb.parent_path());
    InitAnalysisDb(analysisDb, model);
    if (!spec.stages.empty()) {
        std::vector<Entity::SleepStageLog> epochs;
        // Frame numbers start at 1, so entry 0 covers 0 to 30000 ms. This matches the frame index
        // that AddEvents computes, which links an event to the stage of its epoch.
        for (std::size_t i = 0; i < spec.stages.size(); ++i)
            epochs.push_back({1, static_cast<std::int32_t>(i + 1), spec.stages[i], 0});
        DAL::CSleepStageLogDao dao(analysisDb);
        Require(dao.AddManyEventLog(epochs.data(), static_cast<int>(epochs.size())), "stages");
    }
    AddEvents(analysisDb, spec.events);
    // A missing table and an empty one are separate cases: false drops the table, while true with
    // no positions leaves it without rows.
    if (!spec.positionTable) {
        Kompex::SQLiteDatabase db(analysisDb);
        Kompex::SQLiteStatement st(&db);
        st.ExecuteSql("DROP TABLE IF EXISTS PositionFragmentTable");
    } else {
        DAL::CBPIFragmentDao dao(analysisDb);
        int id = 1;
        for (const PositionSpec& p : spec.positions)
            Require(dao.AddInfo({id++, p.value, p.startMs, p.endMs}), "position");
    }

    // The ventilator database exists only for specs with snapshots, so a study without them has no
    // VtltDB file.
    if (!spec.vtlt.empty()) {
        const fs::path vtltDb = folder / "VtltDB";
        Require(Common::CInitDatabase::InitTitrationDB(vtltDb), "titration database");
        DAL::CVtltSysSetupDao dao(vtltDb);
        for (const VtltSpec& v : spec.vtlt) {
            Entity::VtltSetup setup;
            setup.Auto_Mode = static_cast<std::uint8_t>(v.mode);
            setup.Press_Treat = static_cast<std::uint8_t>(v.treat);
            setup.Press_Diff = static_cast<std::uint8_t>(v.diff);
            Require(dao.AddOneSysSetup(setup, 0, 1, 1, Entity::StudyDateTime::FromText(v.changeTime), 0),
                    "snapshot");
        }
    }

    const fs::path recording = folder / "PC_RawData";
    WriteRecording(recording, spec, start);

    QEL::VY7::Report::CReportInfo info;
    info.SetDeviceType(spec.model);
    info.SetLang("English");
    info.SetGuidPath(folder.string());
    info.SetRawDataPath(recording.string());
    info.SetAnalysisName(spec.analysis);
    info.SetSDStartTime(spec.start);
    // Same rule as in WriteRecording: 240 values and seconds = 0 give 240, which prints as
    // 00:04:00.
    const int seconds =
        spec.seconds > 0 ? spec.seconds : static_cast<int>(std::max(spec.spo2.size(), spec.pressure.size()));
    char duration[32];
    std::snprintf(duration, sizeof(duration), "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    info.SetDuration(duration);
    return info;
}

} // namespace ReportKitTest

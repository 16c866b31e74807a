/*
 * Builds real study data on disk for tests and cleans it up afterwards. The constructor makes a
 * fresh folder and copies a system database into it from a template made once per process. AddCase
 * then writes a record folder, a personal database, a recording and two patient rows, and the
 * other methods start from the Patient it returns. Folder paths are derived from that row, so the
 * static helpers need no CaseRoot. Failed steps are reported through gtest expectations, and
 * mostly the work goes on after them.
 */
#include "CaseRoot.h"

#include "ScriptedSink.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CCaseList.h"
#include "platform/langpack/CQelLangPack.h"
#include "buffer/CKXBuffer.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CChannelInfoDao.h"
#include "studystore/CPatientDao.h"
#include "studystore/CTechnicianMarkerLogDao.h"
#include "suitecommon/CInitDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;
using QEL::VY7::Common::CAppPath;
using QEL::VY7::Common::CInitDatabase;
using QEL::VY7::Entity::Patient;
using QEL::VY7::Entity::StudyDateTime;

namespace {

// Together with the process id this keeps root names apart, both within one program and between
// programs running in parallel.
std::atomic<int> sRoots{0};

// A memory file system where there is one: every transaction of SQLite waits
// for the disk otherwise, which would make the tests slow, not better.
fs::path TestFolder() {
    std::error_code error;
    const fs::path memory = "/dev/shm";
    // The error_code overload makes a missing /dev/shm count as false instead of throwing; the
    // write check covers one that exists but is closed to this user.
    if (fs::is_directory(memory, error) && ::access(memory.c_str(), W_OK) == 0)
        return memory;
    return fs::temp_directory_path();
}

fs::path FreshRoot() {
    fs::path root =
        TestFolder() / ("analysis-choice-" + std::to_string(::getpid()) + "-" + std::to_string(sRoots++));
    // Process ids are reused, so a killed run may have left a folder of this very name.
    fs::remove_all(root);
    fs::create_directories(root);
    // canonical needs an existing path, so it comes after the creation; it resolves symbolic links
    // in the temporary folder's path.
    return fs::canonical(root);
}

// The system database is made once per test program and copied for each root.
const fs::path& SystemDatabaseTemplate() {
    struct Template {
        Template() : path(TestFolder() / ("analysis-choice-" + std::to_string(::getpid()) + "-SysDB")) {
            fs::remove(path);
            EXPECT_EQ(CInitDatabase::InitSysDB(path), 1);
        }
        ~Template() {
            std::error_code error;
            fs::remove(path, error);
        }
        fs::path path;
    };
    // Built on the first call and destroyed at program exit, which removes the file.
    static const Template sysDb;
    return sysDb.path;
}

// Index 1 gives {5EED0001-0000-4000-8000-000000000001}. The last group keeps only the low byte, so
// from 256 on it is the first group that tells cases apart.
std::string GuidOf(int index) {
    char text[40];
    std::snprintf(text, sizeof text, "{5EED%04X-0000-4000-8000-0000000000%02X}", index, index & 0xFF);
    return text;
}

} // namespace

// m_root must stay declared before m_appPath, whose folders are built from it.
CaseRoot::CaseRoot()
    : m_root(FreshRoot()),
      m_appPath(m_root / "program", "Analysis", m_root / "data", m_root / "documents", true) {
    // The key that signs deletion marks is this test's own, never the user's.
    ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    fs::create_directories(m_appPath.GetDefaultRecordDataDir());
    fs::create_directories(m_appPath.GetSysDBPath().parent_path());
    // copy_file creates no folders and throws when the target exists, hence the parent folder made
    // just before and the need for a fresh root.
    fs::copy_file(SystemDatabaseTemplate(), m_appPath.GetSysDBPath());
}

CaseRoot::~CaseRoot() {
    std::error_code error;
    // A test may have taken rights away from the root folder; without them its entries could not
    // be removed. The error codes keep the destructor from throwing.
    fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(m_root, error);
}

fs::path CaseRoot::RecordFolder(const Patient& patient) {
    return fs::path(patient.FilePath) / patient.GUID;
}

fs::path CaseRoot::RecordingFolder(const Patient& patient) {
    return QEL::VY7::Analysis::AnalysisContext::RawDataFolderOf(RecordFolder(patient), patient.DataSource);
}

std::vector<std::uint32_t> CaseRoot::ModelChannels(const fs::path& sysDb, unsigned deviceType) {
    auto dao = QEL::VY7::DAL::CChannelInfoDao::GetChannelInfoDao(deviceType);
    QEL::VY7::Entity::ChannelInfoMap channels;
    // A failed step is reported but does not stop the caller, which then gets an empty list.
    EXPECT_TRUE(dao && dao->Open(sysDb) && dao->GetAllChnnelInfo(channels));
    std::vector<std::uint32_t> codes;
    for (const auto& [code, info] : channels)
        codes.push_back(static_cast<std::uint32_t>(code));
    // Gives a fixed channel order, whatever order the map iterates in.
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Returns void because the ASSERT macros leave the function on failure; callers carry on unless
// they check for it.
void CaseRoot::WriteRecording(const fs::path& folder, const std::vector<std::uint32_t>& channels,
                              int seconds) {
    std::vector<FileDataHead> heads;
    for (const std::uint32_t code : channels) {
        FileDataHead h;
        h.version = 2;
        h.timeKind = 3;
        h.deviceType = 1;
        h.dataID = code;
        h.frequency = 1;
        h.bytesPerSample = 2;
        h.convertCoef = 0.5;
        h.zoom = 2.0;
        h.digitalMax = h.digitalMin = h.physicalMax = h.physicalMin = -1;
        h.SetLabel("CH" + std::to_string(code));
        h.deviceStartTime = {2024, 3, 1, 22, 0, 0, 5};
        h.localStartTime = h.deviceStartTime;
        heads.push_back(h);
    }
    CKXBuffer recording(0, 600, 0);
    ASSERT_EQ(
        recording.Open(folder, CKXBuffer::kModeCreate, heads.data(), static_cast<unsigned>(heads.size())), 1)
        << recording.GetErrorText();
    const unsigned char sample[2] = {0x00, 0x80};
    for (int s = 0; s < seconds; ++s) {
        // One time entry and one two-byte sample per channel for each second: second 59 is stamped
        // 59000. The cast comes before the multiplication so that long recordings do not overflow
        // int.
        recording.WriteTime(s, static_cast<std::int64_t>(s) * 1000);
        for (const std::uint32_t code : channels)
            ASSERT_EQ(recording.WriteData(code, sample, 2), 1);
    }
    ASSERT_EQ(recording.Flush(1), 1);
    recording.Close();
}

// The counter goes up first, so the first case is "Case 1" with "MRN-1" and the GUID of index 1.
Patient CaseRoot::AddCase(const CaseSpec& spec) {
    ++m_cases;
    Patient p;
    p.Name = "Case " + std::to_string(m_cases);
    p.GUID = GuidOf(m_cases);
    p.Gender = m_cases % 2 == 1 ? 1 : 2;
    p.MedicalRecordNumber = "MRN-" + std::to_string(m_cases);
    p.ProtocolName = "Test protocol";
    p.WatchKeeper = "Tech";
    p.DeviceModel = spec.model;
    p.FilePath = DataRoot().string();
    p.StartTime = StudyDateTime::FromParts(2024, 3, 1, 22, 0, 0);
    p.DownloadTime = StudyDateTime::FromParts(2024, 3, 2, 7, 30, 0);
    // With seconds 60 and storedDuration 90 the row claims 90 while the recording holds 60.
    p.Duration = spec.storedDuration ? *spec.storedDuration : static_cast<std::uint32_t>(spec.seconds);
    p.DataSource = spec.dataSource;
    p.WakeupDBP = 80.7f;
    p.WakeupSBP = 120.2f;
    p.HsDBP = -1.0f;
    p.HsSBP = 130.9f;

    const fs::path record = RecordFolder(p);
    fs::create_directories(record);
    EXPECT_EQ(CInitDatabase::InitPersonalDB(record / "PersonalDB", spec.recordedType), 1);
    std::vector<std::uint32_t> channels =
        spec.only.empty() ? ModelChannels(SysDb(), spec.recordedType) : spec.only;
    // Channels 65 to 67 are dropped even when `only` names them, as they go to the ventilator
    // recording. `extra` is appended after this filter, so it can still bring them in.
    std::erase_if(channels, [&](std::uint32_t code) {
        return code == 65 || code == 66 || code == 67 ||
               std::find(spec.without.begin(), spec.without.end(), code) != spec.without.end();
    });
    channels.insert(channels.end(), spec.extra.begin(), spec.extra.end());
    const fs::path recording = RecordingFolder(p);
    WriteRecording(recording, channels, spec.seconds);
    if (!spec.timeFile)
        fs::remove(recording / "Signal.time");
    if (spec.ventilator)
        WriteRecording(recording / "Vtlt_RawData", {65, 66, 67}, spec.seconds);
    if (!spec.markerTimes.empty()) {
        std::vector<QEL::VY7::Entity::TechnMarkerLog> markers;
        for (std::size_t i = 0; i < spec.markerTimes.size(); ++i) {
            QEL::VY7::Entity::TechnMarkerLog marker;
            marker.ID = static_cast<int>(i) + 1;
            marker.Time = spec.markerTimes[i];
            // The second marker gets ID 2 and subtype 102.
            marker.SubtypeNum = 101 + static_cast<int>(i);
            markers.push_back(marker);
        }
        QEL::VY7::DAL::CTechnicianMarkerLogDao log(record / "PersonalDB");
        EXPECT_EQ(log.AddManyMarkerLog(markers.data(), static_cast<int>(markers.size())), 1);
    }
    QEL::VY7::DAL::CPatientDao system(SysDb());
    QEL::VY7::DAL::CPatientDao personal(record / "PersonalDB");
    // The same row goes into both databases, the system one for the whole root and the case's own.
    EXPECT_EQ(system.AddPatient(p), 1);
    EXPECT_EQ(personal.AddPatient(p), 1);
    return p;
}

// Call it after AddCase, which creates the PersonalDB that receives the row here.
void CaseRoot::AddDefaultAnalysis(const Patient& patient, unsigned deviceType) {
    const fs::path folder = RecordFolder(patient) / "Default";
    fs::create_directories(folder);
    EXPECT_EQ(CInitDatabase::InitSingleAnalysisDB(folder / "SingleAnalysis", deviceType), 1);
    QEL::VY7::Entity::AnalysisData row;
    row.DataSource = "1";
    row.AnalysisName = "Default";
    row.CreateDate = patient.StartTime;
    row.StartTimeExceptAbandon = patient.StartTime;
    QEL::VY7::DAL::CAnalysisDataDao analyses(RecordFolder(patient) / "PersonalDB");
    EXPECT_EQ(analyses.AddAnaData(row), 1);
}

Patient CaseRoot::Chosen(const std::string& guid) {
    const QEL::LANGPACK::CQelLangPack lang;
    // An empty script answers Cancel to whatever the list asks.
    ScriptedSink sink;
    QEL::VY7::Analysis::CCaseList list(m_appPath, sink, lang);
    EXPECT_EQ(list.Load(), 1);
    EXPECT_EQ(list.Choose(list.FindRow(guid)), QEL::VY7::Analysis::CCaseList::ChooseResult::Chosen);
    // Copied out because the list dies with this call; an empty Patient is returned when nothing
    // was chosen.
    return list.GetChosen() ? *list.GetChosen() : Patient{};
}

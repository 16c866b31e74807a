// The transfer orchestrator with a fake cloud client and the real 7-Zip
// program, on small record folders in a scratch directory.
#include "suitecommon/cloud/CQELFileHandle.h"

#include "foundation/uitoolkit/CSHA1.h"
#include "foundation/utility/CCompress.h"
#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CPatientDao.h"
#include "buffer/CRecordingLock.h"
#include "platform/log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using QEL::Comm::CICloudTransferRequests;
using QEL::Comm::CloudFolders;
using QEL::Comm::CQELFileHandle;
using QEL::Comm::TransferResult;
using QEL::VY7::DAL::_CloudUpAndDownRecord;
using QEL::VY7::DAL::CAnalysisDataDao;
using QEL::VY7::DAL::CCloudPatientFileDao;
using QEL::VY7::DAL::CPatientDao;
using QEL::VY7::Entity::AnalysisData;
using QEL::VY7::Entity::Patient;
using QEL::VY7::Entity::StudyDateTime;
using namespace QEL::Win32;

namespace {

constexpr const char* kGuid = "0A1B2C3D-0000-4000-8000-000000000001";
constexpr const char* kOtherGuid = "0A1B2C3D-0000-4000-8000-000000000002";

class FakeClient : public CICloudTransferRequests {
public:
    void UploadFile(const fs::path& archive, const _CloudPatientFile& file) override {
        calls.push_back("upload " + archive.filename().string());
        last = file;
    }
    void DownloadFile(const fs::path& archive, const _CloudPatientFile& file) override {
        calls.push_back("download " + archive.filename().string());
        last = file;
    }
    void CancelTransfer(std::uint64_t caseId, int cancel) override {
        calls.push_back("cancel-transfer " + std::to_string(caseId) + " " + std::to_string(cancel));
    }
    void CancelDownload(std::uint64_t caseId) override {
        calls.push_back("cancel-download " + std::to_string(caseId));
    }
    void UploadReport(std::uint64_t caseId, const fs::path& archive) override {
        calls.push_back("upload-report " + std::to_string(caseId) + " " + archive.filename().string());
    }
    void DownloadReport(std::uint64_t caseId, const fs::path& archive) override {
        calls.push_back("download-report " + std::to_string(caseId) + " " + archive.filename().string());
    }

    std::vector<std::string> calls;
    _CloudPatientFile last{};
};

// What the main window was told.
struct Note {
    UINT message;
    WPARAM wParam;
    std::wstring guid;
};

std::string Braced(const std::string& guid) {
    return "{" + guid + "}";
}

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

_CloudPatientFile CaseOf(const std::string& guid, std::uint64_t caseId = 0) {
    _CloudPatientFile file{};
    std::strncpy(file.guid, guid.c_str(), sizeof file.guid - 1);
    file.caseId = caseId;
    std::wcscpy(file.patient.name, L"Ann Doe");
    file.patient.gender = 2;
    file.patient.birthYear = 0xFFFF;
    file.patient.birthMonth = 255;
    file.patient.birthDay = 255;
    file.patient.height = 0;
    file.patient.weight = 60;
    file.modelCode = 0x4;
    std::wcscpy(file.deviceSerial, L"J8-0042");
    file.duration = 60;
    file.recordTime = {2026, 3, 0, 2, 22, 15, 0, 0};
    file.reportTime = {2026, 3, 0, 4, 9, 30, 0, 0};
    return file;
}

class CloudTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cloud-transfer-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_folders.downloadDir = m_root / "downloads";
        m_folders.recordDataDir = m_root / "records";
        m_folders.sysDBPath = m_root / "SysDB";
        fs::create_directories(m_folders.recordDataDir);
        CCloudPatientFileDao rows;
        ASSERT_TRUE(rows.Open(m_folders.sysDBPath));
        ASSERT_TRUE(rows.CreateTable());
        CPatientDao patients;
        ASSERT_TRUE(patients.Open(m_folders.sysDBPath));
        ASSERT_TRUE(patients.CreateTable());
        m_main = CreateWindowHandle(m_loop, [this](HWND, UINT message, WPARAM w, LPARAM l) {
            if (message != WM_DESTROY)
                m_notes.push_back(
                    {message, w, l != 0 ? std::wstring(reinterpret_cast<const wchar_t*>(l)) : L""});
            return LRESULT{0};
        });
        m_user.doctorId = 7;
        m_user.type = 1;
    }

    void TearDown() override {
        m_handle.reset();
        DestroyWindow(m_main);
        std::error_code error;
        fs::remove_all(m_root, error);
    }

    CQELFileHandle& Handle() {
        if (!m_handle)
            m_handle = std::make_unique<CQELFileHandle>(m_loop, &m_user, &m_client, m_folders, m_main);
        return *m_handle;
    }

    // Pumps the loop until `done` holds (the 7-Zip runs take their time).
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            m_loop.PumpFor(20ms);
        }
        return true;
    }

    // A local study: its record folder below `root` (empty: `local`), the patient in both databases.
    fs::path MakeLocalStudy(const std::string& guid, const std::vector<std::string>& analyses = {},
                            fs::path root = fs::path()) {
        if (root.empty())
            root = m_root / "local";
        const fs::path folder = root / Braced(guid);
        WriteFile(folder / "PC_RawData" / "data.bin", std::string(4096, 'x') + guid);
        Patient p;
        p.Name = "Ann Doe";
        p.GUID = Braced(guid);
        p.FilePath = root.string();
        p.DeviceModel = "J8 Pro";
        p.DataSource = 3;
        CPatientDao personal;
        EXPECT_TRUE(personal.Open(folder / "PersonalDB"));
        EXPECT_TRUE(personal.CreateTable());
        EXPECT_TRUE(personal.AddPatient(p));
        CAnalysisDataDao ana;
        EXPECT_TRUE(ana.Open(folder / "PersonalDB"));
        EXPECT_TRUE(ana.CreateTable());
        for (const auto& name : analyses) {
            AnalysisData a;
            a.DataSource = "3";
            a.AnalysisName = name;
            EXPECT_TRUE(ana.AddAnaData(a));
            WriteFile(folder / name / "SingleAnalysis", "local " + name);
        }
        CPatientDao system;
        EXPECT_TRUE(system.Open(m_folders.sysDBPath));
        EXPECT_TRUE(system.AddPatient(p));
        return folder;
    }

    int UploadState(const std::string& guid) {
        CCloudPatientFileDao rows;
        _CloudUpAndDownRecord row;
        rows.Open(m_folders.sysDBPath);
        return rows.GetOneUploadRecordByGuid(row, guid) ? row.state : -100;
    }
    int DownloadState(const std::string& guid) {
        CCloudPatientFileDao rows;
        _CloudUpAndDownRecord row;
        rows.Open(m_folders.sysDBPath);
        return rows.GetOneDownloadRecordByGuid(row, guid) ? row.state : -100;
    }
    // Every row of a transfer table as "guid|state|case id", sorted.
    std::vector<std::string> Rows(bool upload) {
        CCloudPatientFileDao rows;
        std::vector<_CloudUpAndDownRecord> all;
        EXPECT_TRUE(rows.Open(m_folders.sysDBPath));
        EXPECT_TRUE(upload ? rows.GetUploadRecords(all, -1) : rows.GetDownloadRecords(all, -1));
        std::vector<std::string> out;
        for (const auto& row : all)
            out.push_back(row.guid + "|" + std::to_string(row.state) + "|" + std::to_string(row.case_id));
        std::sort(out.begin(), out.end());
        return out;
    }
    // A row written as given (`guid` in the form an earlier version or another
    // installation wrote it) into a table that holds none of its case.
    void PlantRow(bool upload, const std::string& guid, int state, std::uint64_t caseId) {
        CCloudPatientFileDao rows;
        ASSERT_TRUE(rows.Open(m_folders.sysDBPath));
        _CloudUpAndDownRecord row;
        row.guid = guid;
        row.state = state;
        row.case_id = caseId;
        ASSERT_TRUE(upload ? rows.AddOneUploadRecord(row) : rows.AddOneDownloadRecord(row));
    }
    bool IsRegistered(const std::string& guid) {
        CPatientDao patients;
        patients.Open(m_folders.sysDBPath);
        return patients.IsDataExistByGUID(Braced(guid)) != 0;
    }
    fs::path Archive(const std::string& guid) const { return m_folders.downloadDir / (Braced(guid) + ".7z"); }

    // The case's record archive as the recording site packs it: `tops` are folder names
    // below a scratch folder, each with a PersonalDB holding its patient (or none).
    fs::path MakeRecordArchive(const std::vector<std::string>& tops, bool withPatient) {
        const std::string guid = kGuid;
        const fs::path scratch = m_root / "scratch";
        std::string command = "cd '" + scratch.string() + "' && 7zz a -t7z '" + Archive(guid).string() + "'";
        for (const auto& top : tops) {
            const fs::path folder = scratch / top;
            WriteFile(folder / "PC_RawData" / "data.bin", "night of " + top);
            Patient p;
            p.GUID = top;
            p.NHS = "NHS-9";
            p.DataSource = 2;
            CPatientDao personal;
            EXPECT_TRUE(personal.Open(folder / "PersonalDB"));
            EXPECT_TRUE(personal.CreateTable());
            if (withPatient) {
                EXPECT_TRUE(personal.AddPatient(p));
            }
            command += " '" + top + "'";
        }
        fs::create_directories(m_folders.downloadDir);
        EXPECT_EQ(Shell(command), 0);
        fs::remove_all(scratch);
        return Archive(guid);
    }
    fs::path MakeRecordArchive(const std::vector<std::string>& tops) { return MakeRecordArchive(tops, true); }

    // The download row of the case (case id 91) at `state`, as an earlier start left it.
    void AddDownloadRow(int state) {
        CCloudPatientFileDao rows;
        ASSERT_TRUE(rows.Open(m_folders.sysDBPath));
        _CloudUpAndDownRecord row;
        row.guid = kGuid;
        row.case_id = 91;
        ASSERT_TRUE(rows.AddOneDownloadRecord(row));
        ASSERT_TRUE(rows.UpdateDownloadRecordIntColumn("state", std::to_string(state), kGuid, 91));
    }

    _CloudPatientFile DescribedCase(std::uint64_t caseId) {
        const std::string guid = kGuid;
        _CloudPatientFile file = CaseOf(guid, caseId);
        const std::string sha1 = QEL::Util::CSHA1::GetFileSHA1String(Archive(guid));
        std::strncpy(file.sha1, sha1.c_str(), sizeof file.sha1 - 1);
        file.size = static_cast<std::uint32_t>(fs::file_size(Archive(guid)));
        return file;
    }

    // A script standing in for 7zz.
    fs::path FakeSevenZip(const std::string& body) {
        const fs::path path = m_root / "fake7zz";
        WriteFile(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    fs::path m_root;
    CloudFolders m_folders;
    CQueueMessageLoop m_loop;
    HWND m_main = nullptr;
    std::vector<Note> m_notes;
    _CloudUser m_user{};
    FakeClient m_client;
    std::unique_ptr<CQELFileHandle> m_handle;
};

TEST_F(CloudTransferTest, MakeCloudFileFromPatientFillsANewCase) {
    Patient p;
    p.GUID = kGuid;
    p.Name = "Ann Doe";
    p.DeviceModel = "J8 Pro";
    p.Duration = 3600;
    p.Birth = StudyDateTime::FromParts(2001, 2, 30, 0, 0, 0);
    _CloudUser user{};
    std::wcscpy(user.hospitalName, L"North Clinic");
    _CloudPatientFile file;
    CQELFileHandle::MakeCloudFileFromPatient(file, p, &user);
    EXPECT_STREQ(file.deviceSerial, L"J8 Pro-set");
    EXPECT_STREQ(file.guid, kGuid);

    EXPECT_EQ(file.patient.birthYear, 0xFFFF);
    EXPECT_EQ(file.patient.birthMonth, 255);
    EXPECT_EQ(file.patient.birthDay, 255);
    EXPECT_EQ(file.status, 101u);
    EXPECT_EQ(file.caseId, 0u);
    EXPECT_EQ(file.modelCode, 0x4u);
    EXPECT_EQ(file.duration, 3600u);
    EXPECT_STREQ(file.patient.name, L"Ann Doe");
    EXPECT_STREQ(file.communityHospitalName, L"North Clinic");
}

TEST_F(CloudTransferTest, GuidsAndAnalysisNamesFromOutsideAreChecked) {
    EXPECT_EQ(CQELFileHandle::CheckedGuid("0a1b2c3d-0000-4000-8000-00000000000f").value_or(""),
              "0A1B2C3D-0000-4000-8000-00000000000F");
    for (const char* bad : {"../x", "", "{0A1B2C3D-0000-4000-8000-000000000001}",
                            "0A1B2C3D-0000-4000-8000-00000000000", "0A1B2C3D/0000-4000-8000-000000000001"})
        EXPECT_FALSE(CQELFileHandle::CheckedGuid(bad).has_value()) << bad;
    for (const char* bad : {"..", ".", "", "a/b", "a\\b", "tab\tname"})
        EXPECT_FALSE(CQELFileHandle::IsPlainName(bad)) << bad;
    EXPECT_TRUE(CQELFileHandle::IsPlainName("Auto"));
    EXPECT_TRUE(CQELFileHandle::IsPlainName("Auto-cloud 2"));

    const _CloudPatientFile bad = CaseOf("../x");
    EXPECT_EQ(Handle().UploadFile(&bad), TransferResult::Refused);
    EXPECT_EQ(Handle().DownloadFile(&bad), TransferResult::Refused);
    EXPECT_EQ(Handle().DownloadReport(&bad), TransferResult::Refused);
    EXPECT_TRUE(m_client.calls.empty());
    EXPECT_FALSE(fs::exists(m_folders.downloadDir));
}

TEST_F(CloudTransferTest, ANightBeingRecordedIsNeitherSentNorReplacedUntilItsRecordingEnded) {
    const fs::path folder = MakeLocalStudy(kGuid);
    QEL::VY7::Buffer::CRecordingLock recording;
    ASSERT_TRUE(recording.Acquire(folder));
    const _CloudPatientFile file = CaseOf(kGuid, 77);
    EXPECT_EQ(Handle().UploadFile(&file), TransferResult::BeingRecorded);
    EXPECT_EQ(Handle().DownloadFile(&file), TransferResult::BeingRecorded);
    EXPECT_EQ(Handle().UploadReport(&file), TransferResult::BeingRecorded);
    EXPECT_EQ(Handle().DownloadReport(&file), TransferResult::BeingRecorded);
    EXPECT_TRUE(m_client.calls.empty());
    EXPECT_FALSE(Handle().HasJob(kGuid));
    EXPECT_TRUE(fs::exists(folder / "PC_RawData" / "data.bin"));
    recording.Release();
    EXPECT_EQ(Handle().UploadFile(&file), TransferResult::Started);
    Handle().EndAllJobs();
}

TEST_F(CloudTransferTest, RecordUploadMovesTheRowThroughItsStates) {
    MakeLocalStudy(kGuid);
    // A lower-case GUID is taken in its upper-case form.
    std::string lower = kGuid;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const _CloudPatientFile file = CaseOf(lower);
    ASSERT_EQ(Handle().UploadFile(&file), TransferResult::Started);
    // The row is written with the GUID bare.
    EXPECT_EQ(Rows(true), std::vector<std::string>{std::string(kGuid) + "|-2|0"});
    ASSERT_TRUE(PumpUntil([&] { return !m_client.calls.empty(); }));

    EXPECT_EQ(m_client.calls, std::vector<std::string>{"upload " + Braced(kGuid) + ".7z"});
    EXPECT_EQ(UploadState(kGuid), -1);
    EXPECT_EQ(std::string(m_client.last.sha1), QEL::Util::CSHA1::GetFileSHA1String(Archive(kGuid)));
    EXPECT_EQ(m_client.last.size, fs::file_size(Archive(kGuid)));
    EXPECT_EQ(m_client.last.status, 0u);
    EXPECT_EQ(Shell("7zz t '" + Archive(kGuid).string() + "'"), 0);
    EXPECT_EQ(Shell("7zz l -slt '" + Archive(kGuid).string() + "' | grep -qx 'Path = " + Braced(kGuid) + "'"),
              0);
    ASSERT_EQ(m_notes.size(), 1u);
    EXPECT_EQ(m_notes[0].message, QEL::Comm::WM_CLOUD_COMPRESS_DONE);
    EXPECT_EQ(m_notes[0].wParam, 0u);
    EXPECT_EQ(m_notes[0].guid, L"0A1B2C3D-0000-4000-8000-000000000001");
    EXPECT_FALSE(fs::exists(m_folders.downloadDir / (Braced(lower) + ".7z")));
    // The caller's record is not written.
    EXPECT_EQ(file.sha1[0], '\0');

    Handle().OnGetCaseId(0, kGuid); // a refused registration
    EXPECT_EQ(UploadState(kGuid), -1);
    Handle().OnGetCaseId(77, kGuid);

    EXPECT_EQ(Rows(true), std::vector<std::string>{std::string(kGuid) + "|0|77"});

    // Started again with the archive present: straight to the client.
    m_client.calls.clear();
    EXPECT_EQ(Handle().UploadFile(&file), TransferResult::Started);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"upload " + Braced(kGuid) + ".7z"});
    EXPECT_FALSE(Handle().HasJob(kGuid));

    Handle().OnUploadFileResult(77, 500);
    EXPECT_EQ(UploadState(kGuid), 0);
    EXPECT_TRUE(fs::exists(Archive(kGuid)));
    Handle().OnUploadFileResult(77);
    EXPECT_EQ(UploadState(kGuid), 1);
    EXPECT_FALSE(fs::exists(Archive(kGuid)));

    m_client.calls.clear();
    EXPECT_EQ(Handle().UploadFile(&file), TransferResult::Nothing);
    EXPECT_TRUE(m_client.calls.empty());
}

TEST_F(CloudTransferTest, PauseKeepsRowAndArchiveCancelRemovesBoth) {
    MakeLocalStudy(kGuid);
    const _CloudPatientFile file = CaseOf(kGuid, 77);
    ASSERT_EQ(Handle().UploadFile(&file), TransferResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return !m_client.calls.empty(); }));
    Handle().OnGetCaseId(77, kGuid);

    m_client.calls.clear();

    Handle().EndUploadFile(&file, 0);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"cancel-transfer 77 0"});
    EXPECT_EQ(UploadState(kGuid), 0);
    EXPECT_TRUE(fs::exists(Archive(kGuid)));

    Handle().EndUploadFile(&file, 1);
    EXPECT_EQ(UploadState(kGuid), -100);
    EXPECT_FALSE(fs::exists(Archive(kGuid)));
}

TEST_F(CloudTransferTest, FailedPackUploadsNothingAndLeavesNoArchive) {
    MakeLocalStudy(kGuid);
    // A 7-Zip that writes part of an archive and fails.
    m_folders.sevenZip = FakeSevenZip("for a; do last=\"$a\"; done\nfor a; do case \"$a\" in *.7z) echo part "
                                      "> \"$a\";; esac; done\nexit 2");
    const _CloudPatientFile file = CaseOf(kGuid);
    ASSERT_EQ(Handle().UploadFile(&file), TransferResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return !m_notes.empty(); }));
    EXPECT_EQ(m_notes[0].message, QEL::Comm::WM_CLOUD_COMPRESS_DONE);
    EXPECT_NE(m_notes[0].wParam, 0u);
    EXPECT_TRUE(m_client.calls.empty());
    EXPECT_FALSE(fs::exists(Archive(kGuid)));
    EXPECT_EQ(UploadState(kGuid), -2);
    EXPECT_FALSE(Handle().HasJob(kGuid));
}

TEST_F(CloudTransferTest, SecondJobForARunningGuidIsRefusedAndEndingJobsCleansUp) {
    MakeLocalStudy(kGuid);
    const fs::path started = m_root / "started";
    m_folders.sevenZip =
        FakeSevenZip("for a; do case \"$a\" in *.7z) echo part > \"$a\";; esac; done\ntouch '" +
                     started.string() + "'\nexec sleep 30");
    const _CloudPatientFile file = CaseOf(kGuid);
    ASSERT_EQ(Handle().UploadFile(&file), TransferResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(started); }));
    EXPECT_EQ(Handle().UploadFile(&file), TransferResult::Refused);
    EXPECT_EQ(Handle().DownloadReport(&file), TransferResult::Refused);
    EXPECT_FALSE(Handle().GetProblems().empty());

    Handle().EndAllJobs();
    EXPECT_FALSE(Handle().HasJob(kGuid));
    EXPECT_FALSE(fs::exists(Archive(kGuid)));
    EXPECT_EQ(UploadState(kGuid), -2);
    m_loop.PumpAll();
    EXPECT_TRUE(m_client.calls.empty());
}

TEST_F(CloudTransferTest, DownloadedRecordIsCheckedUnpackedAndRegistered) {
    LogCapture log;
    m_user.type = 1;
    MakeRecordArchive({Braced(kGuid)});
    const _CloudPatientFile file = DescribedCase(91);
    ASSERT_EQ(Handle().DownloadFile(&file), TransferResult::Started);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"download " + Braced(kGuid) + ".7z"});
    EXPECT_EQ(Rows(false), std::vector<std::string>{std::string(kGuid) + "|0|91"});

    Handle().OnDownLoadFileResult(91, 500);
    EXPECT_EQ(DownloadState(kGuid), 0);
    Handle().OnDownLoadFileResult(91);
    EXPECT_EQ(DownloadState(kGuid), 1);
    ASSERT_TRUE(PumpUntil([&] { return !m_notes.empty(); }));
    EXPECT_EQ(m_notes[0].message, QEL::Comm::WM_CLOUD_FILE_DECOMPRESS_DONE);
    EXPECT_EQ(m_notes[0].wParam, 0u);
    // A role-1 user's own study returns as uploaded, its row written bare too.
    EXPECT_EQ(Rows(false), std::vector<std::string>{std::string(kGuid) + "|2|91"});
    EXPECT_EQ(Rows(true), std::vector<std::string>{std::string(kGuid) + "|1|91"});
    EXPECT_FALSE(fs::exists(Archive(kGuid)));
    const fs::path record = m_folders.recordDataDir / Braced(kGuid);
    EXPECT_EQ(ReadFile(record / "PC_RawData" / "data.bin"), "night of " + Braced(kGuid));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folders.recordDataDir), fs::directory_iterator()), 1);

    CPatientDao system;
    ASSERT_TRUE(system.Open(m_folders.sysDBPath));
    std::vector<Patient> patients;
    ASSERT_TRUE(system.GetAllPatient(patients));
    ASSERT_EQ(patients.size(), 1u);
    EXPECT_EQ(patients[0].GUID, Braced(kGuid));
    EXPECT_EQ(patients[0].Name, "Ann Doe");
    EXPECT_EQ(patients[0].Age, -1);
    EXPECT_FLOAT_EQ(patients[0].BMI, -1.0f);
    EXPECT_EQ(patients[0].NHS, "NHS-9");
    EXPECT_EQ(patients[0].DataSource, 0x10002);
    EXPECT_EQ(patients[0].DeviceNumber, "J8-0042");
    EXPECT_EQ(fs::path(patients[0].FilePath), m_folders.recordDataDir);
    // A download is of a study not registered here yet: no warning that it is not.
    EXPECT_EQ(log.Count(log4cplus::WARN_LOG_LEVEL), 0) << log.Dump();

    // Already in the system database: nothing.
    m_client.calls.clear();
    CCloudPatientFileDao rows;
    rows.Open(m_folders.sysDBPath);
    rows.DeleteOneDownloadRecordByGuid(kGuid);
    EXPECT_EQ(Handle().DownloadFile(&file), TransferResult::Nothing);
    EXPECT_TRUE(m_client.calls.empty());
}

TEST_F(CloudTransferTest, ArchiveWithAWrongSha1IsRemovedAndRequestedAgain) {
    MakeRecordArchive({Braced(kGuid)});
    _CloudPatientFile file = DescribedCase(91);
    file.sha1[0] = file.sha1[0] == '0' ? '1' : '0';
    ASSERT_EQ(Handle().DownloadFile(&file), TransferResult::Started);
    Handle().OnDownLoadFileResult(91);
    EXPECT_EQ(DownloadState(kGuid), 0);
    EXPECT_FALSE(fs::exists(Archive(kGuid)));
    ASSERT_EQ(m_notes.size(), 1u);
    EXPECT_NE(m_notes[0].wParam, 0u);
    EXPECT_FALSE(IsRegistered(kGuid));
    EXPECT_FALSE(Handle().HasJob(kGuid));
}

// Relative path -> content of every file below a folder ("/" marks folders).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        tree[fs::relative(entry.path(), root).string()] = entry.is_directory() ? "/" : ReadFile(entry.path());
    return tree;
}

struct FailedDownloadCase {
    const char* name;
    std::vector<std::string> tops; // the archive's top folders
    bool withPatient = true;       // their personal databases hold their patient
    std::int64_t freeBytes = -1;   // the target disk's free bytes; -1 its own
    bool cut = false;              // the archive cut in half (as the case describes it)
    bool registeredHere = false;   // the study is registered in this data folder already
    bool linkInItsPlace = false;   // another user's link to a folder of root's stands where the study goes
};

class FailedDownload : public CloudTransferTest, public ::testing::WithParamInterface<FailedDownloadCase> {
protected:
    void TearDown() override {
        QEL::Util::CCompress::LimitFreeSpace(-1);
        CloudTransferTest::TearDown();
    }
};

// A download that fails at any step leaves the data and download folders as
// they were: no archive, no staging or record folder, no patient row; its row
// asks for it again, unless its study is registered here already: then its
// row is done, and a later start downloads nothing.
TEST_P(FailedDownload, LeavesNothingBehind) {
    const FailedDownloadCase& c = GetParam();
    const fs::path archive = MakeRecordArchive(c.tops, c.withPatient);
    if (c.cut)
        fs::resize_file(archive, fs::file_size(archive) / 2);
    if (c.registeredHere) {
        MakeLocalStudy(kGuid, {"Auto"}, m_folders.recordDataDir);
        AddDownloadRow(0);
    }
    const fs::path behind = m_folders.recordDataDir.parent_path() / "behind";
    if (c.linkInItsPlace) {
        fs::create_directories(behind / "kept");
        std::ofstream(behind / "Recording.lock") << "";
        std::ofstream(behind / "kept" / "notes.txt") << "root's own";
        fs::permissions(m_folders.recordDataDir, fs::perms::group_write, fs::perm_options::add);
        fs::create_directory_symlink(behind, m_folders.recordDataDir / Braced(kGuid));
    }
    const auto behindBefore = c.linkInItsPlace ? Snapshot(behind) : std::map<std::string, std::string>{};
    QEL::Util::CCompress::LimitFreeSpace(c.freeBytes);
    const auto records = Snapshot(m_folders.recordDataDir);
    const bool registeredBefore = IsRegistered(kGuid);

    const _CloudPatientFile file = DescribedCase(91);
    ASSERT_EQ(Handle().DownloadFile(&file), TransferResult::Started);
    Handle().OnDownLoadFileResult(91);
    ASSERT_TRUE(PumpUntil([&] { return !m_notes.empty(); }));
    EXPECT_EQ(m_notes[0].message, QEL::Comm::WM_CLOUD_FILE_DECOMPRESS_DONE);
    EXPECT_NE(m_notes[0].wParam, 0u);
    EXPECT_EQ(Snapshot(m_folders.recordDataDir), records);
    EXPECT_TRUE(fs::is_empty(m_folders.downloadDir));
    EXPECT_EQ(IsRegistered(kGuid), registeredBefore);
    CPatientDao system;
    ASSERT_TRUE(system.Open(m_folders.sysDBPath));
    std::vector<Patient> all;
    ASSERT_TRUE(system.GetAllPatient(all));
    EXPECT_EQ(all.size(), registeredBefore ? 1u : 0u) << "no patient row added";
    EXPECT_EQ(DownloadState(kGuid), c.registeredHere ? 2 : 0);
    EXPECT_FALSE(Handle().HasJob(kGuid));
    ASSERT_FALSE(Handle().GetProblems().empty());
    std::printf("%s\n", Handle().GetProblems().back().c_str());
    if (c.linkInItsPlace) {
        EXPECT_EQ(Snapshot(behind), behindBefore) << "nothing behind the link changed";
        EXPECT_TRUE(fs::is_symlink(m_folders.recordDataDir / Braced(kGuid)));
        EXPECT_NE(Handle().GetProblems().back().find(Braced(kGuid) + " is a symbolic link"),
                  std::string::npos);
    }
    if (c.registeredHere) {
        EXPECT_NE(Handle().GetProblems().back().find("is registered here already"), std::string::npos);
        m_client.calls.clear();
        EXPECT_EQ(Handle().DownloadFile(&file), TransferResult::Nothing);
        EXPECT_TRUE(m_client.calls.empty()) << "downloaded again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    CloudTransfer, FailedDownload,
    ::testing::Values(FailedDownloadCase{"TwoStudies", {Braced(kGuid), Braced(kOtherGuid)}},
                      FailedDownloadCase{"AnotherStudy", {Braced(kOtherGuid)}},
                      FailedDownloadCase{"NoPatientInItsPersonalDatabase", {Braced(kGuid)}, false},
                      FailedDownloadCase{"MoreThanTheDiskHolds", {Braced(kGuid)}, true, 1000},
                      FailedDownloadCase{"Cut", {Braced(kGuid)}, true, -1, true},
                      FailedDownloadCase{"RegisteredHereAlready", {Braced(kGuid)}, true, -1, false, true},
                      FailedDownloadCase{"ALinkInItsPlace", {Braced(kGuid)}, true, -1, false, false, true}),
    [](const ::testing::TestParamInfo<FailedDownloadCase>& info) { return std::string(info.param.name); });

// A report archive that cannot be unpacked leaves no folder and no archive in the
// download folder, and nothing is merged.
TEST_F(CloudTransferTest, AReportThatCannotBeUnpackedLeavesNothingBehind) {
    const fs::path local = MakeLocalStudy(kGuid, {"Auto"});
    const auto study = Snapshot(local);
    const _CloudPatientFile file = CaseOf(kGuid, 55);
    CCloudPatientFileDao rows;
    ASSERT_TRUE(rows.Open(m_folders.sysDBPath));
    _CloudUpAndDownRecord row;
    row.guid = kGuid;
    ASSERT_TRUE(rows.AddOneUploadRecord(row));
    ASSERT_TRUE(rows.UpdateUploadRecordCaseId(kGuid, 55));
    ASSERT_EQ(Handle().DownloadReport(&file), TransferResult::Started);
    WriteFile(Archive(kGuid), std::string(4096, 'x'));
    Handle().OnDownLoadReportResult(55);
    ASSERT_TRUE(PumpUntil([&] { return !m_notes.empty(); }));
    EXPECT_EQ(m_notes[0].message, QEL::Comm::WM_CLOUD_REPORT_DECOMPRESS_DONE);
    EXPECT_NE(m_notes[0].wParam, 0u);
    EXPECT_TRUE(fs::is_empty(m_folders.downloadDir));
    EXPECT_EQ(Snapshot(local), study);
    EXPECT_FALSE(Handle().HasJob(kGuid));
    ASSERT_FALSE(Handle().GetProblems().empty());
    EXPECT_NE(Handle().GetProblems().back().find("is not an archive of a kind the suite takes"),
              std::string::npos)
        << Handle().GetProblems().back();
}

TEST_F(CloudTransferTest, ReceivedArchiveWithMatchingSha1IsOnlyUnpacked) {
    MakeRecordArchive({Braced(kGuid)});
    const _CloudPatientFile file = DescribedCase(91);
    AddDownloadRow(1);
    ASSERT_EQ(Handle().DownloadFile(&file), TransferResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return !m_notes.empty(); }));
    EXPECT_TRUE(m_client.calls.empty());
    EXPECT_TRUE(IsRegistered(kGuid));
    EXPECT_EQ(DownloadState(kGuid), 2);
}

TEST_F(CloudTransferTest, ReportIsPackedAndADownloadedReportMerged) {
    const fs::path local = MakeLocalStudy(kGuid, {"Auto", "Manual"});
    const _CloudPatientFile file = CaseOf(kGuid, 55);
    CCloudPatientFileDao rows;
    ASSERT_TRUE(rows.Open(m_folders.sysDBPath));
    _CloudUpAndDownRecord downloaded;
    downloaded.guid = kGuid;
    downloaded.case_id = 55;
    ASSERT_TRUE(rows.AddOneDownloadRecord(downloaded));

    // Packing: the personal database and each analysis folder as top entries.
    ASSERT_EQ(Handle().UploadReport(&file), TransferResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return !m_client.calls.empty(); }));
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"upload-report 55 " + Braced(kGuid) + ".7z"});
    for (const char* top : {"PersonalDB", "Auto", "Manual"})
        EXPECT_EQ(Shell("7zz l -slt '" + Archive(kGuid).string() + "' | grep -qx 'Path = " + top + "'"), 0)
            << top;
    Handle().OnUploadReportResult(55);
    EXPECT_EQ(DownloadState(kGuid), 3);
    EXPECT_FALSE(fs::exists(Archive(kGuid)));
    EXPECT_FALSE(Handle().HasJob(kGuid));

    // The reading site's report: a cloud "Auto" and an analysis named "..".
    const fs::path report = m_root / "report";
    fs::create_directories(report);
    {
        CAnalysisDataDao ana;
        ASSERT_TRUE(ana.Open(report / "PersonalDB"));
        ASSERT_TRUE(ana.CreateTable());
        for (const char* name : {"Auto", ".."}) {
            AnalysisData a;
            a.DataSource = "65536";
            a.AnalysisName = name;
            ASSERT_TRUE(ana.AddAnaData(a));
        }
    }
    WriteFile(report / "Auto" / "SingleAnalysis", "cloud Auto");
    _CloudUpAndDownRecord row;
    row.guid = kGuid;
    ASSERT_TRUE(rows.AddOneUploadRecord(row));
    ASSERT_TRUE(rows.UpdateUploadRecordCaseId(kGuid, 55));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Shell("cd '" + report.string() + "' && 7zz a -t7z '" + Archive(kGuid).string() +
                        "' PersonalDB Auto"),
                  0);
        m_notes.clear();
        ASSERT_EQ(Handle().DownloadReport(&file), TransferResult::Started);
        Handle().OnDownLoadReportResult(55);
        ASSERT_TRUE(PumpUntil([&] { return !m_notes.empty(); }));
        EXPECT_EQ(m_notes[0].message, QEL::Comm::WM_CLOUD_REPORT_DECOMPRESS_DONE);
        EXPECT_EQ(m_notes[0].wParam, 0u);
        EXPECT_FALSE(fs::exists(Archive(kGuid)));
        EXPECT_EQ(ReadFile(local / "Auto-cloud" / "SingleAnalysis"), "cloud Auto");
        EXPECT_FALSE(fs::exists(local / "Auto-cloud" / "Auto"));
        EXPECT_EQ(ReadFile(local / "Auto" / "SingleAnalysis"), "local Auto");
        CAnalysisDataDao ana;
        ASSERT_TRUE(ana.Open(local / "PersonalDB"));
        std::vector<AnalysisData> all;
        ASSERT_TRUE(ana.GetAllAnaData(all));
        std::vector<std::string> names;
        for (const auto& a : all)
            names.push_back(a.AnalysisName);
        EXPECT_EQ(names, (std::vector<std::string>{"Auto", "Manual", "Auto-cloud"}));
        EXPECT_EQ(UploadState(kGuid), 2);
        WriteFile(report / "Auto" / "SingleAnalysis", "cloud Auto");
    }
    EXPECT_FALSE(Handle().GetProblems().empty()); // the ".." analysis was skipped
}

// Rows hold the GUID bare; an earlier version wrote them in braces, and
// another installation's system database holds them bare. Either way each
// step of a transfer finds the case's row, updates it (leaving it bare) or
// removes it, and never adds a second one.
struct RowFormCase {
    const char* name;
    bool braced; // the planted rows' GUIDs in braces
    friend void PrintTo(const RowFormCase& c, std::ostream* os) { *os << c.name; }
};

class RowForm : public CloudTransferTest, public ::testing::WithParamInterface<RowFormCase> {
protected:
    std::string Stored(const char* guid) const { return GetParam().braced ? Braced(guid) : guid; }
};

TEST_P(RowForm, IsTheCasesOwnAtEveryStep) {
    MakeLocalStudy(kGuid);
    // Packed before: the row at -1 and the archive; the upload goes on from there.
    PlantRow(true, Stored(kGuid), -1, 0);
    WriteFile(Archive(kGuid), "packed before");
    const _CloudPatientFile file = CaseOf(kGuid);
    ASSERT_EQ(Handle().UploadFile(&file), TransferResult::Started);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"upload " + Braced(kGuid) + ".7z"});
    EXPECT_FALSE(Handle().HasJob(kGuid)) << "packed again";
    Handle().OnGetCaseId(77, kGuid);
    Handle().OnUploadFileResult(77);
    EXPECT_EQ(Rows(true), std::vector<std::string>{std::string(kGuid) + "|1|77"});
    EXPECT_FALSE(fs::exists(Archive(kGuid)));
    m_client.calls.clear();
    EXPECT_EQ(Handle().UploadFile(&file), TransferResult::Nothing);
    // Cancelled, its row goes.
    PlantRow(true, Stored(kOtherGuid), -1, 0);
    const _CloudPatientFile other = CaseOf(kOtherGuid, 91);
    Handle().EndUploadFile(&other, 1);
    EXPECT_EQ(Rows(true), std::vector<std::string>{std::string(kGuid) + "|1|77"});

    // A download asked for before resumes on its row; cancelled, the row goes.
    PlantRow(false, Stored(kOtherGuid), 0, 91);
    ASSERT_EQ(Handle().DownloadFile(&other), TransferResult::Started);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"download " + Braced(kOtherGuid) + ".7z"});
    EXPECT_EQ(Rows(false), std::vector<std::string>{Stored(kOtherGuid) + "|0|91"});
    Handle().EndDownloadFile(&other, 1);
    EXPECT_TRUE(Rows(false).empty());

    // A download done whose study is here: nothing. One whose study was
    // deleted since, its row left behind: downloaded again on that row.
    PlantRow(false, Stored(kGuid), 2, 55);
    m_client.calls.clear();
    const _CloudPatientFile here = CaseOf(kGuid, 55);
    EXPECT_EQ(Handle().DownloadFile(&here), TransferResult::Nothing);
    PlantRow(false, Stored(kOtherGuid), 2, 91);
    EXPECT_TRUE(m_client.calls.empty());
    ASSERT_EQ(Handle().DownloadFile(&other), TransferResult::Started);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"download " + Braced(kOtherGuid) + ".7z"});
    std::vector<std::string> expected{Stored(kGuid) + "|2|55", std::string(kOtherGuid) + "|0|91"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Rows(false), expected);
    Handle().EndAllJobs();
}

INSTANTIATE_TEST_SUITE_P(CloudTransfer, RowForm,
                         ::testing::Values(RowFormCase{"Bare", false}, RowFormCase{"InBraces", true}),
                         [](const ::testing::TestParamInfo<RowFormCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

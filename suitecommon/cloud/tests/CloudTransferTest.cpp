/*
 * Gives each test a small world of its own under one temporary folder, where packing, hashing and
 * database rows are real and only the cloud client is a fake. SetUp makes the system database and
 * the main window, the Make and Add helpers put studies, rows and archives in place, and Handle
 * creates the transfer object at its first call. Results of a pack arrive through m_loop, so a
 * test has to pump it before it looks at them. The state helpers open the database anew at each
 * call and so report what is stored there.
 */
#include "suitecommon/cloud/tests/CloudTransferTest.h"

#include "foundation/uitoolkit/CSHA1.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CPatientDao.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace CloudTest {

using namespace std::chrono_literals;
using QEL::VY7::DAL::CAnalysisDataDao;
using QEL::VY7::DAL::CCloudPatientFileDao;
using QEL::VY7::DAL::CPatientDao;
using QEL::VY7::Entity::AnalysisData;
using QEL::VY7::Entity::Patient;
using namespace QEL::Win32;

// Record folders, archives and patient rows carry the GUID in braces, while transfer rows and
// client cases carry it bare.
std::string Braced(const std::string& guid) {
    return "{" + guid + "}";
}

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be packed or hashed at once.
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Shell(const std::string& command) {
    // The redirection is appended as text, so in a chain or pipe it applies to the last command
    // only. Callers compare the result with 0, which means success.
    return std::system((command + " >/dev/null 2>&1").c_str());
}

_CloudPatientFile CaseOf(const std::string& guid, std::uint64_t caseId) {
    // The braces zero the whole record; strncpy with one byte less than the field then leaves a
    // terminating zero even for an overlong GUID.
    _CloudPatientFile file{};
    std::strncpy(file.guid, guid.c_str(), sizeof file.guid - 1);
    file.caseId = caseId;
    std::wcscpy(file.patient.name, L"Ann Doe");
    file.patient.gender = 2;
    // These three values are what MakeCloudFileFromPatient is expected to give for a birth date
    // that does not exist.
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

void CloudTransferTest::SetUp() {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char pattern[] = "/tmp/cloud-transfer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    // Only named here, not created: tests check that a refused transfer does not bring this folder
    // into being.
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
        // The text behind the LPARAM is copied during the call, so a note stays valid whatever the
        // sender does with its buffer.
        if (message != WM_DESTROY)
            m_notes.push_back({message, w, l != 0 ? std::wstring(reinterpret_cast<const wchar_t*>(l)) : L""});
        return LRESULT{0};
    });
    m_user.doctorId = 7;
    m_user.type = 1;
}

void CloudTransferTest::TearDown() {
    // The transfer object goes first, since it was given the loop, the client and the window; the
    // window and the folder follow once nothing uses them.
    m_handle.reset();
    DestroyWindow(m_main);
    std::error_code error;
    fs::remove_all(m_root, error);
}

CQELFileHandle& CloudTransferTest::Handle() {
    // Created late so that a test can still change m_folders, for example the 7-Zip program,
    // before its first call of Handle.
    if (!m_handle)
        m_handle = std::make_unique<CQELFileHandle>(m_loop, &m_user, &m_client, m_folders, m_main);
    return *m_handle;
}

// The condition is tested before the clock, so one that already holds returns true without
// pumping. After 60 seconds the result is false, which the tests assert on.
bool CloudTransferTest::PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        m_loop.PumpFor(20ms);
    }
    return true;
}

fs::path CloudTransferTest::MakeLocalStudy(const std::string& guid, const std::vector<std::string>& analyses,
                                           fs::path root) {
    if (root.empty())
        root = m_root / "local";
    const fs::path folder = root / Braced(guid);
    WriteFile(folder / "PC_RawData" / "data.bin", std::string(4096, 'x') + guid);
    Patient p;
    p.Name = "Ann Doe";
    p.GUID = Braced(guid);
    // The path stored is the parent of the record folder; folder and path meet again through the
    // braced GUID.
    p.FilePath = root.string();
    p.DeviceModel = "J8 Pro";
    p.DataSource = 3;
    CPatientDao personal;
    // EXPECT and not ASSERT, because a fatal assertion can only return from a function without a
    // result.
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

// The value -100 stands for "no row" and lies outside the states the tests use, which run from -2
// to 1.
int CloudTransferTest::UploadState(const std::string& guid) {
    CCloudPatientFileDao rows;
    _CloudUpAndDownRecord row;
    rows.Open(m_folders.sysDBPath);
    return rows.GetOneUploadRecordByGuid(row, guid) ? row.state : -100;
}

int CloudTransferTest::DownloadState(const std::string& guid) {
    CCloudPatientFileDao rows;
    _CloudUpAndDownRecord row;
    rows.Open(m_folders.sysDBPath);
    return rows.GetOneDownloadRecordByGuid(row, guid) ? row.state : -100;
}

std::vector<std::string> CloudTransferTest::Rows(bool upload) {
    CCloudPatientFileDao rows;
    std::vector<_CloudUpAndDownRecord> all;
    EXPECT_TRUE(rows.Open(m_folders.sysDBPath));
    EXPECT_TRUE(upload ? rows.GetUploadRecords(all, -1) : rows.GetDownloadRecords(all, -1));
    std::vector<std::string> out;
    for (const auto& row : all)
        out.push_back(row.guid + "|" + std::to_string(row.state) + "|" + std::to_string(row.case_id));
    // Sorted so that a comparison does not depend on the order in which the database returns rows.
    std::sort(out.begin(), out.end());
    return out;
}

void CloudTransferTest::PlantRow(bool upload, const std::string& guid, int state, std::uint64_t caseId) {
    CCloudPatientFileDao rows;
    ASSERT_TRUE(rows.Open(m_folders.sysDBPath));
    _CloudUpAndDownRecord row;
    row.guid = guid;
    row.state = state;
    row.case_id = caseId;
    ASSERT_TRUE(upload ? rows.AddOneUploadRecord(row) : rows.AddOneDownloadRecord(row));
}

bool CloudTransferTest::IsRegistered(const std::string& guid) {
    CPatientDao patients;
    patients.Open(m_folders.sysDBPath);
    return patients.IsDataExistByGUID(Braced(guid)) != 0;
}

fs::path CloudTransferTest::MakeRecordArchive(const std::vector<std::string>& tops, bool withPatient) {
    const std::string guid = kGuid;
    const fs::path scratch = m_root / "scratch";
    // Changing into the scratch folder first makes the names in the archive relative, so each of
    // the tops becomes an entry at its root.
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
    // With the sources gone, a later check can find the night's data only if it came out of the
    // archive.
    fs::remove_all(scratch);
    return Archive(guid);
}

void CloudTransferTest::AddDownloadRow(int state) {
    CCloudPatientFileDao rows;
    ASSERT_TRUE(rows.Open(m_folders.sysDBPath));
    _CloudUpAndDownRecord row;
    row.guid = kGuid;
    row.case_id = 91;
    ASSERT_TRUE(rows.AddOneDownloadRecord(row));
    // The state is set by a second statement that finds the row by GUID and case id 91, unlike
    // PlantRow, which inserts it directly.
    ASSERT_TRUE(rows.UpdateDownloadRecordIntColumn("state", std::to_string(state), kGuid, 91));
}

// The archive must exist already, since its hash and size are read here; call MakeRecordArchive
// before it.
_CloudPatientFile CloudTransferTest::DescribedCase(std::uint64_t caseId) {
    const std::string guid = kGuid;
    _CloudPatientFile file = CaseOf(guid, caseId);
    const std::string sha1 = QEL::Util::CSHA1::GetFileSHA1String(Archive(guid));
    std::strncpy(file.sha1, sha1.c_str(), sizeof file.sha1 - 1);
    file.size = static_cast<std::uint32_t>(fs::file_size(Archive(guid)));
    return file;
}

fs::path CloudTransferTest::FakeSevenZip(const std::string& body) {
    const fs::path path = m_root / "fake7zz";
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    // Without the execute bit the script could not be started as a program.
    chmod(path.c_str(), 0755);
    return path;
}

} // namespace CloudTest

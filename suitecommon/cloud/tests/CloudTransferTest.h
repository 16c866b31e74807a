#pragma once
// The transfer orchestrator's test fixture: a fake cloud client that only
// records the requests, a scratch data folder with its system database, a
// main window that keeps what it is told, and makers of local studies,
// transfer rows and record archives (the real 7-Zip program).

#include "suitecommon/cloud/CQELFileHandle.h"

#include "platform/win32/CQueueMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/entity/Patient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CloudTest {

namespace fs = std::filesystem;
using QEL::Comm::CICloudTransferRequests;
using QEL::Comm::CloudFolders;
using QEL::Comm::CQELFileHandle;
using QEL::Comm::TransferResult;
using QEL::VY7::DAL::_CloudUpAndDownRecord;
using QEL::Win32::CQueueMessageLoop;
using QEL::Win32::HWND;
using QEL::Win32::UINT;
using QEL::Win32::WPARAM;

inline constexpr const char* kGuid = "0A1B2C3D-0000-4000-8000-000000000001";
inline constexpr const char* kOtherGuid = "0A1B2C3D-0000-4000-8000-000000000002";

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

std::string Braced(const std::string& guid);
void WriteFile(const fs::path& path, const std::string& text);
std::string ReadFile(const fs::path& path);
// Runs a shell command quietly; its exit status.
int Shell(const std::string& command);
// A case of the cloud with `guid`, as its list describes it.
_CloudPatientFile CaseOf(const std::string& guid, std::uint64_t caseId = 0);

class CloudTransferTest : public ::testing::Test {
protected:
    void SetUp() override;

    void TearDown() override;

    CQELFileHandle& Handle();

    // Pumps the loop until `done` holds (the 7-Zip runs take their time).
    bool PumpUntil(const std::function<bool()>& done);

    // A local study: its record folder below `root` (empty: `local`), the patient in both databases.
    fs::path MakeLocalStudy(const std::string& guid, const std::vector<std::string>& analyses = {},
                            fs::path root = fs::path());

    int UploadState(const std::string& guid);
    int DownloadState(const std::string& guid);
    // Every row of a transfer table as "guid|state|case id", sorted.
    std::vector<std::string> Rows(bool upload);
    // A row written as given (`guid` in the form an earlier version or another
    // installation wrote it) into a table that holds none of its case.
    void PlantRow(bool upload, const std::string& guid, int state, std::uint64_t caseId);
    bool IsRegistered(const std::string& guid);
    fs::path Archive(const std::string& guid) const { return m_folders.downloadDir / (Braced(guid) + ".7z"); }

    // The case's record archive as the recording site packs it: `tops` are folder names
    // below a scratch folder, each with a PersonalDB holding its patient (or none).
    fs::path MakeRecordArchive(const std::vector<std::string>& tops, bool withPatient);
    fs::path MakeRecordArchive(const std::vector<std::string>& tops) { return MakeRecordArchive(tops, true); }

    // The download row of the case (case id 91) at `state`, as an earlier start left it.
    void AddDownloadRow(int state);

    _CloudPatientFile DescribedCase(std::uint64_t caseId);

    // A script standing in for 7zz.
    fs::path FakeSevenZip(const std::string& body);

    fs::path m_root;
    CloudFolders m_folders;
    CQueueMessageLoop m_loop;
    HWND m_main = nullptr;
    std::vector<Note> m_notes;
    _CloudUser m_user{};
    FakeClient m_client;
    std::unique_ptr<CQELFileHandle> m_handle;
};

} // namespace CloudTest

// The transfer orchestrator sending a study: the case made from a patient,
// GUIDs and analysis names from outside checked, a night being recorded kept
// back, the upload row through its states, pause and cancel, a failed pack,
// one job per GUID.
#include "suitecommon/cloud/tests/CloudTransferTest.h"

#include "buffer/CRecordingLock.h"
#include "foundation/uitoolkit/CSHA1.h"
#include "studystore/CPatientDao.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace CloudTest;
using QEL::VY7::DAL::CCloudPatientFileDao;
using QEL::VY7::DAL::CPatientDao;
using QEL::VY7::Entity::Patient;
using namespace QEL::Win32;
using QEL::VY7::Entity::StudyDateTime;

namespace {

// Expects a new case to have status 101 and case id 0, with the GUID bare as it was given.
TEST_F(CloudTransferTest, MakeCloudFileFromPatientFillsANewCase) {
    Patient p;
    p.GUID = kGuid;
    p.Name = "Ann Doe";
    p.DeviceModel = "J8 Pro";
    p.Duration = 3600;
    // There is no 30 February, so the birth date must come out as the unset values 0xFFFF, 255 and
    // 255 and not be moved into March.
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

// Both kinds of text become parts of paths, so whatever could leave the folder must be turned
// down. A valid GUID in lower case is accepted and returned in upper case.
TEST_F(CloudTransferTest, GuidsAndAnalysisNamesFromOutsideAreChecked) {
    EXPECT_EQ(CQELFileHandle::CheckedGuid("0a1b2c3d-0000-4000-8000-00000000000f").value_or(""),
              "0A1B2C3D-0000-4000-8000-00000000000F");
    // In order: a path upwards, nothing, a braced GUID, one digit too few, and a slash where the
    // first hyphen belongs.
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
    // SetUp does not create this folder, so its absence shows that the refusal came before any
    // work on disk.
    EXPECT_FALSE(fs::exists(m_folders.downloadDir));
}

// The lock is held on the study's own folder, and all four kinds of transfer must answer
// BeingRecorded while it lasts, leaving neither a client request nor a job behind.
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
    // The upload just started is still packing; ending it here spares the test the wait for 7-Zip.
    Handle().EndAllJobs();
}

// Follows one row through its states: -2 while packing, -1 once the archive is with the client, 0
// when a case id is known, 1 when the upload has succeeded.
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
    // The pack runs beside the test and its end is handled in the message loop, so the client is
    // not called before the loop is pumped.
    ASSERT_TRUE(PumpUntil([&] { return !m_client.calls.empty(); }));

    EXPECT_EQ(m_client.calls, std::vector<std::string>{"upload " + Braced(kGuid) + ".7z"});
    EXPECT_EQ(UploadState(kGuid), -1);
    EXPECT_EQ(std::string(m_client.last.sha1), QEL::Util::CSHA1::GetFileSHA1String(Archive(kGuid)));
    EXPECT_EQ(m_client.last.size, fs::file_size(Archive(kGuid)));
    EXPECT_EQ(m_client.last.status, 0u);
    EXPECT_EQ(Shell("7zz t '" + Archive(kGuid).string() + "'"), 0);
    // The listing prints one "Path = " line per entry. Matching whole lines finds the braced
    // folder itself and not the archive's path or a file below the folder, which only contain the
    // same text.
    EXPECT_EQ(Shell("7zz l -slt '" + Archive(kGuid).string() + "' | grep -qx 'Path = " + Braced(kGuid) + "'"),
              0);
    ASSERT_EQ(m_notes.size(), 1u);
    EXPECT_EQ(m_notes[0].message, QEL::Comm::WM_CLOUD_COMPRESS_DONE);
    EXPECT_EQ(m_notes[0].wParam, 0u);
    EXPECT_EQ(m_notes[0].guid, L"0A1B2C3D-0000-4000-8000-000000000001");
    // On a file system that tells case apart, a lower-case name would be a second archive for the
    // same study.
    EXPECT_FALSE(fs::exists(m_folders.downloadDir / (Braced(lower) + ".7z")));
    // The caller's record is not written.
    EXPECT_EQ(file.sha1[0], '\0');

    Handle().OnGetCaseId(0, kGuid); // a refused registration
    EXPECT_EQ(UploadState(kGuid), -1);
    // A case id other than 0 is written to the row found by its GUID and moves it from -1 to 0.
    Handle().OnGetCaseId(77, kGuid);

    EXPECT_EQ(Rows(true), std::vector<std::string>{std::string(kGuid) + "|0|77"});

    // Started again with the archive present: straight to the client.
    m_client.calls.clear();
    // The case still carries id 0, yet the request goes out within this call, with no pumping and
    // no job, because nothing has to be packed.
    EXPECT_EQ(Handle().UploadFile(&file), TransferResult::Started);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"upload " + Braced(kGuid) + ".7z"});
    EXPECT_FALSE(Handle().HasJob(kGuid));

    // A result other than 0 is a failure: row and archive stay as they are, so the upload can be
    // tried again without a new pack.
    Handle().OnUploadFileResult(77, 500);
    EXPECT_EQ(UploadState(kGuid), 0);
    EXPECT_TRUE(fs::exists(Archive(kGuid)));
    // Without a second argument the result counts as success; the row goes to 1 and the archive,
    // no longer needed, is deleted.
    Handle().OnUploadFileResult(77);
    EXPECT_EQ(UploadState(kGuid), 1);
    EXPECT_FALSE(fs::exists(Archive(kGuid)));

    m_client.calls.clear();
    // A row at state 1 marks the study as sent, so a further start does nothing and makes no
    // request.
    EXPECT_EQ(Handle().UploadFile(&file), TransferResult::Nothing);
    EXPECT_TRUE(m_client.calls.empty());
}

// The second argument of EndUploadFile decides: 0 pauses and 1 cancels. The pause is also passed
// to the client, under the case id 77.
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
    // The value -100 means that the row is gone, not that it has some cancelled state.
    EXPECT_EQ(UploadState(kGuid), -100);
    EXPECT_FALSE(fs::exists(Archive(kGuid)));
}

// A start that finds an archive may send it without packing, so the partial file of a failed run
// must not stay. The row remains at -2, and the main window learns of the failure through a WPARAM
// other than 0.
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
    // The marker file is touched after the partial archive is written, so waiting for it
    // guarantees that both exist. With exec, sleep takes over the shell's process, and ending that
    // one process ends the whole run.
    m_folders.sevenZip =
        FakeSevenZip("for a; do case \"$a\" in *.7z) echo part > \"$a\";; esac; done\ntouch '" +
                     started.string() + "'\nexec sleep 30");
    const _CloudPatientFile file = CaseOf(kGuid);
    ASSERT_EQ(Handle().UploadFile(&file), TransferResult::Started);
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(started); }));
    EXPECT_EQ(Handle().UploadFile(&file), TransferResult::Refused);
    // The limit is one job per GUID whatever its kind: a running upload blocks a report download
    // too.
    EXPECT_EQ(Handle().DownloadReport(&file), TransferResult::Refused);
    EXPECT_FALSE(Handle().GetProblems().empty());

    Handle().EndAllJobs();
    EXPECT_FALSE(Handle().HasJob(kGuid));
    EXPECT_FALSE(fs::exists(Archive(kGuid)));
    EXPECT_EQ(UploadState(kGuid), -2);
    // Delivers whatever the ended job may still have queued; even then no upload may reach the
    // client.
    m_loop.PumpAll();
    EXPECT_TRUE(m_client.calls.empty());
}

} // namespace

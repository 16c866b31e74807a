// The transfer orchestrator receiving: a downloaded study checked, unpacked
// and registered, a wrong or failed download leaving nothing behind, reports
// packed and merged.
#include "suitecommon/cloud/tests/CloudTransferTest.h"

#include "foundation/utility/CCompress.h"
#include "platform/log/testing/LogCapture.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CPatientDao.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <unistd.h>

using namespace CloudTest;
using QEL::VY7::DAL::CCloudPatientFileDao;
using QEL::VY7::DAL::CPatientDao;
using QEL::VY7::Entity::Patient;
using namespace QEL::Win32;
using QEL::VY7::DAL::CAnalysisDataDao;
using QEL::VY7::Entity::AnalysisData;

namespace {

// Follows a download through all its steps: the start writes a row in state 0 and asks the client,
// the client's result moves it to state 1, and unpacking and registering finish while messages are
// pumped, ending in state 2 and one note to the window.
TEST_F(CloudTransferTest, DownloadedRecordIsCheckedUnpackedAndRegistered) {
    LogCapture log;
    m_user.type = 1;
    MakeRecordArchive({Braced(kGuid)});
    const _CloudPatientFile file = DescribedCase(91);
    ASSERT_EQ(Handle().DownloadFile(&file), TransferResult::Started);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"download " + Braced(kGuid) + ".7z"});
    // The texts read GUID, state, case id. The transfer row keeps the GUID without braces,
    // although the archive and the record folder are named with them.
    EXPECT_EQ(Rows(false), std::vector<std::string>{std::string(kGuid) + "|0|91"});

    // A result of 500 is a failed transfer and leaves the row in state 0, so the study can still
    // be asked for. The call after it leaves the result at its default, which stands for success.
    Handle().OnDownLoadFileResult(91, 500);
    EXPECT_EQ(DownloadState(kGuid), 0);
    Handle().OnDownLoadFileResult(91);
    // Read before any message is pumped: the archive has been received and checked, but its study
    // is not registered yet.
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
    // Exactly one entry in the data folder means that no staging folder was left beside the
    // record.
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
    // The patient row holds the data folder that contains the record folder, not the record folder
    // itself.
    EXPECT_EQ(fs::path(patients[0].FilePath), m_folders.recordDataDir);
    // A download is of a study not registered here yet: no warning that it is not.
    EXPECT_EQ(log.Count(log4cplus::WARN_LOG_LEVEL), 0) << log.Dump();

    // Already in the system database: nothing.
    m_client.calls.clear();
    CCloudPatientFileDao rows;
    rows.Open(m_folders.sysDBPath);
    // The download row is removed so that only the patient in the system database can stop the
    // second start. With the row still there, the test could not tell which of the two did.
    rows.DeleteOneDownloadRecordByGuid(kGuid);
    EXPECT_EQ(Handle().DownloadFile(&file), TransferResult::Nothing);
    EXPECT_TRUE(m_client.calls.empty());
}

TEST_F(CloudTransferTest, ArchiveWithAWrongSha1IsRemovedAndRequestedAgain) {
    MakeRecordArchive({Braced(kGuid)});
    _CloudPatientFile file = DescribedCase(91);
    // Swaps the first digit between 0 and 1, which yields a digest that is well formed but certain
    // to differ.
    file.sha1[0] = file.sha1[0] == '0' ? '1' : '0';
    ASSERT_EQ(Handle().DownloadFile(&file), TransferResult::Started);
    Handle().OnDownLoadFileResult(91);
    EXPECT_EQ(DownloadState(kGuid), 0);
    EXPECT_FALSE(fs::exists(Archive(kGuid)));
    // The note is there without pumping: a wrong digest is reported within the result call, before
    // any unpacking starts. The archive is gone and the row is back in state 0, so a later start
    // requests the file anew.
    ASSERT_EQ(m_notes.size(), 1u);
    EXPECT_NE(m_notes[0].wParam, 0u);
    EXPECT_FALSE(IsRegistered(kGuid));
    EXPECT_FALSE(Handle().HasJob(kGuid));
}

// Relative path -> content of every file below a folder ("/" marks folders).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> tree;
    // Folders get an entry of their own, so an empty one left behind shows up too. The iterator
    // does not enter linked folders: a link to a folder appears as "/" and what lies behind it
    // needs its own snapshot.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        tree[fs::relative(entry.path(), root).string()] = entry.is_directory() ? "/" : ReadFile(entry.path());
    return tree;
}

// The defaults describe a download that would succeed, so each case sets only the fault it is
// about.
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
    // The free space limit is static and would outlast the test, making later unpacking in the
    // same process fail; -1 lifts it again.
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
    // The row in state 0 is what lets the download start although the study is here. The study
    // lies in the data folder itself, just where the download would put its own.
    if (c.registeredHere) {
        MakeLocalStudy(kGuid, {"Auto"}, m_folders.recordDataDir);
        AddDownloadRow(0);
    }
    // The link's target lies beside the data folder, outside the tree that the snapshot of the
    // records covers.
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
    // Taken after the local study or the link was put in place, so these belong to the state that
    // must be found unchanged afterwards.
    const auto records = Snapshot(m_folders.recordDataDir);
    const bool registeredBefore = IsRegistered(kGuid);

    // The case is described only now, after the archive may have been cut. A digest of the cut
    // file then matches, and the failure has to come from unpacking instead of the SHA-1 check.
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
    // State 0 keeps the study open for another download, while state 2 closes the row of a study
    // that is registered here already.
    EXPECT_EQ(DownloadState(kGuid), c.registeredHere ? 2 : 0);
    EXPECT_FALSE(Handle().HasJob(kGuid));
    ASSERT_FALSE(Handle().GetProblems().empty());
    // Prints the last problem for each case, since the wording is checked for only two of them.
    std::printf("%s\n", Handle().GetProblems().back().c_str());
    if (c.linkInItsPlace) {
        // Both ends are checked: the folder behind the link keeps its content, and the link itself
        // is neither replaced nor removed.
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

// The values are given by position, so true, -1 and false fill the places before the field that a
// case is about. The name becomes part of the test's name, where GoogleTest takes only letters,
// digits and underscores.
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
    // Taken before the report arrives, so that a half-done merge into the study would show as a
    // difference.
    const auto study = Snapshot(local);
    const _CloudPatientFile file = CaseOf(kGuid, 55);
    CCloudPatientFileDao rows;
    ASSERT_TRUE(rows.Open(m_folders.sysDBPath));
    _CloudUpAndDownRecord row;
    row.guid = kGuid;
    ASSERT_TRUE(rows.AddOneUploadRecord(row));
    // The result call below passes only the case id, so the upload row has to tie 55 to this GUID
    // first.
    ASSERT_TRUE(rows.UpdateUploadRecordCaseId(kGuid, 55));
    ASSERT_EQ(Handle().DownloadReport(&file), TransferResult::Started);
    // The test writes the file itself in place of the client's transfer. 4096 times "x" carries no
    // archive signature, so the file is turned down before anything is unpacked.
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

// State 1 with a matching archive in the download folder means that the transfer was done but not
// the unpacking. The start must then skip the client and go straight on to state 2, so the file is
// not fetched twice.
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

// Runs both directions on one study: its own report is packed and sent, then a report from the
// cloud is merged into it twice.
TEST_F(CloudTransferTest, ReportIsPackedAndADownloadedReportMerged) {
    const fs::path local = MakeLocalStudy(kGuid, {"Auto", "Manual"});
    const _CloudPatientFile file = CaseOf(kGuid, 55);
    CCloudPatientFileDao rows;
    ASSERT_TRUE(rows.Open(m_folders.sysDBPath));
    _CloudUpAndDownRecord downloaded;
    downloaded.guid = kGuid;
    downloaded.case_id = 55;
    // The upload of a report is booked in the download row, since a reading site got the study by
    // a download. Without this row there would be no state to set to 3 below.
    ASSERT_TRUE(rows.AddOneDownloadRecord(downloaded));

    // Packing: the personal database and each analysis folder as top entries.
    ASSERT_EQ(Handle().UploadReport(&file), TransferResult::Started);
    // The client is called only when the packing has finished, so messages must be pumped before
    // the call can be seen.
    ASSERT_TRUE(PumpUntil([&] { return !m_client.calls.empty(); }));
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"upload-report 55 " + Braced(kGuid) + ".7z"});
    // grep -x compares the whole line, so an entry such as "PersonalDB/Auto" would not pass for a
    // top folder "Auto".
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
        // The inner block ends the life of this object before 7zz packs the database file.
        CAnalysisDataDao ana;
        ASSERT_TRUE(ana.Open(report / "PersonalDB"));
        ASSERT_TRUE(ana.CreateTable());
        // Joined to the study folder, ".." would lead to its parent, so the merge must leave this
        // analysis out and note a problem.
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

    // The second round shows that merging the same report again replaces "Auto-cloud" and adds
    // neither a second row nor a nested folder.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The archive is packed anew each time, because a finished merge removes it from the
        // download folder.
        ASSERT_EQ(Shell("cd '" + report.string() + "' && 7zz a -t7z '" + Archive(kGuid).string() +
                        "' PersonalDB Auto"),
                  0);
        // Without this the note of the first round would end the second wait at once, and the
        // checks would run before the merge.
        m_notes.clear();
        ASSERT_EQ(Handle().DownloadReport(&file), TransferResult::Started);
        Handle().OnDownLoadReportResult(55);
        ASSERT_TRUE(PumpUntil([&] { return !m_notes.empty(); }));
        EXPECT_EQ(m_notes[0].message, QEL::Comm::WM_CLOUD_REPORT_DECOMPRESS_DONE);
        EXPECT_EQ(m_notes[0].wParam, 0u);
        EXPECT_FALSE(fs::exists(Archive(kGuid)));
        EXPECT_EQ(ReadFile(local / "Auto-cloud" / "SingleAnalysis"), "cloud Auto");
        EXPECT_FALSE(fs::exists(local / "Auto-cloud" / "Auto"));
        // The cloud analysis has the same name as a local one, so it is stored under "Auto-cloud"
        // and the local files stay as they were.
        EXPECT_EQ(ReadFile(local / "Auto" / "SingleAnalysis"), "local Auto");
        CAnalysisDataDao ana;
        ASSERT_TRUE(ana.Open(local / "PersonalDB"));
        std::vector<AnalysisData> all;
        ASSERT_TRUE(ana.GetAllAnaData(all));
        std::vector<std::string> names;
        for (const auto& a : all)
            names.push_back(a.AnalysisName);
        // After both rounds there are the two local analyses and one merged one, with no row for
        // "..".
        EXPECT_EQ(names, (std::vector<std::string>{"Auto", "Manual", "Auto-cloud"}));
        EXPECT_EQ(UploadState(kGuid), 2);
        WriteFile(report / "Auto" / "SingleAnalysis", "cloud Auto");
    }
    EXPECT_FALSE(Handle().GetProblems().empty()); // the ".." analysis was skipped
}

} // namespace

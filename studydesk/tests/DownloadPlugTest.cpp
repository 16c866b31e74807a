// What the frame plugs in: the card download's record host on the real card
// readers, and SuiteCommon's transfer dialog and data list behind the cloud
// side's interfaces.

#include "platform/download/CPluginJob.h"
#include "studydesk/CCardRecordHost.h"
#include "studydesk/CloudDialogAdapters.h"
#include "studydesk/tests/DeskFixture.h"
#include "suitecommon/CInitDatabase.h"
#include "platform/langpack/CQelLangPack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;
using namespace QEL::VY7::StudyDesk;
using namespace QEL::VY7::StudyDesk::DeskTest;
using QEL::Download::CardListing;
using QEL::Download::CCardDownloadJob;

namespace {

#ifdef MKCARD_TOOL
// Each test gets an empty system database and a freshly written card holding two 60-second
// records. The tests download the first of them through a CCardDownloadJob, with CCardRecordHost
// deciding where the record goes and registering it.
class CardRecordHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_records = m_scratch.Root() / "Record";
        m_sysDB = m_scratch.Root() / "SysDB";
        ASSERT_EQ(QEL::VY7::Common::CInitDatabase::InitSysDB(m_sysDB), 1);
        ASSERT_EQ(RunCommand({MKCARD_TOOL, "sd", "--model", "J8Pro", "--records", "2", "--seconds", "60",
                              "--out", (m_scratch.Root() / "card").string()}),
                  0);
        m_listing = QEL::Download::ReadCardFolder(m_scratch.Root() / "card");
        // The tests take records.front(), so an unreadable card has to end the test here; the
        // listing's error key then says why.
        ASSERT_EQ(m_listing.records.size(), 2u) << m_listing.errorKey;
    }
    // The error code turns a missing record-data folder into an empty list. Tests can therefore
    // ask for the records whether or not a download ever created m_records.
    std::vector<fs::path> Records() const {
        std::vector<fs::path> out;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_records, error)) {
            out.push_back(entry.path());
        }
        return out;
    }

    CScratch m_scratch{"card-host"};
    fs::path m_records;
    fs::path m_sysDB;
    CardListing m_listing;
};

// Follows one complete download from the card to disk and database. The folder name found on disk
// is the key for the database queries, so a row registered under another GUID makes them return an
// empty string and fail.
TEST_F(CardRecordHostTest, ADownloadedRecordIsARegisteredRecordFolder) {
    auto host = std::make_shared<CCardRecordHost>(m_records, m_sysDB);
    CCardDownloadJob job(m_listing, m_listing.records.front(), host);
    const auto outcome = job.Run();
    ASSERT_TRUE(outcome.complete) << outcome.messageKey << " " << outcome.detail;
    const auto made = Records();
    ASSERT_EQ(made.size(), 1u);
    const std::string guid = made.front().filename().string();
    EXPECT_EQ(guid.front(), '{');
    // On success the outcome's detail is the raw-data folder, one level below the record folder:
    // for a record {GUID} it is Record/{GUID}/SD_RawData.
    EXPECT_EQ(fs::path(outcome.detail), made.front() / "SD_RawData");
    EXPECT_TRUE(fs::exists(made.front() / "PersonalDB"));
    EXPECT_TRUE(fs::exists(made.front() / "SD_RawData" / "Signal.time"));
    // Registered in the system database as a card download of this model and length.
    EXPECT_EQ(QueryText(m_sysDB, "select DataSource from PatientBasicInfo where GUID='" + guid + "'"), "2");
    // The card was written with 60 seconds per record, which the database holds as hours, minutes
    // and seconds: 00:01:00.
    EXPECT_EQ(QueryText(m_sysDB, "select Duration from PatientBasicInfo where GUID='" + guid + "'"),
              "00:01:00");
    // The tool was given the model as J8Pro, while the row holds the spelling with a space.
    EXPECT_EQ(QueryText(m_sysDB, "select DeviceModel from PatientBasicInfo where GUID='" + guid + "'"),
              "J8 Pro");
}

// Stops a download midway and checks that folder and row are both gone, then checks the limit of
// that cleanup on a folder made by the test itself.
TEST_F(CardRecordHostTest, AStoppedDownloadLeavesNoFolderAndNoRow) {
    auto host = std::make_shared<CCardRecordHost>(m_records, m_sysDB);
    CCardDownloadJob job(m_listing, m_listing.records.front(), host);
    // The stop is set before Run because Run does the whole job in this call. Stopping at the
    // second report lets the job get under way first, so there may be something to take back.
    job.Progress().StopAtReport(2);
    EXPECT_TRUE(job.Run().stopped);
    EXPECT_TRUE(Records().empty());
    // Comparing with "0" also proves that the query ran, since QueryText gives an empty string on
    // failure.
    EXPECT_EQ(QueryText(m_sysDB, "select count(*) from PatientBasicInfo"), "0");
    // A folder the host did not make is never removed.
    fs::create_directories(m_records / "{00000000-0000-4000-8000-000000000000}" / "SD_RawData");
    // The path has the same shape as one the host would make, a braced GUID with SD_RawData below
    // it, so the shape alone must not be enough for removal. The records folder was empty just
    // before, hence exactly one entry is expected afterwards.
    host->DiscardRecord(m_records / "{00000000-0000-4000-8000-000000000000}" / "SD_RawData");
    EXPECT_EQ(Records().size(), 1u);
}

// A record-data folder another user of a shared data root replaced by a link
// is not followed: the download is refused naming the link, and nothing is
// made behind it.
TEST_F(CardRecordHostTest, ARecordDataFolderLinkedByAnotherUserIsNotFollowed) {
    const fs::path shared = m_scratch.Root() / "shared";
    const fs::path behind = m_scratch.Root() / "behind";
    fs::create_directories(shared);
    fs::create_directories(behind);
    // Group write permission on the parent is what makes this a shared root, where another user
    // could put a link in place of the Record folder.
    fs::permissions(shared, fs::perms::group_write, fs::perm_options::add);
    // The link leads to an existing, writable folder, so following it would succeed and leave
    // files in `behind`; the download cannot fail merely because the target is missing.
    fs::create_directory_symlink(behind, shared / "Record");
    auto host = std::make_shared<CCardRecordHost>(shared / "Record", m_sysDB);
    CCardDownloadJob job(m_listing, m_listing.records.front(), host);
    const auto outcome = job.Run();
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(outcome.messageKey, "download_card_register_failed");
    // On this failure the detail holds a message instead of a path. Only the part naming the link
    // is compared, so the text around it may change.
    EXPECT_NE(outcome.detail.find((shared / "Record").string() + " is a symbolic link"), std::string::npos)
        << outcome.detail;
    EXPECT_TRUE(fs::is_empty(behind));
    // is_symlink looks at the link itself, so this shows that the host neither removed it nor
    // replaced it with a real folder.
    EXPECT_TRUE(fs::is_symlink(shared / "Record"));
    EXPECT_EQ(QueryText(m_sysDB, "select count(*) from PatientBasicInfo"), "0");
}
#endif

std::string Id(std::uint64_t caseId) {
    return std::to_string(caseId);
}

// Stands in for the cloud side and keeps one line per request, such as "upload 77", in call order.
// Result callbacks do nothing and no transfer is started, so a row changes state only through the
// adapter calls a test makes.
class LoggingOrchestrator : public CICloudOrchestrator {
public:
    void OnGetCaseId(std::uint64_t, const std::string&) override {}
    void OnUploadFileResult(std::uint64_t, int) override {}
    void OnDownLoadFileResult(std::uint64_t, int) override {}
    void OnUploadReportResult(std::uint64_t) override {}
    void OnDownLoadReportResult(std::uint64_t) override {}
    void OnTransferError(std::uint64_t, const std::string&) override {}
    void SetFilesVector(const _CloudPatientFile*, int) override {}
    std::vector<_CloudPatientFile> GetFilesVector() const override { return {}; }
    void EndAllJobs() override {}
    void UploadFile(const _CloudPatientFile& f) override { log.push_back("upload " + Id(f.caseId)); }
    void EndUploadFile(const _CloudPatientFile& f, int c) override {
        log.push_back("endup " + Id(f.caseId) + " " + std::to_string(c));
    }
    void DownloadFile(const _CloudPatientFile& f) override { log.push_back("download " + Id(f.caseId)); }
    void EndDownloadFile(const _CloudPatientFile& f, int) override {
        log.push_back("enddown " + Id(f.caseId));
    }
    void UploadReport(const _CloudPatientFile& f) override { log.push_back("report-up " + Id(f.caseId)); }
    void DownloadReport(const _CloudPatientFile& f) override { log.push_back("report-down " + Id(f.caseId)); }
    void AddFile(const _CloudPatientFile& f) override { log.push_back("add " + Id(f.caseId)); }

    std::vector<std::string> log;
};

// The empty braces zero every field that is not set here. snprintf cuts a GUID too long for the
// array and still ends it with a null character.
_CloudPatientFile Case(std::uint64_t caseId, const char* guid) {
    _CloudPatientFile file{};
    file.caseId = caseId;
    std::snprintf(file.guid, sizeof file.guid, "%s", guid);
    return file;
}

// English is made current before a test builds its adapter, because the row texts are compared
// with Tr results. The orchestrator belongs to the fixture and so outlives the adapter that each
// test creates on its stack with a pointer to it.
class CloudAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseEnglish();
        m_sysDB = m_scratch.Root() / "SysDB";
        ASSERT_EQ(QEL::VY7::Common::CInitDatabase::InitSysDB(m_sysDB), 1);
        m_user.type = 1;
    }
    CScratch m_scratch{"cloud-adapters"};
    fs::path m_sysDB;
    _CloudUser m_user{};
    LoggingOrchestrator m_orchestrator;
};

// Takes one upload row through four failures and restarts, then a refused registration. The error
// texts are plain strings, and each must come out as its own failure kind on the row.
TEST_F(CloudAdapterTest, TransferErrorsShowTheirCauseAndTheRowStartsAgainThroughTheOrchestrator) {
    CTransferDialogAdapter adapter(&m_user, &m_orchestrator, m_sysDB, nullptr);
    QEL::Cloud::CDownloadFilesDlg* dialog = adapter.Dialog();
    ASSERT_NE(dialog, nullptr);
    const char* guid = "0B7C6E2A-1111-4222-8333-444455556666";
    adapter.AddOneUploadItem(Case(0, guid), 1);
    ASSERT_EQ(dialog->RowCount(), 1);
    // Adding the item already asks for the upload, with case id 0 because the case has not been
    // registered yet.
    EXPECT_EQ(m_orchestrator.log, std::vector<std::string>{"upload 0"});
    // The GUID finds the row and gives it case id 77. From here on errors are reported by that id,
    // and a restart must ask for 77 and no longer for 0.
    adapter.SetCaseId(77, guid);
    struct Cause {
        const char* text;
        QEL::Cloud::TransferFailure failure;
    } causes[] = {
        {"connection timed out", QEL::Cloud::TransferFailure::TimedOut},
        {"server failure 500", QEL::Cloud::TransferFailure::ServerRefused},
        {"file error", QEL::Cloud::TransferFailure::FileError},
        {"something else", QEL::Cloud::TransferFailure::Failed},
    };
    for (const Cause& c : causes) {
        // Each round begins with a running row and ends with one: the error stops it, the button
        // starts it again. Without the restart the next round's check for a stopped row would
        // prove nothing.
        adapter.OnTransferError(77, c.text);
        EXPECT_FALSE(dialog->Row(0)->IsRunning()) << c.text;
        EXPECT_EQ(dialog->Row(0)->GetProgressInfo().toStdString(),
                  QEL::LANGPACK::Tr(QEL::Cloud::FailureKey(c.failure)))
            << c.text;
        dialog->Row(0)->OnButton(); // started again
        EXPECT_TRUE(dialog->Row(0)->IsRunning()) << c.text;
    }
    // A refused registration is a server failure on the row.
    adapter.OnCaseRefused(guid, 403);
    EXPECT_EQ(dialog->Row(0)->GetProgressInfo().toStdString(),
              QEL::LANGPACK::Tr(QEL::Cloud::FailureKey(QEL::Cloud::TransferFailure::ServerRefused)));
    EXPECT_EQ(m_orchestrator.log.front(), "upload 0");
    // One "upload 77" for each of the four restarts. The first request went out as "upload 0" and
    // is not counted here.
    EXPECT_EQ(std::count(m_orchestrator.log.begin(), m_orchestrator.log.end(), "upload 77"), 4);
}

// With a null orchestrator, adding an item must still create a row, and an error must still leave
// it stopped, without a call through the null pointer.
TEST_F(CloudAdapterTest, TheTransferDialogWithoutAnOrchestratorAsksNothing) {
    CTransferDialogAdapter adapter(&m_user, nullptr, m_sysDB, nullptr);
    adapter.AddOneUploadItem(Case(5, "0B7C6E2A-1111-4222-8333-444455556666"), 1);
    adapter.OnTransferError(5, "connection refused");
    EXPECT_FALSE(adapter.Dialog()->Row(0)->IsRunning());
}

} // namespace

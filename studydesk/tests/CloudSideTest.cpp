// The cloud side with fakes: every listener slot forwards to the right
// objects in order, the login, case-list and logout steps, and the badge.

#include "studydesk/CCloudLinkListener.h"
#include "studydesk/CCloudSide.h"
#include "studydesk/tests/DeskFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace QEL::VY7::StudyDesk;

namespace {

using Log = std::vector<std::string>;

std::string Id(std::uint64_t caseId) {
    return std::to_string(caseId);
}

// Writes one line for each call into a log that it shares with the other fakes, so a test can
// compare the order of calls across objects and not just within one. The "orch." prefix names the
// receiver.
class FakeOrchestrator : public CICloudOrchestrator {
public:
    explicit FakeOrchestrator(Log& log) : m_log(log) {}
    void OnGetCaseId(std::uint64_t id, const std::string& guid) override {
        m_log.push_back("orch.case " + Id(id) + " " + guid);
    }
    void OnUploadFileResult(std::uint64_t id, int r) override {
        m_log.push_back("orch.up " + Id(id) + " " + std::to_string(r));
    }
    void OnDownLoadFileResult(std::uint64_t id, int r) override {
        m_log.push_back("orch.down " + Id(id) + " " + std::to_string(r));
    }
    void OnUploadReportResult(std::uint64_t id) override { m_log.push_back("orch.upreport " + Id(id)); }
    void OnDownLoadReportResult(std::uint64_t id) override { m_log.push_back("orch.downreport " + Id(id)); }
    // The cause is left out of this line; the transfer fake logs it, and one check of the text is
    // enough.
    void OnTransferError(std::uint64_t id, const std::string&) override {
        m_log.push_back("orch.error " + Id(id));
    }
    void UploadFile(const _CloudPatientFile& f) override { m_log.push_back("orch.upload " + Id(f.caseId)); }
    void EndUploadFile(const _CloudPatientFile& f, int) override {
        m_log.push_back("orch.endup " + Id(f.caseId));
    }
    void DownloadFile(const _CloudPatientFile& f) override {
        m_log.push_back("orch.download " + Id(f.caseId));
    }
    void EndDownloadFile(const _CloudPatientFile& f, int) override {
        m_log.push_back("orch.enddown " + Id(f.caseId));
    }
    void UploadReport(const _CloudPatientFile& f) override {
        m_log.push_back("orch.report-up " + Id(f.caseId));
    }
    void DownloadReport(const _CloudPatientFile& f) override {
        m_log.push_back("orch.report-down " + Id(f.caseId));
    }
    void AddFile(const _CloudPatientFile& f) override { m_log.push_back("orch.add " + Id(f.caseId)); }
    void SetFilesVector(const _CloudPatientFile* files, int count) override {
        // Copies the rows, because the caller's array may be gone after the call. A null pointer
        // with a count of 0 gives an empty vector.
        m_files.assign(files, files + count);
        m_log.push_back("orch.files " + std::to_string(count));
    }
    // Leaves no line in the log, so a read of the rows cannot disturb an expected sequence.
    std::vector<_CloudPatientFile> GetFilesVector() const override { return m_files; }
    void EndAllJobs() override { m_log.push_back("orch.end"); }

private:
    // Refers to the log inside FakeHost, so the host has to outlive the fake.
    Log& m_log;
    std::vector<_CloudPatientFile> m_files;
};

// Stands for the transfer dialog with the prefix "xfer.". It also logs its own end, which shows
// when the cloud side lets go of it.
class FakeTransfer : public CITransferDialog {
public:
    explicit FakeTransfer(Log& log) : m_log(log) {}
    void SetCaseId(std::uint64_t id, const std::string& guid) override {
        m_log.push_back("xfer.case " + Id(id) + " " + guid);
    }
    void OnCaseRefused(const std::string& guid, int code) override {
        m_log.push_back("xfer.refused " + guid + " " + std::to_string(code));
    }
    void SetUploadFileProgress(std::uint64_t id, int total, int done) override {
        // The total comes before the part done: "xfer.progress 42 100 10" means 10 of 100 for case
        // 42.
        m_log.push_back("xfer.progress " + Id(id) + " " + std::to_string(total) + " " + std::to_string(done));
    }
    void OnUploadFileResult(std::uint64_t id, int r) override {
        m_log.push_back("xfer.up " + Id(id) + " " + std::to_string(r));
    }
    void OnDownLoadFileResult(std::uint64_t id, int r) override {
        m_log.push_back("xfer.down " + Id(id) + " " + std::to_string(r));
    }
    void OnTransferError(std::uint64_t id, const std::string& cause) override {
        m_log.push_back("xfer.error " + Id(id) + " " + cause);
    }
    void AddOneUploadItem(const _CloudPatientFile& f, int start) override {
        // The start flag is part of the line, so a test sees whether a row was asked to begin at
        // once.
        m_log.push_back("xfer.addup " + Id(f.caseId) + " " + std::to_string(start));
    }
    void AddOneDownloadItem(const _CloudPatientFile& f, int start) override {
        m_log.push_back("xfer.adddown " + Id(f.caseId) + " " + std::to_string(start));
    }
    void OnDownloadFileDecompressDone(const std::string& guid) override {
        m_log.push_back("xfer.unpacked " + guid);
    }
    void OnDecompressDone() override { m_log.push_back("xfer.itemdone"); }
    void Show() override { m_log.push_back("xfer.show"); }
    // Writes to the log while being destroyed, so the log must still exist then; the fixture's
    // member order sees to that.
    ~FakeTransfer() override { m_log.push_back("xfer.destroyed"); }

private:
    Log& m_log;
};

// Stands for the data list with the prefix "list.", and logs its destruction like the transfer
// fake.
class FakeList : public CIDataListDialog {
public:
    explicit FakeList(Log& log) : m_log(log) {}
    void OnGetCaseId(std::uint64_t id, const std::string& guid) override {
        m_log.push_back("list.case " + Id(id) + " " + guid);
    }
    void OnUploadFileResult(std::uint64_t id) override { m_log.push_back("list.up " + Id(id)); }
    void OnUploadReportResult(std::uint64_t id) override { m_log.push_back("list.upreport " + Id(id)); }
    void OnGetCaseRefused(const std::string& guid) override { m_log.push_back("list.refused " + guid); }
    void ReBuildList(const std::vector<_CloudPatientFile>& files) override {
        // Only the number of rows is logged, so tests tell lists apart by their size.
        m_log.push_back("list.rebuild " + std::to_string(files.size()));
    }
    void OnDownloadFileDecompressDone(const std::string& guid) override {
        m_log.push_back("list.unpacked " + guid);
    }
    void OnDecompressReportDone(const std::string& record) override {
        m_log.push_back("list.report " + record);
    }
    void Show() override { m_log.push_back("list.show"); }
    ~FakeList() override { m_log.push_back("list.destroyed"); }

private:
    Log& m_log;
};

// Stands for the frame and makes the other fakes, all writing to its log. Boxes and client calls
// are logged as well, while the login element, the badge and the recorded passwords go into
// fields. Those three therefore never appear in an expected log and are checked separately.
class FakeHost : public CICloudDeskHost {
public:
    Log log;
    // Counts the orchestrators made, to show that a later login uses the first one again.
    int orchestrators = 0;
    std::string badge;
    bool loggedIn = false;
    // Stays at -1 until the cloud side first refreshes the login element.
    int role = -1;
    std::vector<std::string> recordedPasswords;

    void ShowFailureBox(const std::string& key) override { log.push_back("box " + key); }
    void ShowTextBox(const std::string& text) override { log.push_back("text " + text); }
    void RefreshLoginElement(bool in, int r) override {
        loggedIn = in;
        role = r;
    }
    void SetBadgeText(const std::string& text) override { badge = text; }
    void RecordLogin(const QEL::VY7::DAL::_ColodLoginUser& login) override {
        // Copies the password during the call, since the cloud side clears its own record
        // afterwards. One entry for each call also shows how often it was handed over.
        recordedPasswords.push_back(login.password);
    }
    void RequestCaseList() override { log.push_back("client.list"); }
    void CloudLogout() override { log.push_back("client.logout"); }
    std::unique_ptr<CICloudOrchestrator> CreateOrchestrator(const _CloudUser*) override {
        ++orchestrators;
        return std::make_unique<FakeOrchestrator>(log);
    }
    std::unique_ptr<CITransferDialog> CreateTransferDialog(const _CloudUser*, CICloudOrchestrator*) override {
        return std::make_unique<FakeTransfer>(log);
    }
    std::unique_ptr<CIDataListDialog> CreateDataListDialog(const _CloudUser*, CICloudOrchestrator*) override {
        return std::make_unique<FakeList>(log);
    }
};

// The type becomes the role after a login. The doctor number is set to something other than 0 so
// that a test can see it cleared at logout.
_CloudUser User(std::uint32_t type) {
    _CloudUser user{};
    user.type = type;
    user.doctorId = 7;
    return user;
}

// Drives the cloud side through the listener, as the cloud client would, and reads the outcome
// from the fake frame.
class CloudSideTest : public ::testing::Test {
protected:
    // Brings the side to the state after a complete login. The record is set first, because the
    // login event passes its password on. The case list must follow, since the login event alone
    // does not count as logged in.
    void LogIn(const char* password = "secret") {
        QEL::VY7::DAL::_ColodLoginUser login;
        login.username = "doctor";
        login.password = password;
        m_side.SetLoginRecord(login);
        const _CloudUser user = User(1);
        m_listener.OnLogin(200, &user);
        // Two empty rows; a later "list.rebuild 2" refers to them.
        _CloudPatientFile files[2]{};
        m_listener.OnGetPatientFileList(200, files, 2);
        // Creates the transfer dialog now, so that tests can see events reach it and see it
        // destroyed.
        m_side.EnsureTransferDialog();
        // Cleared last, so that a test's expected log holds only what the test itself causes.
        m_host.log.clear();
    }

    // The order of these three matters. They are destroyed from the last to the first, so the side
    // and the fakes it owns go while the host's log still exists to take their "destroyed" lines.
    FakeHost m_host;
    CCloudSide m_side{m_host};
    // The listener gets a function that returns the side, not the side itself. One built without
    // such a function has nowhere to send its events.
    CCloudLinkListener m_listener{[this] { return &m_side; }};
};

} // namespace

// A login takes two events. The first one sets the role, hands over the password and requests the
// case list; the second one fills the orchestrator and the data list and only then makes the side
// logged in.
TEST_F(CloudSideTest, LoginThenCaseListLogsInAndFillsTheList) {
    QEL::VY7::DAL::_ColodLoginUser login;
    login.username = "doctor";
    login.password = "secret";
    m_side.SetLoginRecord(login);
    const _CloudUser user = User(2);
    m_listener.OnLogin(200, &user);
    EXPECT_EQ(m_side.GetRole(), 2);
    // Still false here: with the role known, the case list has yet to arrive.
    EXPECT_FALSE(m_side.IsLoggedIn());
    // Comparing the whole vector checks both the password and that it was recorded once.
    EXPECT_EQ(m_host.recordedPasswords, std::vector<std::string>{"secret"});
    // Handed over once, then cleared.
    EXPECT_TRUE(m_side.GetLoginRecord().password.empty());
    EXPECT_EQ(m_host.log, (Log{"client.list"}));
    _CloudPatientFile files[3]{};
    m_listener.OnGetPatientFileList(200, files, 3);
    EXPECT_TRUE(m_side.IsLoggedIn());
    EXPECT_TRUE(m_host.loggedIn);
    EXPECT_EQ(m_host.role, 2);
    // The log was not cleared in between, so the request from the first step still leads. The
    // orchestrator gets the rows before the list is rebuilt.
    EXPECT_EQ(m_host.log, (Log{"client.list", "orch.files 3", "list.rebuild 3"}));
}

// Both failures have to end in the same state as a logout: no user, no dialogs, no badge. The
// orchestrator alone survives, with its jobs ended.
TEST_F(CloudSideTest, FailedLoginOrCaseListLogsOutLocallyAndTheNextLoginMakesNoSecondOrchestrator) {
    struct Case {
        const char* name;
        std::function<void(CCloudLinkListener&)> fail;
        Log expected;
    };
    // The two sequences differ in the place of the box. A failed login cleans up first and then
    // shows it; a failed case list shows it first and then cleans up.
    const std::vector<Case> cases = {
        {"login",
         [](CCloudLinkListener& l) { l.OnLogin(401, nullptr); },
         {"client.logout", "orch.end", "xfer.destroyed", "list.destroyed",
          "box studydesk_data_cloud_platform_login_failed_msg"}},
        {"case list",
         [](CCloudLinkListener& l) { l.OnGetPatientFileList(500, nullptr, 0); },
         {"box studydesk_data_cloud_platform_get_data_list_failed_msg", "client.logout", "orch.end",
          "xfer.destroyed", "list.destroyed"}},
    };
    for (const Case& c : cases) {
        // Each case leaves the side logged out, so each round needs a login of its own.
        LogIn();
        // Puts "5" on the badge, so that the empty text checked below proves a reset and not just
        // a badge that was never set.
        m_side.Badge(5, 0);
        c.fail(m_listener);
        EXPECT_EQ(m_host.log, c.expected) << c.name;
        EXPECT_FALSE(m_side.IsLoggedIn()) << c.name;
        EXPECT_EQ(m_side.GetRole(), CCloudSide::kVisitor) << c.name;
        EXPECT_FALSE(m_host.loggedIn) << c.name;
        EXPECT_EQ(m_side.TransferDialog(), nullptr) << c.name;
        EXPECT_EQ(m_side.DataList(), nullptr) << c.name;
        // The login set this to 7, so 0 shows that the user was cleared.
        EXPECT_EQ(m_side.GetUser().doctorId, 0u) << c.name;
        EXPECT_EQ(m_host.badge, "") << c.name;
    }
    LogIn();
    // Three logins have taken place by now, and still only one orchestrator was made.
    EXPECT_EQ(m_host.orchestrators, 1);
}

// Runs the listener's slots one after another on a single login. Each row names a call and the
// complete log it must leave, so a missing, additional or misplaced call fails the row.
TEST_F(CloudSideTest, SlotsForwardToTheirObjectsInOrder) {
    DeskTest::UseEnglish(); // the password boxes say their keys' English texts
    LogIn();
    struct Case {
        const char* name;
        std::function<void(CCloudLinkListener&)> call;
        Log expected;
    };
    // 200 is the one status treated as success here. Mind the argument order: file results pass
    // the case first, as in (42, 200), while report results pass the status first, as in (200,
    // 44). The data list is told of a successful upload but not of a failed one, and of no
    // download result at all; the transfer dialog hears of each file result.
    const std::vector<Case> cases = {
        {"case",
         [](CCloudLinkListener& l) { l.OnGetCase(200, 42, "G"); },
         {"orch.case 42 G", "xfer.case 42 G", "list.case 42 G"}},
        {"case refused",
         [](CCloudLinkListener& l) { l.OnGetCase(403, 0, "G"); },
         {"xfer.refused G 403", "list.refused G"}},
        {"upload progress",
         [](CCloudLinkListener& l) { l.OnUploadFileProgress(42, 100, 10); },
         {"xfer.progress 42 100 10"}},
        {"upload ok",
         [](CCloudLinkListener& l) { l.OnUploadFileResult(42, 200); },
         {"orch.up 42 200", "list.up 42", "xfer.up 42 200"}},
        {"upload failed",
         [](CCloudLinkListener& l) { l.OnUploadFileResult(42, 500); },
         {"orch.up 42 500", "xfer.up 42 500"}},
        {"download progress",
         [](CCloudLinkListener& l) { l.OnDownloadFileProgress(43, 50, 5); },
         {"xfer.progress 43 50 5"}},
        {"download ok",
         [](CCloudLinkListener& l) { l.OnDownloadFileResult(43, 200); },
         {"orch.down 43 200", "xfer.down 43 200"}},
        {"download failed",
         [](CCloudLinkListener& l) { l.OnDownloadFileResult(43, 404); },
         {"orch.down 43 404", "xfer.down 43 404"}},
        {"report up ok",
         [](CCloudLinkListener& l) { l.OnUploadReportResult(200, 44); },
         {"orch.upreport 44", "list.upreport 44"}},
        {"report up failed",
         [](CCloudLinkListener& l) { l.OnUploadReportResult(500, 44); },
         {"box studydesk_data_cloud_platform_upload_report_failed_msg"}},
        {"report down ok",
         [](CCloudLinkListener& l) { l.OnDownloadReportResult(200, 45); },
         {"orch.downreport 45"}},
        {"report down failed",
         [](CCloudLinkListener& l) { l.OnDownloadReportResult(1, 45); },
         {"box studydesk_data_cloud_platform_download_report_failed_msg"}},
        {"password ok",
         [](CCloudLinkListener& l) { l.OnChangePassword(200); },
         {"text The password has been changed."}},
        {"password failed",
         [](CCloudLinkListener& l) { l.OnChangePassword(1); },
         {"text The password could not be changed."}},
        {"patient ok",
         [](CCloudLinkListener& l) { l.OnChangePatientInfo(200, 1); },
         {"text change patient info ok"}},
        {"patient failed",
         [](CCloudLinkListener& l) { l.OnChangePatientInfo(3, 1); },
         {"text failed to change patient info"}},
        {"cancel upload ok", [](CCloudLinkListener& l) { l.OnCancelUploadFile(200, 1); }, {}},
        {"cancel upload failed",
         [](CCloudLinkListener& l) { l.OnCancelUploadFile(2, 1); },
         {"text failed to cancel upload file"}},
        {"quiet slots",
         [](CCloudLinkListener& l) {
             // These calls must leave nothing in the log. The logout answer is among them: it does
             // not end the login, and the rows after this one depend on that, since they expect
             // the transfer dialog to be there still.
             l.OnLogout(200);
             l.OnGetSubOrgList(200, nullptr, 0);
             l.OnCancelDownloadFile(200, 1);
             l.OnDeleteFile(200, 1);
             l.OnUploadReportProgress(1, 1, 1);
             l.OnDownloadReportProgress(1, 1, 1);
             l.OnTransferReserved(1);
         },
         {}},
        {"file error",
         [](CCloudLinkListener& l) { l.OnFileError(46); },
         {"orch.error 46", "xfer.error 46 file error"}},
        {"server message",
         [](CCloudLinkListener& l) { l.OnServerMsgError(46, 9); },
         {"orch.error 46", "xfer.error 46 server message error 9"}},
        {"server fail",
         [](CCloudLinkListener& l) { l.OnServerFail(46, 8); },
         {"orch.error 46", "xfer.error 46 server failure 8"}},
        {"verify",
         [](CCloudLinkListener& l) { l.OnVerifyFileFail(46); },
         {"orch.error 46", "xfer.error 46 file verification failed"}},
        {"tcp fail",
         [](CCloudLinkListener& l) { l.OnTcpConnFail(46); },
         {"orch.error 46", "xfer.error 46 connection failed"}},
        {"tcp timeout",
         [](CCloudLinkListener& l) { l.OnTcpTimeout(46); },
         {"orch.error 46", "xfer.error 46 connection timed out"}},
        {"tcp close",
         [](CCloudLinkListener& l) { l.OnTcpConnClose(46); },
         {"orch.error 46", "xfer.error 46 connection closed"}},
        {"crc",
         [](CCloudLinkListener& l) { l.OnCrcCheckFail(46); },
         {"orch.error 46", "xfer.error 46 checksum failed"}},
    };
    // Only the log is reset between rows; the side keeps its state. A row that logged out would
    // destroy the dialogs and make the rows after it fail, so such calls belong in a test of their
    // own. In the error rows the orchestrator comes first, then the transfer dialog with the cause
    // as text.
    for (const Case& c : cases) {
        m_host.log.clear();
        c.call(m_listener);
        EXPECT_EQ(m_host.log, c.expected) << c.name;
    }
}

TEST_F(CloudSideTest, WithoutAFrameEveryEventIsDropped) {
    // Built without a function that returns a side, unlike the fixture's listener.
    CCloudLinkListener orphan;
    const _CloudUser user = User(1);
    orphan.OnLogin(200, &user);
    // A failed case list would show a box and log out if it reached a side, so an empty log below
    // shows that it was dropped.
    orphan.OnGetPatientFileList(500, nullptr, 0);
    orphan.OnTcpTimeout(1);
    EXPECT_TRUE(m_host.log.empty());
    EXPECT_EQ(m_side.GetRole(), CCloudSide::kVisitor);
}

// Checks the badge's number and its text separately, because the two can differ.
TEST_F(CloudSideTest, BadgeRules) {
    // The first two fields are the arguments of Badge; the other two are the value and the text
    // expected after the call.
    struct Step {
        unsigned n;
        int mode;
        int value;
        const char* text;
    };
    // Mode 0 sets the value to n. With 1500 only the text changes, to "999+", and the value stays
    // 5, so the next step in mode 2, which takes one off, gives 4. Mode 1 adds one. The value may
    // drop below zero: from 0 it goes to -1, then back to 0 and to 1, and the text stays empty
    // until it is above 0. In the last run 0x10007 keeps only 7.
    const std::vector<std::vector<Step>> runs = {
        {{12, 0, 12, "12"}},
        {{5, 0, 5, "5"}, {1500, 0, 5, "999+"}, {1000, 2, 4, "4"}},
        {{0, 0, 0, ""}, {1000, 2, -1, ""}, {1000, 1, 0, ""}, {1000, 1, 1, "1"}},
        // Only the low 16 bits count.
        {{0x10000u + 7, 0, 7, "7"}},
    };
    // Steps within a run build on each other. The runs share one side as well, but each starts
    // with a small number in mode 0, which replaces whatever value the run before it left.
    for (const auto& run : runs) {
        for (const Step& step : run) {
            m_side.Badge(step.n, step.mode);
            EXPECT_EQ(m_side.GetBadgeValue(), step.value) << step.n << " " << step.mode;
            EXPECT_EQ(m_side.GetBadgeText(), step.text) << step.n << " " << step.mode;
            // The frame must have been given the same text that the side reports.
            EXPECT_EQ(m_host.badge, step.text);
        }
    }
}

// Makes the same kinds of calls before and after a login: first they must leave no trace, then
// each must have its full effect.
TEST_F(CloudSideTest, CommandsAndRequestsWorkOnlyWhileLoggedIn) {
    _CloudPatientFile file{};
    // A number of its own, so that the log lines can be traced back to this file.
    file.caseId = 9;
    m_side.ShowDataList();
    m_side.ShowTransferDialog();
    m_side.OnUploadRequest(file);
    // Nothing is logged, not even a box: commands without a login are dropped silently.
    EXPECT_TRUE(m_host.log.empty());
    LogIn();
    m_side.OnUploadRequest(file);
    m_side.OnDownloadRequest(file);
    m_side.ShowDataList();
    // Each request adds its row with the start flag 1 and then brings up the transfer dialog. The
    // data list is rebuilt before it is shown, with the two rows that LogIn delivered.
    EXPECT_EQ(m_host.log, (Log{"xfer.addup 9 1", "xfer.show", "xfer.adddown 9 1", "xfer.show",
                               "list.rebuild 2", "list.show"}));
}

// Covers a logout the user asks for, with the same sequence as after a failed login but without a
// box.
TEST_F(CloudSideTest, LogoutAsksTheClientEndsTheJobsAndDropsUserAndPassword) {
    LogIn();
    QEL::VY7::DAL::_ColodLoginUser login;
    // The login has already used up and cleared the first password, so a new one is set here;
    // otherwise the check below would pass without the logout doing anything.
    login.password = "again";
    m_side.SetLoginRecord(login);
    m_side.Logout();
    // The client is told first, then the jobs end, and only after that do the dialogs go, the
    // transfer dialog before the data list.
    EXPECT_EQ(m_host.log, (Log{"client.logout", "orch.end", "xfer.destroyed", "list.destroyed"}));
    EXPECT_TRUE(m_side.GetLoginRecord().password.empty());
    // The login set the type to 1, so 0 shows that the user was cleared.
    EXPECT_EQ(m_side.GetUser().type, 0u);
    EXPECT_FALSE(m_side.IsLoggedIn());
    // The orchestrator stays for the next login.
    EXPECT_NE(m_side.Orchestrator(), nullptr);
}

// The transfer dialog off screen: rows brought back when it opens, rows added,
// removed and moved, progress, start and pause by role, results and failures,
// and the record list.
#include "../../tests/ui/SuiteCommonFixture.h"

#include "studystore/CCloudPatientFileDao.h"
#include "suitecommon/cloud/dialogs/CDownloadFilesDlg.h"
#include "suitecommon/cloud/dialogs/CMyListBox.h"
#include "suitecommon/cloud/dialogs/CMyRecordListBox.h"
#include "suitecommon/controls/CMyPngButton.h"

#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstring>

using namespace QEL::Cloud;
using QEL::VY7::DAL::_CloudUpAndDownRecord;
using QEL::VY7::DAL::CCloudPatientFileDao;

namespace {

// Only this GUID gets a patient in the system database, in SetUp. The other two stand for cases
// with no local study.
constexpr const char* kLocal = "0A1B2C3D-0000-4000-8000-000000000001";
constexpr const char* kCloudOnly = "0A1B2C3D-0000-4000-8000-000000000002";
constexpr const char* kThird = "0A1B2C3D-0000-4000-8000-000000000003";

// Notes each request as text and does nothing else, so a row in these tests changes only through
// the dialog's own code or a result the test passes in.
class FakeHost : public CITransferHost {
public:
    std::vector<_CloudPatientFile> GetFilesVector() const override { return files; }
    void UploadFile(const _CloudPatientFile& f) override { calls.push_back(std::string("upload ") + f.guid); }
    void EndUploadFile(const _CloudPatientFile& f, int cancel) override {
        calls.push_back(std::string("end-upload ") + f.guid + " " + std::to_string(cancel));
    }
    void DownloadFile(const _CloudPatientFile& f) override {
        calls.push_back(std::string("download ") + f.guid);
    }
    void EndDownloadFile(const _CloudPatientFile& f, int cancel) override {
        calls.push_back(std::string("end-download ") + f.guid + " " + std::to_string(cancel));
    }
    std::vector<_CloudPatientFile> files;
    std::vector<std::string> calls;
};

// Starts from a zeroed struct, and the copy takes the terminator along: 36 characters plus one.
// The name "Ann" turns up in the popup texts, and model code 0x4 is shown as "J8 Pro".
_CloudPatientFile Case(const char* guid, std::uint64_t id, std::uint32_t status) {
    _CloudPatientFile f{};
    std::memcpy(f.guid, guid, std::strlen(guid) + 1);
    std::wcscpy(f.patient.name, L"Ann");
    f.caseId = id;
    f.status = status;
    f.modelCode = 0x4;
    f.size = 1024;
    return f;
}

class CloudTransferDlgTest : public QEL::VY7::Common::Test::SuiteCommonFixture {
protected:
    void SetUp() override {
        SuiteCommonFixture::SetUp();
        ASSERT_EQ(CCloudPatientFileDao(SysDB()).CreateTable(), 1);
        // The patient's GUID is stored in braces while the cases carry it bare, so finding the
        // local study depends on the dialog matching both forms.
        AddPatients({SamplePatient("Local Ann", std::string("{") + kLocal + "}")});
        m_user.type = 1;
    }
    // Adds a transfer row and then sets its state in a second step. The size 1025 is the first one
    // shown in kilobytes: 1025 / 1024 gives "1.0KB", whereas 1024 is still written as "1024B".
    void BookRow(bool upload, const char* guid, int state, const std::string& name = "") {
        CCloudPatientFileDao rows(SysDB());
        _CloudUpAndDownRecord row;
        row.guid = std::string("{") + guid + "}";
        row.name = name;
        row.size = 1025;
        if (upload) {
            ASSERT_TRUE(rows.AddOneUploadRecord(row));
            ASSERT_TRUE(rows.UpdateUploadRecordIntColumn("state", std::to_string(state), row.guid, 0));
        } else {
            ASSERT_TRUE(rows.AddOneDownloadRecord(row));
            ASSERT_TRUE(rows.UpdateDownloadRecordIntColumn("state", std::to_string(state), row.guid, 0));
        }
    }
    static std::string Text(const CChildFileDlg* row) { return row->GetProgressInfo().toStdString(); }

    _CloudUser m_user{};
    FakeHost m_host;
};

TEST_F(CloudTransferDlgTest, OpeningBringsBackTheUnfinishedTransfersOfTheRole) {
    struct Row {
        const char* what;
        int role;
        _CloudPatientFile file;
        int downloadState; // -1: no download bookkeeping row
        int rows;
        // 0 is an upload row and 1 a download row. It is compared only where a row is expected.
        int optType;
    };
    // For role 1 the case must be in status 0 and its study local; failing either gives no row.
    // For role 2 the bookkeeping row decides: state 1 brings the transfer back, state 2 or no row
    // does not.
    const Row table[] = {
        {"local study of a case in status 0", 1, Case(kLocal, 5, 0), -1, 1, 0},
        {"status 0 that is not local", 1, Case(kCloudOnly, 6, 0), -1, 0, 0},
        {"local study in status 2", 1, Case(kLocal, 5, 2), -1, 0, 0},
        {"download row at state 1", 2, Case(kCloudOnly, 6, 1), 1, 1, 1},
        {"download row at state 2 (already unpacked)", 2, Case(kCloudOnly, 6, 1), 2, 0, 1},
        {"status 1 without a download row", 2, Case(kCloudOnly, 6, 1), -1, 0, 1},
    };
    for (const Row& c : table) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so the download row of the previous one is removed first.
        // Otherwise the row at state 1 would still be there when the next case books its own at
        // state 2.
        CCloudPatientFileDao(SysDB()).DeleteOneDownloadRecordByGuid(std::string("{") + kCloudOnly + "}");
        if (c.downloadState >= 0)
            BookRow(false, kCloudOnly, c.downloadState);
        m_user.type = static_cast<std::uint32_t>(c.role);
        // The list must be in place before the dialog is built, because the constructor is what
        // brings the rows back.
        m_host.files = {c.file};
        CDownloadFilesDlg dlg(&m_user, &m_host, SysDB());
        // A role-2 user sees no upload rows of local studies.
        ASSERT_EQ(dlg.RowCount(), c.rows);
        if (c.rows == 1) {
            EXPECT_EQ(dlg.Row(0)->GetItemGuid(), c.file.guid);
            EXPECT_EQ(dlg.Row(0)->GetOptType(), c.optType);
            // A transfer brought back waits for the user: it is shown as paused, and the check
            // after the loop confirms that the host was asked for nothing.
            EXPECT_FALSE(dlg.Row(0)->IsRunning());
            EXPECT_EQ(Text(dlg.Row(0)), "Paused");
        }
    }
    EXPECT_TRUE(m_host.calls.empty());
}

TEST_F(CloudTransferDlgTest, RowsAreUniqueByGuidAndStayDenseWhenOneGoes) {
    m_user.type = 3;
    // The host's list is empty, so the dialog opens without rows and the indexes below count from
    // 0.
    CDownloadFilesDlg dlg(&m_user, &m_host, SysDB());
    ASSERT_NE(dlg.GetListBox(), nullptr);
    EXPECT_EQ(dlg.GetTabs()->widget(0), dlg.GetListBox()) << "the first tab is the transfer list";
    EXPECT_EQ(dlg.GetTabs()->widget(1), dlg.GetRecordListBox()) << "the second the record list";
    EXPECT_EQ(dlg.AddOneDownloadItem(Case(kLocal, 1, 1), 0), 0);
    EXPECT_EQ(dlg.AddOneDownloadItem(Case(kLocal, 1, 1), 0), -1);
    // The list box refuses the duplicate by itself, not just through the dialog's method.
    EXPECT_EQ(dlg.GetListBox()->AddItem(QString(), QString(), Case(kLocal, 1, 1), 1), -1);
    EXPECT_EQ(dlg.AddOneDownloadItem(Case(kCloudOnly, 2, 1), 0), 1);
    EXPECT_EQ(dlg.AddOneDownloadItem(Case(kThird, 3, 1), 0), 2);
    // Rows are 50 pixels high, so index 2 starts at 2 * 50 = 100.
    EXPECT_EQ(dlg.Row(2)->y(), 100);
    EXPECT_EQ(dlg.Row(0)->GetItemInfo().toStdString(), "J8 Pro");
    // The rows behind the removed one move up: kCloudOnly goes from index 1 to 0 and kThird from 2
    // to 1, and their stored indexes and positions must follow.
    dlg.RemoveItem(0);
    ASSERT_EQ(dlg.RowCount(), 2);
    EXPECT_EQ(dlg.Row(0)->GetItemGuid(), kCloudOnly);
    EXPECT_EQ(dlg.Row(1)->GetItemGuid(), kThird);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(dlg.Row(i)->GetIndex(), i);
        EXPECT_EQ(dlg.Row(i)->y(), i * 50);
    }
    // A click selects one row at a time; removing a row above keeps the selection on its row.
    QTest::mouseClick(dlg.Row(0), Qt::LeftButton);
    QTest::mouseClick(dlg.Row(1), Qt::LeftButton);
    EXPECT_FALSE(dlg.Row(0)->IsCheck());
    EXPECT_TRUE(dlg.Row(1)->IsCheck());
    EXPECT_EQ(dlg.GetSelected(), 1);
    // The selected row kThird slides from index 1 to 0, so the selected index has to drop by one
    // to stay on it.
    dlg.RemoveItem(0);
    EXPECT_EQ(dlg.GetSelected(), 0);
    EXPECT_TRUE(dlg.Row(0)->IsCheck());
    // Only kThird is left at this point. A removed GUID may be added again, so kCloudOnly takes
    // index 1 and kLocal then index 2.
    dlg.AddOneDownloadItem(Case(kCloudOnly, 2, 1), 0);
    // The next row takes the next free place.
    EXPECT_EQ(dlg.AddOneDownloadItem(Case(kLocal, 1, 1), 0), 2);
    EXPECT_EQ(dlg.Row(2)->y(), 100);
}

TEST_F(CloudTransferDlgTest, ProgressFillsTheBarAndTheTimerWritesBothCounts) {
    CDownloadFilesDlg dlg(&m_user, &m_host, SysDB());
    m_host.files.clear();
    ASSERT_EQ(dlg.RowCount(), 0); // the local study in no case list gives no row
    // An upload that has just been asked for: no case id yet, and a size of 0, which must give a
    // fraction of 0 rather than a division by zero.
    _CloudPatientFile fresh = Case(kCloudOnly, 0, 101);
    fresh.size = 0; // not packed yet
    ASSERT_EQ(dlg.AddOneUploadItem(fresh, 1), 0);
    CChildFileDlg* row = dlg.Row(0);
    EXPECT_EQ(row->GetFraction(), 0.0f);
    EXPECT_EQ(Text(row), "Waiting to upload...");
    EXPECT_EQ(row->GetTimer()->interval(), 3000);
    EXPECT_TRUE(row->GetTimer()->isActive());

    // Progress is addressed by case id, so the row, found by its GUID, must learn its id before
    // the next call can reach it.
    dlg.SetCaseId(44, kCloudOnly);
    EXPECT_EQ(row->GetCaseId(), 44u);
    // The total comes before the amount done: 524288 of 1048576 is 0.5.
    dlg.SetUploadFileProgress(44, 1048576, 524288);
    EXPECT_FLOAT_EQ(row->GetFraction(), 0.5f);
    EXPECT_EQ(Text(row), "Waiting to upload..."); // only the timer repaints
    // Called by hand instead of waiting three seconds. The text puts the amount done first: 524288
    // / 1024 is 512.0KB, and the total of exactly 1024 kilobytes is not yet turned into megabytes.
    row->OnTimer();
    EXPECT_EQ(Text(row), "512.0KB/1024.0KB");
    // More done than the total would give 2.0, so the bar is capped at 1.0 while the text still
    // shows both counts as reported.
    dlg.SetUploadFileProgress(44, 1024, 2048);
    row->OnTimer();
    EXPECT_EQ(row->GetFraction(), 1.0f);
    EXPECT_EQ(Text(row), "2.0KB/1024B");
    dlg.SetUploadFileProgress(44, 0, 0);
    EXPECT_EQ(row->GetFraction(), 0.0f);
    // Another case id changes nothing.
    dlg.SetUploadFileProgress(45, 10, 5);
    EXPECT_EQ(row->GetFraction(), 0.0f);
}

TEST_F(CloudTransferDlgTest, StartAndPauseAskTheOrchestratorOnlyForAllowedRoles) {
    struct Row {
        int role;
        bool upload;
        bool allowed;
    };
    // Role 1 may transfer both ways, role 2 may only download, and role 3 may do neither.
    const Row table[] = {{1, true, true},  {2, true, false}, {3, true, false},
                         {1, false, true}, {2, false, true}, {3, false, false}};
    for (const Row& c : table) {
        SCOPED_TRACE(std::to_string(c.role) + (c.upload ? " upload" : " download"));
        m_user.type = static_cast<std::uint32_t>(c.role);
        m_host.files.clear();
        m_host.calls.clear();
        CDownloadFilesDlg dlg(&m_user, &m_host, SysDB());
        const int i = c.upload ? dlg.AddOneUploadItem(Case(kThird, 7, 1), 0)
                               : dlg.AddOneDownloadItem(Case(kThird, 7, 1), 0);
        ASSERT_GE(i, 0);
        // The first click asks to start and the second to pause. Where the role is not allowed,
        // both must leave the row stopped and the host without a call.
        dlg.Row(i)->GetButton()->click();
        EXPECT_EQ(dlg.Row(i)->IsRunning(), c.allowed);
        dlg.Row(i)->GetButton()->click();
        EXPECT_FALSE(dlg.Row(i)->IsRunning());
        const std::string g = kThird;
        // The 0 at the end is the cancel argument: a pause ends the running transfer without
        // cancelling it.
        const std::vector<std::string> expected =
            !c.allowed ? std::vector<std::string>{}
            : c.upload ? std::vector<std::string>{"upload " + g, "end-upload " + g + " 0"}
                       : std::vector<std::string>{"download " + g, "end-download " + g + " 0"};
        EXPECT_EQ(m_host.calls, expected);
        EXPECT_EQ(Text(dlg.Row(i)), "Paused");
    }
    // Without an orchestrator nothing starts.
    m_user.type = 1;
    CDownloadFilesDlg none(&m_user, nullptr, SysDB());
    // The 1 asks for an immediate start, yet with no host the row is added and stays stopped.
    none.AddOneUploadItem(Case(kThird, 7, 1), 1);
    EXPECT_FALSE(none.Row(0)->IsRunning());
}

TEST_F(CloudTransferDlgTest, OnlyASuccessEndsARowAndAFailureNamesItsCause) {
    CDownloadFilesDlg dlg(&m_user, &m_host, SysDB());
    dlg.AddOneUploadItem(Case(kCloudOnly, 11, 0), 1);
    dlg.AddOneUploadItem(Case(kThird, 12, 0), 1);
    // Both rows were started when added. Their requests are dropped here, so that the later check
    // sees the retry alone.
    m_host.calls.clear();

    // A code other than 200 keeps the row, stops its timer and shows no popup, so that the same
    // button can start the transfer again.
    dlg.OnUploadFileResult(11, 500);
    ASSERT_EQ(dlg.RowCount(), 2);
    EXPECT_EQ(dlg.GetPopup(), nullptr);
    EXPECT_FALSE(dlg.Row(0)->IsRunning());
    EXPECT_FALSE(dlg.Row(0)->GetTimer()->isActive());
    EXPECT_EQ(Text(dlg.Row(0)), "Transfer failed. Press start to try again.");
    dlg.Row(0)->GetButton()->click(); // another try
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{std::string("upload ") + kCloudOnly}));

    dlg.OnTransferError(12, FailureOfCause("connection failed"));
    EXPECT_FALSE(dlg.Row(1)->IsRunning());
    EXPECT_EQ(Text(dlg.Row(1)), "Failed: no connection to the server. Press start to try again.");
    // The refusal is addressed by GUID, the transfer error above by case id. The newer cause
    // replaces the text of the older one.
    dlg.OnCaseRefused(kThird);
    EXPECT_EQ(Text(dlg.Row(1)), "Failed: the server refused the transfer. Press start to try again.");

    // Success removes the row of case 11, so the row of case 12 moves up to index 0 and position
    // 0.
    dlg.OnUploadFileResult(11, 200);
    ASSERT_EQ(dlg.RowCount(), 1);
    EXPECT_EQ(dlg.Row(0)->y(), 0);
    auto* popup = qobject_cast<QLabel*>(dlg.GetPopup());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->text().toStdString(), "The study of Ann has been uploaded.");
    // The timer is found by its object name and only its settings are checked, which spares the
    // test a wait of five seconds.
    auto* close = popup->findChild<QTimer*>(QStringLiteral("popup-close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->interval(), 5000);
    EXPECT_TRUE(close->isSingleShot());
}

TEST_F(CloudTransferDlgTest, DownloadWaitsForVerificationThenEndsWhenUnpacked) {
    m_user.type = 2;
    CDownloadFilesDlg dlg(&m_user, &m_host, SysDB());
    dlg.AddOneDownloadItem(Case(kCloudOnly, 21, 1), 1);
    // Unlike an upload, a download is not finished when the bytes have arrived. The row stays
    // until the study is unpacked, and its timer stops, as a tick would write the counts over this
    // text.
    dlg.OnDownLoadFileResult(21, 200);
    EXPECT_EQ(Text(dlg.Row(0)), "Received, checking and importing...");
    EXPECT_FALSE(dlg.Row(0)->GetTimer()->isActive());
    dlg.OnDownloadFileDecompressDone(kCloudOnly);
    EXPECT_EQ(dlg.RowCount(), 0);
    ASSERT_NE(dlg.GetPopup(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(dlg.GetPopup())->text().toStdString(),
              "The study of Ann has been downloaded.");

    dlg.AddOneDownloadItem(Case(kThird, 22, 1), 1);
    // The list was emptied by the finished download, so this failed one is row 0, and it stays
    // there for another try.
    dlg.OnDownLoadFileResult(22, 404);
    EXPECT_EQ(Text(dlg.Row(0)), "Transfer failed. Press start to try again.");
}

TEST_F(CloudTransferDlgTest, FailureCausesMapToTheirTexts) {
    // Several causes share one failure, and some end in a number, as in "server failure 500". A
    // text that matches none of them falls back to the general Failed.
    const std::pair<const char*, TransferFailure> table[] = {
        {"file error", TransferFailure::FileError},
        {"file verification failed", TransferFailure::FileError},
        {"server failure 500", TransferFailure::ServerRefused},
        {"server message error 3", TransferFailure::ServerRefused},
        {"connection failed", TransferFailure::ConnectionFailed},
        {"connection closed", TransferFailure::ConnectionFailed},
        {"connection timed out", TransferFailure::TimedOut},
        {"checksum failed", TransferFailure::CrcFailed},
        {"something else", TransferFailure::Failed},
    };
    for (const auto& [cause, failure] : table)
        EXPECT_EQ(FailureOfCause(cause), failure) << cause;
}

TEST_F(CloudTransferDlgTest, RecordListShowsCaptionAndFinishedRowsOfTheRole) {
    // The state decides what counts as finished: uploads at 1 and 2 are listed for role 1 and the
    // one at 0 is not. Role 2 sees just the download at state 2.
    BookRow(true, kLocal, 1, "upload one");
    BookRow(true, kCloudOnly, 0, "still waiting");
    BookRow(true, kThird, 2, "upload two");
    BookRow(false, kCloudOnly, 2, "download one");
    struct Row {
        int role;
        const char* timeCaption;
        std::vector<std::string> names;
    };
    const Row table[] = {{1, "Upload Time", {"upload one", "upload two"}},
                         {2, "Download Time", {"download one"}}};
    for (const Row& c : table) {
        m_user.type = static_cast<std::uint32_t>(c.role);
        CDownloadFilesDlg dlg(&m_user, &m_host, SysDB());
        QTreeWidget* list = dlg.GetRecordList();
        EXPECT_EQ(list->headerItem()->text(0).toStdString(), "File Name");
        EXPECT_EQ(list->headerItem()->text(1).toStdString(), "Size");
        EXPECT_EQ(list->headerItem()->text(2).toStdString(), c.timeCaption);
        std::vector<std::string> names;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            names.push_back(list->topLevelItem(i)->text(0).toStdString());
        // Compares the order as well as the names: the rows appear in the order in which they were
        // booked.
        EXPECT_EQ(names, c.names);
        if (list->topLevelItemCount() > 0) {
            EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), "1.0KB");
        }
        EXPECT_EQ(dlg.GetTabs()->tabText(1).toStdString(), c.role == 1 ? "Upload Record" : "Download Record");
    }
}

} // namespace

// The cloud data list off screen: its fill from the case list, the local
// studies and the bookkeeping rows; colours, pending count, menu and sync.
#include "../../tests/ui/SuiteCommonFixture.h"

#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/cloud/dialogs/CVY7DataListDlg.h"

#include <QPushButton>
#include <QTableWidget>

#include <cstring>

using namespace QEL::Cloud;
using namespace QEL::Cloud::Dialogs;
using QEL::VY7::DAL::_CloudUpAndDownRecord;
using QEL::VY7::DAL::CCloudPatientFileDao;

namespace {

// These GUIDs are bare, as the case list and the host calls carry them. Patients and upload rows
// below get the same GUID in braces, so a test that finds its row also shows that the two forms
// are matched.
constexpr const char* kLocal = "0A1B2C3D-0000-4000-8000-000000000001";
constexpr const char* kReported = "0A1B2C3D-0000-4000-8000-000000000002";

// Every request goes as text into one vector, so a test compares the order across kinds of call
// and not just their number. The pending counts are kept apart because a fill reports one too,
// which would otherwise mix into the expected calls.
class RecordingHost : public CICloudDataListHost {
public:
    void UploadRequest(const _CloudPatientFile& f) override {
        calls.push_back(std::string("upload ") + f.guid);
    }
    void DownloadRequest(const _CloudPatientFile& f) override {
        calls.push_back(std::string("download ") + f.guid);
    }
    void PendingCount(int count) override { counts.push_back(count); }
    void UploadReport(const _CloudPatientFile& f) override {
        calls.push_back(std::string("up-report ") + f.guid);
    }
    void DownloadReport(const _CloudPatientFile& f) override {
        calls.push_back(std::string("down-report ") + f.guid);
    }
    void RefreshList() override { calls.push_back("refresh"); }
    void AddFile(const _CloudPatientFile& f) override {
        calls.push_back("add " + std::to_string(f.caseId) + " " + std::to_string(f.status));
    }
    std::vector<std::string> calls;
    std::vector<int> counts;
};

// The record starts zeroed, and the copy takes one byte more than the text so that the terminator
// goes with it. The size and duration sit just past a round value: 1025 bytes and 3602 seconds
// show as "1.0KB" and "01:00:00".
_CloudPatientFile Case(const char* guid, std::uint64_t id, std::uint32_t status) {
    _CloudPatientFile f{};
    std::memcpy(f.guid, guid, std::strlen(guid) + 1);
    f.caseId = id;
    f.status = status;
    f.modelCode = 0x4;
    f.size = 1025;
    f.duration = 3602;
    // The third value is the weekday of SYSTEMTIME, left at 0; the day of the month follows it, so
    // this is 1 March.
    f.recordTime = {2026, 3, 0, 1, 10, 0, 0, 0};
    f.reportTime = {2026, 3, 0, 4, 9, 30, 0, 0};
    return f;
}

class CloudDataListDlgTest : public QEL::VY7::Common::Test::SuiteCommonFixture {
protected:
    void SetUp() override {
        SuiteCommonFixture::SetUp();
        // The bookkeeping table must exist before a test adds an upload row.
        ASSERT_EQ(CCloudPatientFileDao(SysDB()).CreateTable(), 1);
        AddPatients({SamplePatient("Local Ann", std::string("{") + kLocal + "}"),
                     SamplePatient("Reported Bo", std::string("{") + kReported + "}")});
        m_user.type = 1;
        std::wcscpy(m_user.hospitalName, L"North");
    }
    // Inserts the row, then sets its state and report time by updates that find it by the braced
    // GUID. A failed ASSERT here leaves only this helper, so the calling test still runs on.
    void UploadRow(const char* guid, std::uint64_t caseId, int state, const std::string& reportTime) {
        CCloudPatientFileDao rows(SysDB());
        _CloudUpAndDownRecord row;
        row.guid = std::string("{") + guid + "}";
        row.case_id = caseId;
        ASSERT_TRUE(rows.AddOneUploadRecord(row));
        ASSERT_TRUE(rows.UpdateUploadRecordIntColumn("state", std::to_string(state), row.guid, 0));
        ASSERT_TRUE(rows.UpdateUploadRecordStringColumn("report_time", reportTime, row.guid, 0));
    }
    // Finds a row by its bare GUID, so the tests need not rely on the order of the fill. It gives
    // -1 when the study is not listed.
    int RowOf(const CVY7DataListDlg& list, const char* guid) {
        for (int i = 0; i < list.RowCount(); ++i)
            if (std::string(list.RecordOf(i).guid) == guid)
                return i;
        return -1;
    }

    // The dialog gets this struct by address, so a role changed after the dialog was built still
    // counts in its next action.
    _CloudUser m_user{};
    RecordingHost m_host;
};

TEST_F(CloudDataListDlgTest, AFillAfterAHighlightedFillClearsTheColour) {
    // The row's report time, 1 March 08:00, differs from the case's, 4 March 09:30, which makes
    // the case's report a new one.
    UploadRow(kReported, 9, 1, "2026-03-01 08:00:00");
    CVY7DataListDlg list(&m_host, &m_user, SysDB());
    const std::vector<_CloudPatientFile> cases{Case(kReported, 9, 3)};
    list.ReBuildList(cases);
    ASSERT_EQ(list.RowCount(), 2); // the case, then the local study that is not on the cloud
    const int reported = RowOf(list, kReported);
    const int local = RowOf(list, kLocal);
    EXPECT_EQ(list.StatusKeyOf(reported), StatusKey::kHasNewReport);
    EXPECT_EQ(list.StatusKeyOf(local), StatusKey::kWillUpload);
    QTableWidgetItem* cell = list.GetList()->item(reported, CVY7DataListDlg::kStatus);
    EXPECT_EQ(cell->background().color(), QColor(255, 20, 20));
    EXPECT_EQ(list.GetList()->OnGetCellBkColor(reported, CVY7DataListDlg::kStatus), QColor(255, 20, 20));
    EXPECT_FALSE(list.GetList()->OnGetCellBkColor(local, CVY7DataListDlg::kStatus).isValid());
    // 1025 is the first size past 1024 bytes, so it already shows in KB: 1025 / 1024 gives 1.0.
    EXPECT_EQ(list.GetList()->item(reported, CVY7DataListDlg::kSize)->text().toStdString(), "1.0KB");
    EXPECT_EQ(list.GetList()->item(reported, CVY7DataListDlg::kDuration)->text().toStdString(), "01:00:00");
    // The shown start is two seconds after the recorded 10:00:00, and the duration above is two
    // seconds shorter than the recorded 3602.
    EXPECT_EQ(list.GetList()->item(reported, CVY7DataListDlg::kRecordTime)->text().toStdString(),
              "2026-03-01 10:00:02");
    EXPECT_EQ(list.GetList()->item(reported, CVY7DataListDlg::kDevice)->text().toStdString(), "J8 Pro");

    // The report was merged meanwhile: the row no longer waits and loses its colour.
    CCloudPatientFileDao(SysDB()).UpdateUploadRecordStringColumn("report_time", "2026-03-04 09:30:00",
                                                                 std::string("{") + kReported + "}", 0);
    // The same cases are passed again, so only the changed report time of the upload row can alter
    // the status. The row numbers still hold, but the cell is fetched anew because a refill may
    // have replaced its item.
    list.ReBuildList(cases);
    EXPECT_EQ(list.StatusKeyOf(reported), StatusKey::kHasBeenAnalysised);
    cell = list.GetList()->item(reported, CVY7DataListDlg::kStatus);
    EXPECT_EQ(cell->background().style(), Qt::NoBrush);
    EXPECT_FALSE(list.GetList()->OnGetCellBkColor(reported, CVY7DataListDlg::kStatus).isValid());
    // Each fill reports its count once: 1 while the new report waits, then 0. The local study
    // still to upload is not counted.
    EXPECT_EQ(m_host.counts, (std::vector<int>{1, 0}));
}

TEST(ColorListCtrl, ColoursByCellFirstItemFirstAndCaseSensitiveCompare) {
    CColorListCtrl list(3, 2);
    const char* texts[3] = {"beta", "Beta", "alpha"};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            list.setItem(row, column, new QTableWidgetItem(QString::fromLatin1(texts[row])));
    // A colour item names its column first and then its row, while the getters take row, then
    // column: {1, 0} is the cell read as (0, 1). The colours are read as red, green, blue, so
    // 0x1428FF is 0x14, 0x28, 0xFF.
    list.AddColorItem({1, 0, 0xFFFFFF, 0x1428FF});
    list.AddColorItem({1, 0, 0x000000, 0x00FF00}); // a later item for the same cell is not used
    list.AddColorItem({0, 2, -1, 0x808080});
    EXPECT_EQ(list.OnGetCellTextColor(0, 1), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(list.OnGetCellBkColor(0, 1), QColor(0x14, 0x28, 0xFF));
    EXPECT_EQ(list.item(0, 1)->background().color(), QColor(0x14, 0x28, 0xFF));
    EXPECT_FALSE(list.OnGetCellTextColor(2, 0).isValid()) << "-1: the list's default";
    EXPECT_FALSE(list.OnGetCellBkColor(1, 1).isValid()) << "no item for the cell";
    // The arguments are two rows and then the column. "beta" is in row 0 and "Beta" in row 1, and
    // a lower-case "b" has the higher character code, so the result is positive.
    EXPECT_GT(list.OnCompareItems(0, 1, 0), 0) << "\"beta\" after \"Beta\": letter case counts";
    EXPECT_LT(list.OnCompareItems(2, 0, 1), 0);
    EXPECT_EQ(list.OnCompareItems(0, 0, 1), 0);
    // Two items were added for this cell, and both have to go: if only the first were removed, the
    // green one behind it would now be found. The brush painted on the cell must be reset as well.
    list.RemoveColorItems(0, 1);
    EXPECT_FALSE(list.OnGetCellBkColor(0, 1).isValid());
    EXPECT_EQ(list.item(0, 1)->background().style(), Qt::NoBrush);
    list.ClearColorItems();
    EXPECT_TRUE(list.GetColorItems().empty());
    EXPECT_EQ(list.item(2, 0)->background().style(), Qt::NoBrush);
}

// An empty report time in the upload row also differs from the case's, so the reported study again
// has a new report. The sync then asks for that report only: the local study waiting for upload is
// left to its menu, which is why "upload" occurs once and "down-report" twice.
TEST_F(CloudDataListDlgTest, MenuSyncAndRefreshAskTheHost) {
    UploadRow(kReported, 9, 1, "");
    CVY7DataListDlg list(&m_host, &m_user, SysDB());
    list.ReBuildList({Case(kReported, 9, 3)});
    list.RunMenu(RowOf(list, kLocal));
    list.RunMenu(RowOf(list, kReported));
    list.OnSync();
    list.OnRefresh();
    EXPECT_FALSE(list.GetSyncButton()->isEnabled());
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{std::string("upload ") + kLocal,
                                                      std::string("down-report ") + kReported,
                                                      std::string("down-report ") + kReported, "refresh"}));
    // Role 3 syncs nothing.
    m_host.calls.clear();
    m_user.type = 3;
    list.OnSync();
    EXPECT_TRUE(m_host.calls.empty());
}

// A local study that has an upload row but no case in the list reads as uploading. The list is
// filled again after the refusal, so the refusal has to outlast a refill and not just change the
// text of the row on show.
TEST_F(CloudDataListDlgTest, ARefusedRegistrationShowsAsStillToUpload) {
    UploadRow(kLocal, 0, -1, "");
    CVY7DataListDlg list(&m_host, &m_user, SysDB());
    list.ReBuildList({});
    EXPECT_EQ(list.StatusKeyOf(RowOf(list, kLocal)), StatusKey::kUploading);
    list.OnGetCaseRefused(kLocal);
    list.ReBuildList({});
    EXPECT_EQ(list.StatusKeyOf(RowOf(list, kLocal)), StatusKey::kWillUpload);
    EXPECT_EQ(list.MenuOfRow(RowOf(list, kLocal)).command, MenuCommand::UploadFile);
}

// Follows one study through its results without refilling the list, so each result must update the
// row in place and its number stays valid throughout.
TEST_F(CloudDataListDlgTest, ResultsChangeTheirRowOnly) {
    UploadRow(kLocal, 0, -1, "");
    CVY7DataListDlg list(&m_host, &m_user, SysDB());
    list.ReBuildList({});
    const int local = RowOf(list, kLocal);
    list.OnGetCaseId(44, kLocal); // no upload row of case 44 yet: nothing
    EXPECT_TRUE(m_host.calls.empty());
    CCloudPatientFileDao rows(SysDB());
    // Once the upload row carries case 44, the same call that did nothing before fills in the case
    // id and passes the case to the host.
    ASSERT_TRUE(rows.UpdateUploadRecordCaseId(std::string("{") + kLocal + "}", 44));
    list.OnGetCaseId(44, kLocal);
    EXPECT_EQ(list.StatusKeyOf(local), StatusKey::kUploading);
    EXPECT_EQ(list.RecordOf(local).caseId, 44u);
    list.OnUploadFileResult(44);
    EXPECT_EQ(list.StatusKeyOf(local), StatusKey::kUploadDone);
    // Neither case 45 nor this GUID belongs to a listed row, so both calls must leave the rows and
    // the host alone. The host was told of case 44 twice, with status 0 when it got its id and
    // with status 1 when its upload was done.
    list.OnUploadFileResult(45);
    list.OnDecompressReportDone("0A1B2C3D-0000-4000-8000-0000000000FF");
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"add 44 0", "add 44 1"}));
    list.OnDecompressReportDone(kLocal);
    EXPECT_EQ(list.StatusKeyOf(local), StatusKey::kHasBeenAnalysised);
}

} // namespace

// The decisions of the cloud dialogs: the data list's row status for both
// role tables, menu and sync, the column texts, progress and restored rows.
#include "suitecommon/cloud/dialogs/CloudDialogRules.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace QEL::Cloud::Dialogs;
using QEL::VY7::Entity::StudyDateTime;
using QEL::Win32::SYSTEMTIME;
namespace Key = StatusKey;

namespace {

// The cloud's report time as a time value, and below it the same moment as a bookkeeping row
// stores it in text. Whether the two agree decides between an analysed row and one with a new
// report.
constexpr SYSTEMTIME kReportTime{2026, 3, 0, 4, 9, 30, 0, 0};
constexpr const char* kReportText = "2026-03-04 09:30:00";

// One line of a decision table: the facts of a row and the three results expected from them. A
// colour of 0 stands for a row without highlight.
struct Case {
    const char* what;
    RowFacts facts;
    const char* key;
    std::uint32_t colour;
    bool counted;
};

// An absent upload or download row is an empty optional, which differs from a row in state 0. The
// report time is the same for every case, so the tables vary only the time kept in the bookkeeping
// row.
RowFacts Facts(int role, std::uint32_t status, bool local, std::optional<BookRow> upload = {},
               std::optional<BookRow> download = {}, std::vector<StudyDateTime> analyses = {}) {
    RowFacts f;
    f.role = role;
    f.status = status;
    f.local = local;
    f.upload = std::move(upload);
    f.download = std::move(download);
    f.cloudAnalyses = std::move(analyses);
    f.reportTime = kReportTime;
    return f;
}

void Check(const Case& c) {
    const RowStatus row = DecideRowStatus(c.facts);
    EXPECT_EQ(row.key, c.key) << c.what;
    EXPECT_EQ(row.colour, c.colour) << c.what;
    EXPECT_EQ(row.counted, c.counted) << c.what;
}

// At role 1, status 0 or 1 means something else when the study is not on this computer, so the
// table lists both forms.
TEST(CloudDialogRulesTest, RecordingSiteRowsFollowTheirTable) {
    const BookRow up{1, kReportText};
    const BookRow otherReport{1, "2026-03-01 08:00:00"};
    const BookRow down{0, ""};
    // The upload row is still there, and with status 101 it would read as uploading; the refusal
    // flag has to win over it.
    RowFacts refused = Facts(1, 101, true, BookRow{-1, ""});
    refused.registrationRefused = true;
    // With status 3 the report is new only if an upload row exists and holds another time; without
    // a row there is nothing to compare, and the study reads as analysed. A local study with
    // status 2 or 7 gets the unknown key, while status 10 gets an empty one.
    const Case cases[] = {
        {"101 with upload row", Facts(1, 101, true, up), Key::kUploading, 0, false},
        {"101 without", Facts(1, 101, true), Key::kWillUpload, 0, false},
        {"101 refused registration", refused, Key::kWillUpload, 0, false},
        {"0 not local", Facts(1, 0, false), Key::kUploadingOnAnotherPc, 0, false},
        {"1 not local", Facts(1, 1, false), Key::kCanDownloadOnNewPc, 0, false},
        {"7 not local", Facts(1, 7, false), Key::kCanDownloadOnNewPc, 0, false},
        {"3 not local, download row", Facts(1, 3, false, {}, down), Key::kDownloadingOnNewPc, 0, false},
        {"0 local", Facts(1, 0, true), Key::kUploading, 0, false},
        {"1 local", Facts(1, 1, true), Key::kUploadDone, 0, false},
        {"3 local, same report time", Facts(1, 3, true, up), Key::kHasBeenAnalysised, 0, false},
        {"3 local, other report time", Facts(1, 3, true, otherReport), Key::kHasNewReport, kRed, true},
        {"3 local, no upload row", Facts(1, 3, true), Key::kHasBeenAnalysised, 0, false},
        {"2 local", Facts(1, 2, true), Key::kUnknown, 0, false},
        {"7 local", Facts(1, 7, true), Key::kUnknown, 0, false},
        {"10", Facts(1, 10, true), "", 0, false},
    };
    for (const auto& c : cases)
        Check(c);
}

// At role 2 the state of the download row decides as much as the cloud status. With status 1,
// states 0 and 1 are still downloading, 2 is done and 3 contradicts the cloud; with status 3, only
// state 3 fits.
TEST(CloudDialogRulesTest, ReadingSiteRowsFollowTheirTable) {
    // Analyses are set at noon, so a report time at midnight falls clearly before or after them.
    const auto day = [](int d) { return StudyDateTime::FromParts(2026, 3, d, 12, 0, 0); };
    const std::vector<StudyDateTime> one{day(5)};
    // In state 3 the report time is held against each analysis. A report of 6 March covers the
    // analysis of 5 March; one of 4 March covers that of 2 March but not that of 5 March, and one
    // later analysis is enough to ask for an upload. An empty time means that no report was sent,
    // while an unreadable one counts as sent, so the report is not offered again.
    const Case cases[] = {
        {"101", Facts(2, 101, true), Key::kLocalFile, 0, false},
        {"0", Facts(2, 0, false), Key::kUploadingOnPhysicianPc, 0, false},
        {"1 no download row", Facts(2, 1, false), Key::kCanDownload, kRed, true},
        {"1 state 0", Facts(2, 1, false, {}, BookRow{0, ""}), Key::kDownloading, 0, false},
        {"1 state 1", Facts(2, 1, true, {}, BookRow{1, ""}), Key::kDownloading, 0, false},
        {"1 state 2 analysed", Facts(2, 1, true, {}, BookRow{2, ""}, one), Key::kHasReportToUpload, kTeal,
         true},
        {"1 state 2 not analysed", Facts(2, 1, true, {}, BookRow{2, ""}), Key::kDownloadDone, kRed, true},
        {"1 state 3", Facts(2, 1, true, {}, BookRow{3, ""}), Key::kCloudReportFlagError, 0, false},
        {"3 no download row", Facts(2, 3, true), Key::kDownloadRecordLose, 0, false},
        {"3 state 2", Facts(2, 3, true, {}, BookRow{2, ""}, one), Key::kLocalReportFlagError, 0, false},
        {"3 state 3 not analysed", Facts(2, 3, true, {}, BookRow{3, ""}), Key::kReportLose, 0, false},
        {"3 state 3, no report sent", Facts(2, 3, true, {}, BookRow{3, ""}, one), Key::kHasReportToUpload,
         kTeal, true},
        {"3 state 3, report after every analysis",
         Facts(2, 3, true, {}, BookRow{3, "2026-03-06 00:00:00"}, one), Key::kHasUploadReport, 0, false},
        {"3 state 3, an analysis after the report",
         Facts(2, 3, true, {}, BookRow{3, "2026-03-04 00:00:00"}, {day(2), day(5)}), Key::kHasReportToUpload,
         kTeal, true},
        {"3 state 3, unreadable report time", Facts(2, 3, true, {}, BookRow{3, "yesterday"}, one),
         Key::kHasUploadReport, 0, false},
        {"7 local", Facts(2, 7, true), Key::kFileHasBeenDeleted, 0, false},
        {"7 not local", Facts(2, 7, false), Key::kFileHasBeenDeleted, 0, false},
        {"role 3 reads as the reading site", Facts(3, 1, false), Key::kCanDownload, kRed, true},
    };
    for (const auto& c : cases)
        Check(c);
}

// The middle row keeps its default colour and flag, so two of the three rows count. An empty list
// gives 0.
TEST(CloudDialogRulesTest, PendingCountCountsTheHighlightedRows) {
    EXPECT_EQ(PendingCount({}), 0);
    EXPECT_EQ(
        PendingCount(
            {{Key::kCanDownload, kRed, true}, {Key::kLocalFile}, {Key::kHasReportToUpload, kTeal, true}}),
        2);
}

// In this table the sync moves reports only: new files are left to the menu. The two sites mirror
// each other, as role 1 fetches reports and role 2 sends them, and a key that belongs to the other
// role gives nothing. Role 3 has the menu of role 2 but no sync.
TEST(CloudDialogRulesTest, MenuAndSyncFollowStatusAndRole) {
    const struct {
        int role;
        const char* key;
        MenuCommand menu;
        SyncAction sync;
    } cases[] = {
        {1, Key::kWillUpload, MenuCommand::UploadFile, SyncAction::None},
        {1, Key::kUploading, MenuCommand::None, SyncAction::None},
        {1, Key::kUploadDone, MenuCommand::None, SyncAction::None},
        {1, Key::kCanDownloadOnNewPc, MenuCommand::DownloadFile, SyncAction::None},
        {1, Key::kDownloadingOnNewPc, MenuCommand::None, SyncAction::None},
        {1, Key::kHasNewReport, MenuCommand::DownloadReport, SyncAction::DownloadReport},
        {1, Key::kHasReportToUpload, MenuCommand::None, SyncAction::None},
        {2, Key::kCanDownload, MenuCommand::DownloadFile, SyncAction::None},
        {2, Key::kHasReportToUpload, MenuCommand::UploadReport, SyncAction::UploadReport},
        {2, Key::kHasNewReport, MenuCommand::None, SyncAction::None},
        {3, Key::kHasReportToUpload, MenuCommand::UploadReport, SyncAction::None},
        {3, Key::kHasNewReport, MenuCommand::None, SyncAction::None},
        {2, "", MenuCommand::None, SyncAction::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuFor(c.role, c.key).command, c.menu) << c.role << " " << c.key;
        EXPECT_EQ(SyncFor(c.role, c.key), c.sync) << c.role << " " << c.key;
    }
    EXPECT_EQ(MenuFor(2, Key::kHasReportToUpload).key, "cloud_platform_data_list_dlg_menu_upload");
}

// A size moves to the next unit only when it exceeds the limit: 1048576 bytes are still
// "1024.0KB", and one byte more gives "1.00MB". KB shows one decimal, MB and GB two.
TEST(CloudDialogRulesTest, ColumnTexts) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } sizes[] = {{0, "0B"},           {1024, "1024B"},       {1025, "1.0KB"}, {1048576, "1024.0KB"},
                 {1048577, "1.00MB"}, {1073741825, "1.00GB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(TurnByteToStr(s.bytes), s.text) << s.bytes;
    // Two seconds are taken off the duration, and the result stops at zero, so 1 gives "00:00:00"
    // and does not go negative.
    EXPECT_EQ(DurationText(3602), "01:00:00");
    EXPECT_EQ(DurationText(1), "00:00:00");
    EXPECT_EQ(DurationText(0), "00:00:00");
    // The hours do not wrap at a day: 90002 - 2 = 90000 seconds, which is 25 hours.
    EXPECT_EQ(DurationText(90002), "25:00:00");
    EXPECT_EQ(RecordTimeText({2026, 3, 0, 1, 10, 0, 0, 0}), "2026-03-01 10:00:02");
    // The two seconds added to the start carry through every field: 23:59:59 on 31 December
    // becomes 00:00:01 on 1 January of the next year.
    EXPECT_EQ(RecordTimeText({2026, 12, 0, 31, 23, 59, 59, 0}), "2027-01-01 00:00:01");
    // A time that is all zero gives an empty text, not a date made from zeros.
    EXPECT_EQ(RecordTimeText({}), "");
    EXPECT_EQ(CloudDeviceName(0x4), "J8 Pro");
    // The family of this code is not a known one, yet the column still gets a name.
    EXPECT_EQ(CloudDeviceName(0x90001), "J8");
}

// The total comes first and the amount done second. A total of 0 must not be divided by: it gives
// 0 when nothing was moved and 1 otherwise. Beyond that the result is held between 0 and 1, so 150
// of 100 is 1 and -1 is 0.
TEST(CloudDialogRulesTest, ProgressFraction) {
    EXPECT_FLOAT_EQ(ProgressFraction(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(ProgressFraction(200, 50), 0.25f);
    EXPECT_FLOAT_EQ(ProgressFraction(100, 150), 1.0f);
    EXPECT_FLOAT_EQ(ProgressFraction(0, 10), 1.0f);
    EXPECT_FLOAT_EQ(ProgressFraction(100, -1), 0.0f);
}

// For role 1 an upload row returns with status 0 if the second flag is set, while status 101 needs
// the first flag too. For role 2 the download state decides under status 1: 0 and 1 are unfinished
// and return, 2 is complete and does not.
TEST(CloudDialogRulesTest, RestoredRowsWhenTheTransferDialogOpens) {
    EXPECT_EQ(RestoreRowFor(1, 0, false, true, {}), RestoredRow::Upload);
    EXPECT_EQ(RestoreRowFor(1, 0, false, false, {}), RestoredRow::None);
    EXPECT_EQ(RestoreRowFor(1, 101, true, true, {}), RestoredRow::Upload);
    EXPECT_EQ(RestoreRowFor(1, 101, false, true, {}), RestoredRow::None);
    EXPECT_EQ(RestoreRowFor(1, 1, true, true, {}), RestoredRow::None);
    EXPECT_EQ(RestoreRowFor(2, 1, false, false, 0), RestoredRow::Download);
    EXPECT_EQ(RestoreRowFor(2, 1, false, true, 1), RestoredRow::Download);
    EXPECT_EQ(RestoreRowFor(2, 1, false, true, 2), RestoredRow::None);
    EXPECT_EQ(RestoreRowFor(2, 1, false, false, std::nullopt), RestoredRow::None);
    EXPECT_EQ(RestoreRowFor(2, 3, false, true, 0), RestoredRow::None);
}

// Rows 0 and 1 share case id 7, and the search returns the first. GUIDs are compared with letter
// case, so the lower-case form is not found and gives -1.
TEST(CloudDialogRulesTest, RowsAreFoundByCaseIdAndGuid) {
    std::vector<_CloudPatientFile> rows(3);
    rows[1].caseId = 7;
    // 37 bytes are the 36 characters of a GUID and its terminator.
    std::memcpy(rows[2].guid, "0A1B2C3D-0000-4000-8000-000000000001", 37);
    rows[0].caseId = 7;
    EXPECT_EQ(FindRowByCaseId(rows, 7), 0);
    EXPECT_EQ(FindRowByCaseId(rows, 8), -1);
    EXPECT_EQ(FindRowByGuid(rows, "0A1B2C3D-0000-4000-8000-000000000001"), 2);
    EXPECT_EQ(FindRowByGuid(rows, "0a1b2c3d-0000-4000-8000-000000000001"), -1);
}

} // namespace

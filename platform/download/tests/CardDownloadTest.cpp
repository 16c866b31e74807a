// Card download (kind 0) through the real SD- and TF-card reader plug-ins on
// card images made by mkcard, with a host that records its calls.

#include "platform/download/CDeviceDataDownloadDlg.h"
#include "platform/download/CPluginJob.h"
#include "platform/download/tests/DownloadFixture.h"

#include <QTreeWidget>

#include <fstream>

namespace fs = std::filesystem;

namespace QEL::Download::Test {
namespace {

using CardDownload = DownloadTest;

// One row per reader plug-in: what mkcard is told to make and the record numbers the listing must
// then show.
struct CardCase {
    const char* name;
    const char* arguments;
    CardKind kind;
    std::vector<int> numbers; // newest first
};

const CardCase kCards[] = {
    {"sd", "sd --model J8 --records 2 --seconds 60", CardKind::Sd, {2, 1}},
    {"tf", "tf --variant B --records 2 --seconds 30", CardKind::Tf, {2, 1}},
};

// Runs each kind of card through the full path: ReadCardFolder makes the listing, a
// CCardDownloadJob converts one of its records, and the host's call log shows what the job asked
// for.
TEST_F(CardDownload, EachReaderListsConvertsAndRegistersTheChosenRecord) {
    for (const CardCase& c : kCards) {
        SCOPED_TRACE(c.name);
        const fs::path card = Card(c.name, c.arguments);
        const CardListing listing = ReadCardFolder(card);
        ASSERT_TRUE(listing.errorKey.empty()) << listing.errorKey << " " << listing.detail;
        EXPECT_EQ(listing.kind, c.kind);
        EXPECT_EQ(listing.indexPath, card / "CARD.idx");
        std::vector<int> numbers;
        for (const CardRecord& record : listing.records) {
            numbers.push_back(record.number);
            EXPECT_TRUE(record.available);
            EXPECT_TRUE(record.startValid);
            EXPECT_GT(record.seconds, 0);
        }
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_NE(listing.identity.deviceCode, 0);

        auto host = std::make_shared<CRecordingHost>(m_dir / (std::string(c.name) + "-records"));
        // The listing runs 2, 1, so back() is record 1. Taking the last entry shows that the job
        // converts the record it was given and not simply the first one listed.
        CCardDownloadJob job(listing, listing.records.back(), host);
        const JobOutcome outcome = job.Run();
        ASSERT_TRUE(outcome.complete) << outcome.messageKey << " " << outcome.detail;
        // After a complete download, detail holds the recording folder. It must be the same path
        // that RegisterRecord received, and the exact two-entry log also rules out a discard.
        const fs::path recording = outcome.detail;
        EXPECT_EQ(host->calls, (std::vector<std::string>{"prepare " + std::to_string(c.numbers.back()),
                                                         "register " + recording.string()}));
        EXPECT_TRUE(fs::exists(recording / "Signal.time")) << recording;
        EXPECT_EQ(job.Percent(), 100);
    }
}

// Ends a download early in three ways: by a stop, by a failed conversion and by a refused
// registration. In each case discard must be the host's last call, and the message key must name
// the cause.
TEST_F(CardDownload, AnUnfinishedDownloadIsDiscardedAndNeverRegistered) {
    const fs::path card = Card("sd", "sd --model J8 --records 2 --seconds 60");
    const CardListing listing = ReadCardFolder(card);
    ASSERT_EQ(listing.records.size(), 2u);
    struct Case {
        const char* name;
        int number;
        int stopAt;
        bool refuse;
        const char* key;
    } cases[] = {
        {"stopped", 1, 1, false, "download_card_stopped"},
        {"record not on the card", 7, 0, false, "download_card_convert_failed"},
        {"registration refused", 1, 0, true, "download_card_register_failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a root folder of its own, so that leftovers of one case cannot show up in
        // the emptiness check of another.
        auto host = std::make_shared<CRecordingHost>(m_dir / (std::string("records-") + c.name));
        host->refuseRegistration = c.refuse;
        CardRecord record = listing.records.back();
        // Only the number changes in this copy; the record still counts as available. Number 7, on
        // a card that holds 1 and 2, therefore gets as far as the conversion and fails there,
        // instead of being turned away at the start like an unavailable record.
        record.number = c.number;
        CCardDownloadJob job(listing, record, host);
        // A value of 0 must mean no stop at all, because the two other failure cases pass it and
        // expect stopped to be false.
        job.Progress().StopAtReport(c.stopAt);
        const JobOutcome outcome = job.Run();
        EXPECT_FALSE(outcome.complete);
        EXPECT_EQ(outcome.stopped, c.stopAt != 0);
        EXPECT_EQ(outcome.messageKey, c.key);
        ASSERT_FALSE(host->calls.empty());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. DiscardRecord removes the record1 folder but leaves the root above it, which
        // is_empty needs to find.
        EXPECT_EQ(host->calls.back().rfind("discard ", 0), 0u) << host->calls.back();
        // Whatever the host made for the record is gone again.
        EXPECT_TRUE(fs::is_empty(m_dir / (std::string("records-") + c.name)));
    }
}

// A damaged SD index entry is listed in its place as damaged, cannot be
// chosen for a download, and the records around it stay downloadable.
TEST_F(CardDownload, ADamagedIndexEntryIsListedAndNeverDownloaded) {
    // The three records are listed 3, 2, 1, so erasing entry 2 puts the damaged one in the middle,
    // at index 1, with a sound record on either side.
    const fs::path card = Card("sd-damaged", "sd --model J8 --records 3 --seconds 20 --erase-entry 2");
    const CardListing listing = ReadCardFolder(card);
    ASSERT_EQ(listing.records.size(), 3u);
    EXPECT_FALSE(listing.records[0].damaged);
    EXPECT_TRUE(listing.records[1].damaged);
    EXPECT_FALSE(listing.records[1].available);
    EXPECT_FALSE(listing.records[1].startValid);
    EXPECT_EQ(listing.records[2].number, 1);

    auto host = std::make_shared<CRecordingHost>(m_dir / "records");
    // The job itself must refuse the damaged record, whatever a dialog allows, and do so before
    // PrepareRecord: the host's log stays empty.
    CCardDownloadJob refused(listing, listing.records[1], host);
    EXPECT_EQ(refused.Run().messageKey, "download_card_unavailable");
    EXPECT_TRUE(host->calls.empty());

    // The dialog takes no host argument, so the host has to be installed in the module first.
    // TearDown removes it again.
    SetDownloadHost(host);
    CDeviceDataDownloadDlg dialog(CDeviceDataDownloadDlg::kDeviceDownload, L"", nullptr);
    ASSERT_TRUE(dialog.SetCardFolder(card));
    QTreeWidget* list = dialog.GetRecordList();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // No language is loaded here: the text is its key.
    EXPECT_EQ(list->topLevelItem(1)->text(0).toStdString(), "download_card_damaged");
    EXPECT_TRUE(list->topLevelItem(1)->isDisabled());
    // Row 2 is record 1, the sound neighbour below the damaged entry.
    list->setCurrentItem(list->topLevelItem(2));
    ASSERT_TRUE(dialog.StartJob());
    dialog.WaitForJob();
    EXPECT_TRUE(dialog.GetLastOutcome().complete) << dialog.GetStatusText().toStdString();
}

// A missing folder and a folder without an index share one key, while an index that is present but
// cannot be read has its own.
TEST_F(CardDownload, FoldersWithoutAReadableIndexSayWhy) {
    fs::create_directories(m_dir / "empty");
    fs::create_directories(m_dir / "garbage");
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before ReadCardFolder opens it.
    std::ofstream(m_dir / "garbage" / "CARD.idx") << "not an index";
    EXPECT_EQ(ReadCardFolder(m_dir / "empty").errorKey, "download_card_no_index");
    EXPECT_EQ(ReadCardFolder(m_dir / "missing").errorKey, "download_card_no_index");
    const CardListing garbage = ReadCardFolder(m_dir / "garbage");
    EXPECT_EQ(garbage.errorKey, "download_card_unreadable");
    EXPECT_TRUE(garbage.records.empty());
}

// Without a host the job must report a message key rather than call through the null pointer.
TEST_F(CardDownload, NoHostNoDownload) {
    const fs::path card = Card("sd", "sd --model J8 --records 1 --seconds 30");
    const CardListing listing = ReadCardFolder(card);
    ASSERT_EQ(listing.records.size(), 1u);
    CCardDownloadJob job(listing, listing.records.front(), nullptr);
    EXPECT_EQ(job.Run().messageKey, "download_card_no_host");
    // No host is installed in this test, and the dialog must already say something about its state
    // when it has just been built.
    CDeviceDataDownloadDlg dialog(CDeviceDataDownloadDlg::kDeviceDownload, L"", nullptr);
    EXPECT_FALSE(dialog.GetStatusText().isEmpty());
}

TEST_F(CardDownload, DialogListsTheCardAndDownloadsTheSelectedRow) {
    const fs::path card = Card("tf", "tf --variant A --records 3 --seconds 20");
    // The test keeps its own reference to the host it shares with the module, so it can read the
    // call log after the dialog has used it.
    auto host = std::make_shared<CRecordingHost>(m_dir / "records");
    SetDownloadHost(host);
    CDeviceDataDownloadDlg dialog(CDeviceDataDownloadDlg::kDeviceDownload, L"", nullptr);
    ASSERT_TRUE(dialog.SetCardFolder(card));
    QTreeWidget* list = dialog.GetRecordList();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "3");
    EXPECT_FALSE(dialog.StartJob()); // nothing chosen yet
    // The rows run 3, 2, 1, so row 1 stands for record 2, which is why the log below has to begin
    // with "prepare 2".
    list->setCurrentItem(list->topLevelItem(1));
    ASSERT_TRUE(dialog.StartJob());
    // The outcome and the host's log, which has no lock of its own, are read only after this wait.
    dialog.WaitForJob();
    ASSERT_TRUE(dialog.GetLastOutcome().complete) << dialog.GetStatusText().toStdString();
    EXPECT_EQ(host->calls.front(), "prepare 2");
    // Two calls are prepare and register; a discard would make a third.
    EXPECT_EQ(host->calls.size(), 2u);
}

} // namespace
} // namespace QEL::Download::Test

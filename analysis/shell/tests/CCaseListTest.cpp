// The case list behind the case dialog: repaired and trimmed rows, the
// analysed filter, and the OK that chooses a case or offers to delete it.

#include "foundation/devicemodels/DeviceModels.h"
#include "analysis/shell/CCaseList.h"
#include "analysis/shell/CStudyMessages.h"

#include "CaseRoot.h"
#include "FileFlags.h"
#include "ScriptedSink.h"
#include "StudyFiles.h"
#include "TextKeys.h"

#include "platform/langpack/CQelLangPack.h"
#include "studystore/CAnalysisDataDao.h"
#include "buffer/CRecordingLock.h"
#include "buffer/tests/AnotherUser.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>

using namespace QEL::VY7::Analysis;
using QEL::VY7::Entity::Patient;
namespace fs = std::filesystem;

namespace {

// Reads the length straight from the system database, so a test sees what was stored, not the
// trimmed value a list row shows. A case without a row there makes at(0) throw instead of
// comparing an empty text.
std::string SystemDuration(CaseRoot& root, const Patient& p) {
    return StudyFiles::Rows(root.SysDb(),
                            "SELECT Duration FROM PatientBasicInfo WHERE GUID = '" + p.GUID + "'")
        .at(0);
}

// A 100-second recording whose patient row has no length yet.
Patient AddCaseWithoutDuration(CaseRoot& root) {
    CaseSpec spec;
    spec.seconds = 100;
    // Zero is what makes Load take the length from the recording; a stored length other than zero
    // is kept even when it differs from the recording.
    spec.storedDuration = 0;
    spec.only = {21};
    return root.AddCase(spec);
}

} // namespace

// One case as it is written to disk and the texts its row must show. The first fields go into the
// CaseSpec, the last three are compared with the CaseListRow.
struct ListedCase {
    const char* name;
    // The low part selects the kind of source and 0x10000 adds the cloud text in front of it:
    // 0x10001 shows the cloud text, a space and the text of kind 1.
    int dataSource;
    // Length of the recording itself. It reaches the shown duration only when stored is 0.
    int seconds;
    // Seconds in the patient row before the list is loaded, still without the trim.
    std::uint32_t stored;
    const char* start;
    const char* duration;
    const char* dataSourceText;
};

class CaseListRows : public ::testing::TestWithParam<ListedCase> {};

// Loads a single case and compares its row with the parameter, then filters it out and in again to
// see that the shown values do not drift.
TEST_P(CaseListRows, ShowsTheTrimmedStartAndDurationAndTheDataSource) {
    const ListedCase& c = GetParam();
    CaseRoot root;
    CaseSpec spec;
    spec.dataSource = c.dataSource;
    spec.seconds = c.seconds;
    spec.storedDuration = c.stored;
    spec.only = {21, 6};
    root.AddCase(spec);
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    ASSERT_EQ(list.Rows().size(), 1u);
    const CaseListRow& row = list.Rows()[0];
    EXPECT_EQ(row.startTime, c.start);
    EXPECT_EQ(row.duration, c.duration);
    EXPECT_EQ(row.dataSource, c.dataSourceText);
    // Expected texts are language keys, not translated words, so they hold whatever a language
    // file says.
    EXPECT_EQ(row.gender, "Public_Gender_Male");
    EXPECT_EQ(row.downloadTime, "2024-03-02 07:30:00");
    // Listing again shows the same values.
    list.SetFilter(true, false);
    // Both boxes are on again, so the case gets its row a second time. A trim written back into
    // the loaded case would be taken twice here and show 22:00:04 and 00:00:56 for a 60-second
    // case.
    list.SetFilter(true, true);
    EXPECT_EQ(list.Rows()[0].startTime, c.start);
    EXPECT_EQ(list.Rows()[0].duration, c.duration);
    EXPECT_TRUE(sink.Asked().empty());
}

// The trim moves the start two seconds later and takes two seconds off the length, stopping at
// zero: 60 gives 00:00:58, 1 gives 00:00:00, and 90000 gives 89998 seconds, or 24:59:58. With 0
// stored, the 100 recorded seconds count and give 00:01:38. The unknown kind 9 adds no text of its
// own, which leaves the space after the cloud text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaseListRows,
    ::testing::Values(ListedCase{"PcRecordingStartsAtItsDownloadTime", 1, 60, 60, "2024-03-02 07:30:02",
                                 "00:00:58", "ANALYSIS_Dlg_DataSource_PC"},
                      // A downloaded study keeps the night's start; its download time is bookkeeping.
                      ListedCase{"DownloadedPcRecordingKeepsTheNightsStart", 0x10001, 60, 60,
                                 "2024-03-01 22:00:02", "00:00:58",
                                 "ANALYSIS_Dlg_DataSource_Cloud ANALYSIS_Dlg_DataSource_PC"},
                      ListedCase{"CardDownloadStartsAtItsStartTime", 2, 60, 60, "2024-03-01 22:00:02",
                                 "00:00:58", "ANALYSIS_Dlg_DataSource_Device"},
                      ListedCase{"OneStoredSecondShowsZero", 3, 60, 1, "2024-03-01 22:00:02", "00:00:00",
                                 "ANALYSIS_Dlg_DataSource_Comm"},
                      ListedCase{"ZeroStoredSecondsAreReadFromTheRecording", 4, 100, 0, "2024-03-01 22:00:02",
                                 "00:01:38", "ANALYSIS_Dlg_DataSource_Convert"},
                      ListedCase{"AnUnknownKindShowsOnlyTheCloudText", 0x10009, 60, 60, "2024-03-01 22:00:02",
                                 "00:00:58", "ANALYSIS_Dlg_DataSource_Cloud "},
                      ListedCase{"NightsOfMoreThanADayKeepTheirHours", 2, 60, 90000, "2024-03-01 22:00:02",
                                 "24:59:58", "ANALYSIS_Dlg_DataSource_Device"}),
    [](const auto& info) { return std::string(info.param.name); });

// Load alone makes the repair; no case is chosen. The databases get the full 100 seconds as
// 00:01:40, while the row for such a case shows 00:01:38. Storing the trimmed value would shorten
// the case again at each listing.
TEST(CaseListTest, StoresADurationRepairedFromTheRecordingInBothDatabases) {
    CaseRoot root;
    const Patient p = AddCaseWithoutDuration(root);
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_EQ(SystemDuration(root, p), "00:01:40");
    EXPECT_EQ(
        StudyFiles::Rows(CaseRoot::RecordFolder(p) / "PersonalDB", "SELECT Duration FROM PatientBasicInfo")
            .at(0),
        "00:01:40");
}

// While its night is recorded a case is listed, but the part recorded so far
// is neither opened (nor so analysed), nor deleted, nor stored as its length.
TEST(CaseListTest, ANightBeingRecordedIsRefusedUntilItsRecordingEnds) {
    CaseRoot root;
    const Patient p = AddCaseWithoutDuration(root);
    // Lives outside the block below, so the lock is held for the whole life of the first list and
    // is given up only by the explicit Release.
    QEL::VY7::Buffer::CRecordingLock recording;
    ASSERT_TRUE(recording.Acquire(CaseRoot::RecordFolder(p)));
    {
        // The one answer goes to the message that the case is being recorded. A repair or deletion
        // question after it would show up in the compared keys.
        ScriptedSink sink({ScriptedSink::Answer::Ok});
        CCaseList list(root.AppPath(), sink, Keys());
        ASSERT_EQ(list.Load(), 1);
        // A part length must not be stored now: being other than zero, it would pass for the real
        // length later and the repair would never run.
        EXPECT_EQ(SystemDuration(root, p), "00:00:00");
        EXPECT_EQ(list.Choose(list.FindRow(p.GUID)), CCaseList::ChooseResult::BeingRecorded);
        EXPECT_EQ(sink.Keys(), std::vector<std::string>{CStudyMessages::CaseBeingRecorded().textKey});
        EXPECT_EQ(list.GetChosen(), nullptr);
        // Refusing the case leaves its row in the list, so it can be chosen once the recording has
        // ended.
        EXPECT_GE(list.FindRow(p.GUID), 0);
        EXPECT_TRUE(fs::exists(CaseRoot::RecordFolder(p) / "PC_RawData" / "Signal.time"));
    }
    // The second list is loaded only after the release, because the missing length is repaired
    // during Load. The same case then opens without a question.
    recording.Release();
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_EQ(SystemDuration(root, p), "00:01:40");
    EXPECT_EQ(list.Choose(list.FindRow(p.GUID)), CCaseList::ChooseResult::Chosen);
    EXPECT_TRUE(sink.Asked().empty());
}

// A single Load has to bring three places into agreement: the listed row, the system database and
// the case's own PersonalDB.
TEST(CaseListTest, MarksACaseWithAnalysesAsAnalysedInBothDatabases) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    root.AddDefaultAnalysis(p, kDeviceJ8);
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_TRUE(list.Rows().at(0).analysed);
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT AnalysisStatus FROM PatientBasicInfo").at(0), "1");
    EXPECT_EQ(StudyFiles::Rows(CaseRoot::RecordFolder(p) / "PersonalDB",
                               "SELECT AnalysisStatus FROM PatientBasicInfo")
                  .at(0),
              "1");
}

TEST(CaseListTest, TheCheckBoxesFilterByAnalysedState) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient analysed = root.AddCase(spec);
    root.AddCase(spec);
    root.AddDefaultAnalysis(analysed, kDeviceJ8);
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    // The result is 1 although two cases are there: it tells success, not the number of cases. A
    // list that cannot be read gives 0.
    ASSERT_EQ(list.Load(), 1);
    // The fields stand in the order of SetFilter's parameters: cases without analyses first,
    // analysed ones second.
    struct Filter {
        bool notEvaluated;
        bool evaluated;
        std::size_t rows;
    };
    // The pair with both boxes off has to stay last: it leaves the list empty, which the Choose(0)
    // after the loop relies on.
    for (const Filter f :
         {Filter{true, true, 2}, Filter{false, true, 1}, Filter{true, false, 1}, Filter{false, false, 0}}) {
        // The filter works on the cases already loaded, so no Load is needed between two filters.
        list.SetFilter(f.notEvaluated, f.evaluated);
        ASSERT_EQ(list.Rows().size(), f.rows) << f.notEvaluated << f.evaluated;
        // A row's position is not its case's position once the filter hides something, so the way
        // back to the case goes through caseIndex.
        for (const CaseListRow& row : list.Rows())
            EXPECT_EQ(row.analysed, list.Cases()[row.caseIndex].GUID == analysed.GUID);
    }
    // No row listed: OK says that nothing is chosen.
    EXPECT_EQ(list.Choose(0), CCaseList::ChooseResult::NoSelection);
    // Row 0 lies past the end of the empty list. Choose answers that with a message instead of
    // reading a row.
    EXPECT_EQ(sink.Keys(), std::vector<std::string>{CStudyMessages::NoCaseSelected().textKey});
    EXPECT_EQ(list.GetChosen(), nullptr);
}

// Two cases are listed and the second one added is chosen, so a list that returned the first case
// whatever the row would fail.
TEST(CaseListTest, ChoosesACaseWhoseRecordingAndPersonalDatabaseAreThere) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    root.AddCase(spec);
    const Patient second = root.AddCase(spec);
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    // The row is looked up by GUID, so the test does not depend on the order of the list. FindRow
    // gives -1 for a case that is not listed, hence the check before Choose.
    const int row = list.FindRow(second.GUID);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list.Choose(row), CCaseList::ChooseResult::Chosen);
    ASSERT_NE(list.GetChosen(), nullptr);
    EXPECT_EQ(list.GetChosen()->GUID, second.GUID);
    EXPECT_TRUE(sink.Asked().empty());
}

// The ways a damaged case is answered: the repair is offered before any
// deletion, and the deletion question is asked only after the repair was
// declined or failed (or cannot help).
struct DamagedCase {
    const char* name;
    // Runs after the case has been created and before the list is loaded.
    std::function<void(const Patient&)> damage;
    // Used up in the order in which the sink is asked; a plain message takes an answer as well as
    // a question does.
    std::deque<ScriptedSink::Answer> answers;
    CCaseList::ChooseResult result;
    // Keys of everything shown to the user, in order, messages included.
    std::vector<std::string> asked;
    bool recordFolderKept;
    // Looked at only when the record folder is kept.
    bool timeFileAfter;
};

// GoogleTest finds this function by the namespace of DamagedCase and prints the name for a failing
// parameter instead of the bytes of the struct.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes only the time index. The channel files stay, and the repair rebuilds the index from them.
void RemoveTimeFile(const Patient& p) {
    fs::remove(CaseRoot::RecordingFolder(p) / "Signal.time");
}

// The keys are spelled out here, not taken from CStudyMessages, so a key changed there is noticed
// by these tests.
constexpr const char* kRepair = "ANALYSIS_RECORDING_REPAIR_QUESTION";
constexpr const char* kNotRepaired = "ANALYSIS_RECORDING_NOT_REPAIRED";
constexpr const char* kDelete = "ANALYSIS_CASE_DELETE_QUESTION";
using Answer = ScriptedSink::Answer;

class DamagedCaseChoice : public ::testing::TestWithParam<DamagedCase> {};

// Damages one of two cases, chooses it with the scripted answers, and then checks the questions,
// the files, the chosen case and the list against the parameter.
TEST_P(DamagedCaseChoice, OffersTheRepairBeforeTheDeletion) {
    const DamagedCase& c = GetParam();
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21, 6};
    spec.seconds = 30;
    // An undamaged neighbour: its folder and its row must survive whatever happens to the other
    // case.
    const Patient kept = root.AddCase(spec);
    const Patient p = root.AddCase(spec);
    c.damage(p);
    const fs::path recording = CaseRoot::RecordingFolder(p);
    // Measured after the damage and before the list touches the case, so a difference can only
    // come from loading or choosing.
    std::map<std::string, std::uintmax_t> channelSizes;
    for (const auto& entry : fs::directory_iterator(recording))
        if (entry.path().extension() == ".dat")
            channelSizes[entry.path().filename().string()] = fs::file_size(entry.path());

    ScriptedSink sink(c.answers);
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_EQ(list.Choose(list.FindRow(p.GUID)), c.result);
    EXPECT_EQ(sink.Keys(), c.asked);
    // Both questions need a Cancel, since declining is what leads on from the repair to the
    // deletion, and from the deletion to keeping the case. The message about a failed repair is
    // not held to this.
    for (const StudyMessage& message : sink.Asked()) {
        if (message.textKey == kRepair || message.textKey == kDelete) {
            EXPECT_EQ(message.buttons, StudyMessageButtons::OkCancel) << message.textKey;
        }
    }
    EXPECT_EQ(fs::exists(CaseRoot::RecordFolder(p)), c.recordFolderKept);
    EXPECT_TRUE(fs::exists(CaseRoot::RecordFolder(kept)));
    // After a deletion there are no files left to measure, and file_size would throw.
    if (c.recordFolderKept) {
        EXPECT_EQ(fs::is_regular_file(recording / "Signal.time"), c.timeFileAfter);
        // Neither the repair nor a declined question takes a byte of the channels.
        for (const auto& [name, size] : channelSizes)
            EXPECT_EQ(fs::file_size(recording / name), size) << name;
    }
    if (c.result == CCaseList::ChooseResult::Chosen) {
        ASSERT_NE(list.GetChosen(), nullptr);
        EXPECT_EQ(list.GetChosen()->GUID, p.GUID);
    } else {
        EXPECT_EQ(list.GetChosen(), nullptr);
    }
    EXPECT_EQ(list.Rows().size(), c.result == CCaseList::ChooseResult::Deleted ? 1u : 2u);
    // A deleted case does not come back when the list is filtered again.
    list.SetFilter(false, false);
    // Switching both boxes off and on lists the cases afresh. The comparison holds both ways: the
    // GUID is missing exactly when the case was deleted, so a deletion that only dropped the row
    // would fail here.
    list.SetFilter(true, true);
    EXPECT_EQ(list.FindRow(p.GUID) == -1, c.result == CCaseList::ChooseResult::Deleted);
}

// In the failed repair, the first Ok accepts the repair, the second acknowledges that it did not
// work, and Cancel declines the deletion, so the result is Kept. Without its PersonalDB a case
// gets no repair offer, as rebuilding the time index would not bring the database back; the one
// Cancel then answers the deletion question.
INSTANTIATE_TEST_SUITE_P(
    CaseListTest, DamagedCaseChoice,
    ::testing::Values(
        DamagedCase{"MissingTimeIndexIsRepairedAndChosen",
                    RemoveTimeFile,
                    {Answer::Ok},
                    CCaseList::ChooseResult::Chosen,
                    {kRepair},
                    true,
                    true},
        DamagedCase{"DeclinedRepairAndDeletionKeepEverything",
                    RemoveTimeFile,
                    {Answer::Cancel, Answer::Cancel},
                    CCaseList::ChooseResult::Kept,
                    {kRepair, kDelete},
                    true,
                    false},
        DamagedCase{"DeclinedRepairThenDeletion",
                    RemoveTimeFile,
                    {Answer::Cancel, Answer::Ok},
                    CCaseList::ChooseResult::Deleted,
                    {kRepair, kDelete},
                    false,
                    false},
        DamagedCase{"FailedRepairIsToldBeforeTheDeletionQuestion",
                    [](const Patient& p) {
                        // The index has to go as well, because its absence is what brings up the
                        // repair offer.
                        RemoveTimeFile(p);
                        // No channel file carries a readable head: nothing to rebuild from.
                        for (const auto& entry : fs::directory_iterator(CaseRoot::RecordingFolder(p)))
                            if (entry.path().extension() == ".dat") {
                                // Opening for reading and writing keeps the file's contents. With
                                // out alone the file would be cut to the 512 bytes written below,
                                // instead of losing just its head.
                                std::fstream f(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
                                f.write(std::string(512, '\0').data(), 512);
                            }
                    },
                    {Answer::Ok, Answer::Ok, Answer::Cancel},
                    CCaseList::ChooseResult::Kept,
                    {kRepair, kNotRepaired, kDelete},
                    true,
                    false},
        DamagedCase{"MissingPersonalDatabaseIsOnlyAskedAboutDeletion",
                    [](const Patient& p) { fs::remove(CaseRoot::RecordFolder(p) / "PersonalDB"); },
                    {Answer::Cancel},
                    CCaseList::ChooseResult::Kept,
                    {kDelete},
                    true,
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the real English texts, unlike the tests that compare keys. Whoever rewords these two
// questions has to keep the phrases searched for here.
TEST(CaseListTest, TheDeletionQuestionSaysThatTheRecordingFilesAreDeleted) {
    QEL::LANGPACK::CQelLangPack english;
    ASSERT_TRUE(english.LoadFile(fs::path(SUITE_SOURCE_DIR) / "resources" / "lang" / "English.lang"));
    const std::string question = CStudyMessages::Text(CStudyMessages::CaseDeleteQuestion(), english);
    EXPECT_NE(question.find("recording files"), std::string::npos) << question;
    EXPECT_NE(question.find("deleted from the disk"), std::string::npos) << question;
    // The reason handed in must appear in the finished text, next to the promise that the repair
    // deletes nothing.
    const std::string repair =
        CStudyMessages::Text(CStudyMessages::CaseRecordingRepairQuestion("Signal.time is missing"), english);
    EXPECT_NE(repair.find("Signal.time is missing"), std::string::npos) << repair;
    EXPECT_NE(repair.find("nothing is deleted"), std::string::npos) << repair;
}

// A lock file another user left that this user cannot read: whether the night
// is being recorded cannot be told, and the user is told that, naming the file.
TEST(CaseListTest, AnUnreadableLockIsToldAsSuchAndTheCaseIsNotOpened) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    const fs::path lock = CaseRoot::RecordFolder(p) / QEL::VY7::Buffer::CRecordingLock::kFileName;
    // The temporary stream creates an empty file and closes it at the end of the statement, before
    // its access is changed.
    std::ofstream(lock) << "";
    BufferTest::CAnotherUser::Own(root.Root());
    BufferTest::CAnotherUser::LeaveUnreadable(lock);
    ScriptedSink sink;
    // Declared outside the block, like the sink, because both are checked after the other user's
    // scope has ended.
    CCaseList::ChooseResult chosen;
    {
        // Comes before the list, so the list is created, used and destroyed within this object's
        // scope.
        BufferTest::CAnotherUser user;
        CCaseList list(root.AppPath(), sink, Keys());
        ASSERT_EQ(list.Load(), 1);
        chosen = list.Choose(list.FindRow(p.GUID));
        EXPECT_EQ(list.GetLockProblem(), lock.string() +
                                             " cannot be read (Permission denied): whether the night "
                                             "is being recorded cannot be told");
    }
    ::chmod(lock.c_str(), 0644);
    // A lock that cannot be read counts as a night being recorded, so doubt leads to a refusal.
    // Only the message differs from that of a lock known to be held.
    EXPECT_EQ(chosen, CCaseList::ChooseResult::BeingRecorded);
    EXPECT_EQ(sink.Keys(), std::vector<std::string>{"ANALYSIS_CASE_LOCK_UNREADABLE"});
}

TEST(CaseListTest, AFailedDeletionIsReportedAndTheCaseStaysListed) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    // Without the time file, choosing the case leads to the repair offer, and declining that leads
    // to the deletion question.
    spec.timeFile = false;
    const Patient p = root.AddCase(spec);
    // The record folder has become a link to a folder elsewhere: never removed.
    const fs::path elsewhere = root.Root() / "elsewhere";
    fs::rename(CaseRoot::RecordFolder(p), elsewhere);
    // The link takes the record folder's old path, so the case is still found through it. A
    // deletion that followed it would empty the folder it points to.
    fs::create_directory_symlink(elsewhere, CaseRoot::RecordFolder(p));
    // Cancel declines the repair and Ok agrees to the deletion. The failure message that follows
    // has no scripted answer.
    ScriptedSink sink({Answer::Cancel, Answer::Ok});
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_EQ(list.Choose(0), CCaseList::ChooseResult::DeleteFailed);
    EXPECT_EQ(sink.Keys(), (std::vector<std::string>{kRepair, kDelete, "ANALYSIS_CASE_DELETE_FAILED"}));
    // The message says why, below its text.
    EXPECT_NE(sink.Asked().back().subject.find("is a symbolic link, not a folder of its data root"),
              std::string::npos)
        << sink.Asked().back().subject;
    EXPECT_TRUE(fs::exists(elsewhere / "PersonalDB"));
    // The patient row must stay as long as the files do; otherwise they would lie on the disk with
    // no case listed for them.
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT COUNT(*) FROM PatientBasicInfo").at(0), "1");
    EXPECT_EQ(list.Rows().size(), 1u);
}

// An analysis folder readdir may list last holds a file no one may remove:
// the deletion is refused before anything goes, the recording among them,
// and the message names what stays.
TEST(CaseListTest, ACaseThatCannotGoWholeIsNotDeletedAtAll) {
    CaseRoot root;
    // Declared after root and therefore destroyed before it. An immutable file cannot be removed
    // until its flag is cleared.
    const FileFlags::Cleared flagsCleared(root.Root());
    CaseSpec spec;
    spec.only = {21};
    spec.timeFile = false;
    const Patient p = root.AddCase(spec);
    const fs::path extra = CaseRoot::RecordFolder(p) / "Zzz";
    fs::create_directories(extra);
    std::ofstream(extra / "SingleAnalysis") << "analysis";
    // As root an immutable file; else a folder this user may not remove from.
    const bool immutable = ::geteuid() == 0 && FileFlags::Set(extra / "SingleAnalysis", FS_IMMUTABLE_FL);
    // Removing a file needs write permission on its folder, which 0555 takes away. Root is not
    // held back by that, hence the immutable flag for root.
    if (!immutable)
        ::chmod(extra.c_str(), 0555);
    std::vector<std::string> before;
    for (const auto& entry : fs::recursive_directory_iterator(CaseRoot::RecordFolder(p)))
        before.push_back(entry.path().string());
    ScriptedSink sink({Answer::Cancel, Answer::Ok});
    CCaseList list(root.AppPath(), sink, Keys());
    ASSERT_EQ(list.Load(), 1);
    EXPECT_EQ(list.Choose(0), CCaseList::ChooseResult::DeleteFailed);
    ::chmod(extra.c_str(), 0755);
    EXPECT_EQ(sink.Keys(), (std::vector<std::string>{kRepair, kDelete, "ANALYSIS_CASE_DELETE_FAILED"}));
    // The flag sits on the file, so the file is named; a missing permission sits on the folder, so
    // the folder is named.
    const std::string named = immutable ? "Zzz/SingleAnalysis cannot be removed (immutable)"
                                        : "what lies in Zzz cannot be removed (Permission denied)";
    EXPECT_NE(sink.Asked().back().subject.find(named), std::string::npos) << sink.Asked().back().subject;
    std::vector<std::string> after;
    for (const auto& entry : fs::recursive_directory_iterator(CaseRoot::RecordFolder(p)))
        after.push_back(entry.path().string());
    // Compares the paths in the order they were walked, so a single file removed before the
    // refusal would show.
    EXPECT_EQ(after, before) << "nothing of the case was removed";
    EXPECT_EQ(StudyFiles::Rows(root.SysDb(), "SELECT COUNT(*) FROM PatientBasicInfo").at(0), "1");
    EXPECT_EQ(list.Rows().size(), 1u);
}

TEST(CaseListTest, AnUnreadableSystemDatabaseIsReportedNotListedAsEmpty) {
    CaseRoot root;
    {
        // The inner block closes the stream, so all 4096 bytes are on disk before the list opens
        // the file.
        std::ofstream garbage(root.SysDb(), std::ios::binary | std::ios::trunc);
        garbage << std::string(4096, 'x');
    }
    ScriptedSink sink;
    CCaseList list(root.AppPath(), sink, Keys());
    // An empty list alone would look like a system without cases; the result 0 and the message
    // tell the two apart.
    EXPECT_EQ(list.Load(), 0);
    EXPECT_EQ(sink.Keys(), std::vector<std::string>{"ANALYSIS_CASE_LIST_READ_FAILED"});
    EXPECT_TRUE(list.Rows().empty());
}

// The analysis dialog's logic: what choosing a case writes into the context,
// the list of analyses, and opening one ("Default" prepared once).

#include "foundation/devicemodels/DeviceModels.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CAnalysisChoice.h"

#include "CaseRoot.h"
#include "FileFlags.h"
#include "ScriptedSink.h"
#include "StudyFiles.h"
#include "TextKeys.h"

#include "platform/win32/CPartialFile.h"
#include "studystore/CAnalysisDataDao.h"
#include "suitecommon/CAppConfig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace QEL::VY7::Analysis;
using QEL::VY7::Entity::Patient;
namespace fs = std::filesystem;

namespace {

// Runs the analysis dialog's logic without its window, against case folders and databases built on
// disk for each test. Constructing CAnalysisChoice already writes the chosen case into the context
// and clears abandoned partial files; Init then reads the list of analyses, and only after that
// can one be selected and opened. The choice puts its messages to a scripted sink, which gives
// preset answers and records the text keys. Results are then read back from the context, the
// folders and the databases, so the tests see what was really stored.
std::string One(const fs::path& db, const std::string& sql) {
    const auto rows = StudyFiles::Rows(db, sql);
    return rows.empty() ? std::string("(no row)") : rows.front();
}

// Opens the analysis of that name as the dialog's OK does.
CAnalysisChoice::OpenResult Open(CAnalysisChoice& choice, const std::string& name) {
    // A name that is not listed gives -1, which selects nothing.
    choice.ClickAnalysisList(choice.FindAnalysis(name));
    // Receives the index of a deleted analysis. It is dropped here; the tests about deletion call
    // the method themselves.
    int row = -1;
    return choice.OpenExistedAnalaysis(row);
}

} // namespace

// The fields up to `ventilator` describe the stored case, the rest what the context must hold
// after the choice. The two models can differ: a stored "J8 Plus" with 770 in `extra` is opened as
// "J8 Pro".
struct ChosenCase {
    const char* name;
    const char* storedModel;
    unsigned recordedType;
    std::vector<std::uint32_t> extra;
    int dataSource;
    bool ventilator;
    const char* model;
    int deviceType;
    const char* recordingFolder;
};

class AnalysisChoiceContext : public ::testing::TestWithParam<ChosenCase> {};

TEST_P(AnalysisChoiceContext, ChoosingACaseWritesItIntoTheContext) {
    const ChosenCase& c = GetParam();
    CaseRoot root;
    CaseSpec spec;
    spec.model = c.storedModel;
    spec.recordedType = c.recordedType;
    spec.extra = c.extra;
    spec.dataSource = c.dataSource;
    spec.ventilator = c.ventilator;
    // The study is two seconds shorter than its recording: 95 s give 93 s, which is the 00:01:33
    // expected below.
    spec.seconds = 95;
    const Patient p = root.AddCase(spec);
    AnalysisContext context;
    ScriptedSink sink;
    // Init is not called in this test, so the values checked below all come from the constructor.
    CAnalysisChoice choice(context, root.AppPath(), sink, Keys(), root.Chosen(p.GUID));
    EXPECT_EQ(context.m_strDeviceModel, c.model);
    EXPECT_EQ(context.m_nDeviceType, c.deviceType);
    EXPECT_EQ(context.m_strPatientFolder, CaseRoot::RecordFolder(p));
    EXPECT_EQ(context.m_strRawDataPath, CaseRoot::RecordFolder(p) / c.recordingFolder);
    EXPECT_EQ(root.AppPath().GetUsrDBPath(), CaseRoot::RecordFolder(p) / "PersonalDB");
    EXPECT_EQ(context.m_nDataSource, c.dataSource);
    EXPECT_EQ(context.m_nVtltDataPresent, c.ventilator ? 1 : 0);
    // The channel list follows the recording: three entries with ventilator data, none without.
    EXPECT_EQ(choice.GetVentilatorChannels().size(), c.ventilator ? 3u : 0u);
    EXPECT_EQ(context.m_strDuration, "00:01:33");
    EXPECT_EQ(context.m_nAdultMarker, 1);
    // Blood pressures are truncated toward zero.
    EXPECT_EQ(context.m_nWakeupDBP, 80);
    EXPECT_EQ(context.m_nWakeupSBP, 120);
    EXPECT_EQ(context.m_nHsDBP, -1);
    EXPECT_EQ(context.m_nHsSBP, 130);
}

// Each name becomes part of the test's name, so it may hold only letters and digits and must be
// unique. The J9 case has the recorded type of a J8 and still ends with type 0, because the type
// follows the model text. 0x10002 has the low part 2 and so reads SD_RawData.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalysisChoiceContext,
    ::testing::Values(
        ChosenCase{"J8PlusWithC3M2OpensAsJ8Pro",
                   "J8 Plus",
                   kDeviceJ8Plus,
                   {770},
                   1,
                   false,
                   "J8 Pro",
                   kDeviceJ8Pro,
                   "PC_RawData"},
        ChosenCase{"J8PlusWithoutEegStaysJ8Plus",
                   "J8 Plus",
                   kDeviceJ8Plus,
                   {},
                   1,
                   false,
                   "J8 Plus",
                   kDeviceJ8Plus,
                   "PC_RawData"},
        ChosenCase{
            "J8ProStaysJ8Pro", "J8 Pro", kDeviceJ8Pro, {}, 1, false, "J8 Pro", kDeviceJ8Pro, "PC_RawData"},
        ChosenCase{"CloudCardDownloadReadsSdRawData",
                   "J8",
                   kDeviceJ8,
                   {},
                   0x10002,
                   false,
                   "J8",
                   kDeviceJ8,
                   "SD_RawData"},
        ChosenCase{
            "TitrationStudyHasVentilatorData", "J8", kDeviceJ8, {}, 1, true, "J8", kDeviceJ8, "PC_RawData"},
        ChosenCase{"UnknownModelHasNoDeviceType", "J9", kDeviceJ8, {}, 1, false, "J9", 0, "PC_RawData"}),
    [](const auto& info) { return std::string(info.param.name); });

// One study for the "Default" analysis. `range` is the single expected row of IniParametersTable
// with its columns joined by '|', and `stages` is the number of rows expected in the sleep stage
// table, where 0 means that opening leaves it empty.
struct DefaultCase {
    const char* name;
    const char* model;
    unsigned deviceType;
    int seconds;
    // The stored wrist wake analysis setting; none when missing.
    std::optional<int> wristAwake;
    const char* range;
    int stages;
};

class DefaultOpening : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultOpening, PreparesTheRangeStagesAndTrendsOnceOnly) {
    const DefaultCase& c = GetParam();
    CaseRoot root;
    CaseSpec spec;
    spec.model = c.model;
    spec.recordedType = c.deviceType;
    spec.seconds = c.seconds;
    spec.only = {21, 6};
    const Patient p = root.AddCase(spec);
    root.AddDefaultAnalysis(p, c.deviceType);
    // Has to be stored before the first opening, because that is when the stages are prepared or
    // left out. Without a value nothing is written, and the last block checks what opening makes
    // of that.
    if (c.wristAwake)
        QEL::VY7::Common::CAppConfig(root.SysDb()).SaveWristAwakeAnalysisFlag(*c.wristAwake);
    const fs::path db = CaseRoot::RecordFolder(p) / "Default" / "SingleAnalysis";
    // The expected number is taken from the model's own trend table rather than written down. For
    // the J8 and J8 Pro two rows are taken off, as these studies have no ventilator recording; the
    // titration test below shows trends 19 and 21 staying when there is one. Any device type other
    // than those two falls through to the RQ600A table, so a case for a further device needs its
    // own branch here.
    const std::string modelTrends = std::to_string(
        StudyFiles::Rows(root.SysDb(),
                         "SELECT * FROM " + std::string(c.deviceType == kDeviceJ8      ? "J8TrendTable"
                                                        : c.deviceType == kDeviceJ8Pro ? "J8ProTrendTable"
                                                                                       : "RQ600ATrendTable"))
            .size() -
        (c.deviceType == kDeviceRQ600A ? 0 : 2));
    // The second round starts with a new context and choice but the same files. Preparing again
    // would add stages or trends a second time, and the unchanged counts show that it does not.
    for (int opening = 1; opening <= 2; ++opening) {
        AnalysisContext context;
        ScriptedSink sink;
        CAnalysisChoice choice(context, root.AppPath(), sink, Keys(), root.Chosen(p.GUID));
        // Init fills the list that Open searches by name, so it must succeed first.
        ASSERT_EQ(choice.Init(), 1);
        ASSERT_EQ(Open(choice, "Default"), CAnalysisChoice::OpenResult::Opened) << "opening " << opening;
        EXPECT_EQ(context.m_strAnalysisName, "Default");
        EXPECT_EQ(context.m_strAnalysisDbPath, db);
        // Opening leaves no analysis connection behind; the checks below read the file through a
        // connection of their own.
        EXPECT_FALSE(context.m_db.IsOpen(StudyDb::Analysis));
        // Comparing with a list of one row also fails if a second range row was added.
        EXPECT_EQ(StudyFiles::Rows(db, "SELECT * FROM IniParametersTable"), std::vector<std::string>{c.range})
            << "opening " << opening;
        EXPECT_EQ(One(db, "SELECT COUNT(*) FROM SleepStageLogTable"), std::to_string(c.stages));
        EXPECT_EQ(One(db, "SELECT COUNT(*) FROM TrendInfoTable"), modelTrends);
        EXPECT_TRUE(sink.Asked().empty());
    }
    // MIN and MAX over an empty table give NULL, so this check needs rows. For 841 stages the text
    // is "1-841|440": frames run from 1 to 841, the lowest and the highest stage are both 4, and
    // no row has a confirmed flag above 0.
    if (c.stages > 0) {
        EXPECT_EQ(One(db,
                      "SELECT MIN(SleepLog_FrameIndex) || '-' || MAX(SleepLog_FrameIndex) || '|' || "
                      "MIN(SleepLog_SleepStage) || MAX(SleepLog_SleepStage) || MAX(SleepLog_ConfirmedFlag) "
                      "FROM SleepStageLogTable"),
                  "1-" + std::to_string(c.stages) + "|440");
    }
    // With no setting stored beforehand, loading it after the openings succeeds and gives 1.
    // `stored` starts at -1, so the 1 can only come from the load.
    if (!c.wristAwake && c.deviceType == kDeviceRQ600A) {
        int stored = -1;
        EXPECT_EQ(QEL::VY7::Common::CAppConfig(root.SysDb()).LoadWristAwakeAnalysisFlag(stored), 1);
        EXPECT_EQ(stored, 1);
    }
}

// 25215 s of recording leave 25213 s, which is 840 whole epochs of 30 s and 841 with the begun
// one. 62 s leave 60 s, exactly 2 epochs; without the two seconds taken off it would be 3. For the
// wrist recorder the setting decides: 0 fills both stages, while the default leaves the table
// empty, as it is for the J8 Pro.
INSTANTIATE_TEST_SUITE_P(Studies, DefaultOpening,
                         ::testing::Values(DefaultCase{"SevenHoursOfAJ8", "J8", kDeviceJ8, 25215,
                                                       std::nullopt, "0|1|840|841", 841},
                                           DefaultCase{"AJ8ProKeepsItsStagesEmpty", "J8 Pro", kDeviceJ8Pro,
                                                       25215, std::nullopt, "0|1|840|841", 0},
                                           DefaultCase{"AWristRecorderWithoutWakeAnalysis", "RQ-600A",
                                                       kDeviceRQ600A, 62, 0, "0|1|2|2", 2},
                                           DefaultCase{"AWristRecorderWithWakeAnalysisByDefault", "RQ-600A",
                                                       kDeviceRQ600A, 62, std::nullopt, "0|1|2|2", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnalysisChoiceTest, OpeningDefaultOfATitrationStudyAddsTheVentilatorOnce) {
    CaseRoot root;
    CaseSpec spec;
    spec.ventilator = true;
    const Patient p = root.AddCase(spec);
    root.AddDefaultAnalysis(p, kDeviceJ8);
    const fs::path db = CaseRoot::RecordFolder(p) / "Default" / "SingleAnalysis";
    // Both rounds expect the same rows, so a second opening may neither add the ventilator's
    // channels again nor lose them.
    for (int opening = 1; opening <= 2; ++opening) {
        AnalysisContext context;
        ScriptedSink sink;
        CAnalysisChoice choice(context, root.AppPath(), sink, Keys(), root.Chosen(p.GUID));
        ASSERT_EQ(choice.Init(), 1);
        ASSERT_EQ(Open(choice, "Default"), CAnalysisChoice::OpenResult::Opened);
        // The query has no WHERE, so these three are the only channels the analysis may hold.
        EXPECT_EQ(StudyFiles::Rows(db, "SELECT WaveNumber, WaveSampleFrequency, K FROM ChannelInfoTable "
                                       "ORDER BY WaveNumber"),
                  (std::vector<std::string>{"65|1|1.0", "66|1|1.0", "67|1|1.0"}));
        // Wave 65 is tied to event type 5 alone, and with flag 0 it does not become that event's
        // current main wave.
        EXPECT_EQ(StudyFiles::Rows(db, "SELECT EventTypeNumber, WaveName, CurrentMainWaveFlag FROM "
                                       "EventTypeNumberToWaveNumberTable WHERE WaveNameNumber = 65"),
                  std::vector<std::string>{"5|Vtlt Flow|0"});
        // The ventilator's trends stay, at the ventilator recording's rate.
        EXPECT_EQ(StudyFiles::Rows(db, "SELECT WaveIndex, WaveSampleFrequency FROM TrendInfoTable WHERE "
                                       "WaveIndex IN (19, 21) ORDER BY WaveIndex"),
                  (std::vector<std::string>{"19|1", "21|1"}));
    }
}

TEST(AnalysisChoiceTest, ListsTheAnalysesAndTheNewAnalysisEntryWithTheirTips) {
    CaseRoot root;
    CaseSpec spec;
    spec.dataSource = 0x10001;
    const Patient p = root.AddCase(spec);
    root.AddDefaultAnalysis(p, kDeviceJ8);
    // A row whose name would lead out of the record never becomes a path.
    StudyFiles::Exec(CaseRoot::RecordFolder(p) / "PersonalDB",
                     "INSERT INTO AnalysisDataTable VALUES ('1', '../../outside', '2024-03-02 08:00:00', "
                     "'2024-03-02 08:00:00', '1899-12-30 00:00:00')");
    AnalysisContext context;
    ScriptedSink sink;
    CAnalysisChoice choice(context, root.AppPath(), sink, Keys(), root.Chosen(p.GUID));
    ASSERT_EQ(choice.Init(), 1);
    // The table now has two rows, but the one with the path in its name is left out of the list,
    // so it can be neither found nor selected.
    ASSERT_EQ(choice.Analyses().size(), 1u);
    EXPECT_EQ(choice.Analyses()[0].AnalysisName, "Default");
    EXPECT_EQ(choice.FindAnalysis("../../outside"), -1);
    // The expected texts contain the text keys themselves where the user would see words, each
    // followed directly by its value. 0x10001 is named in two steps, Cloud for the high part and
    // PC for the low part 1, and the lines are joined by "\r\n".
    EXPECT_EQ(choice.AnalysisTip(0),
              "RA_Dlg_Open_IDC_LIST_ANALYSED_PROJECTS_REPORT_Tips_AnalysisNameDefault\r\n"
              "RA_Dlg_Open_IDC_LIST_ANALYSED_PROJECTS_REPORT_Tips_DataSourceANALYSIS_Dlg_DataSource_Cloud "
              "ANALYSIS_Dlg_DataSource_PC\r\n2024-03-01 22:00:00");
    ASSERT_TRUE(choice.GetNewAnalysisEntry().has_value());
    EXPECT_EQ(choice.GetNewAnalysisEntry()->label, "RA_Dlg_Open_IDC_LIST_NEW_ANALYSIS_NewAnalysis");
    // The downloaded study's tip shows the night's start, not the download time.
    EXPECT_EQ(choice.NewAnalysisTip(),
              "RA_Dlg_Open_IDC_LIST_NEW_ANALYSIS_Tips_DataSourceANALYSIS_Dlg_DataSource_Cloud "
              "ANALYSIS_Dlg_DataSource_PC\r\nRA_Dlg_Open_IDC_LIST_NEW_ANALYSIS_Tips_StartTime2024-03-01 "
              "22:00:02\r\n"
              "RA_Dlg_Open_IDC_LIST_NEW_ANALYSIS_Tips_Duration00:00:58");
    EXPECT_EQ(choice.GetPatientName(), p.Name);
    // OK stays disabled until an item of either list is selected.
    EXPECT_FALSE(choice.IsOkEnabled());
    choice.ClickAnalysisList(0);
    EXPECT_EQ(choice.GetMode(), CAnalysisChoice::Mode::ExistingAnalysis);
    EXPECT_TRUE(choice.IsOkEnabled());
    // -1 stands for a click beside the entries. The mode changes to a new analysis, but OK is
    // disabled again, so the mode alone does not tell whether something is selected.
    choice.ClickAnalysisList(-1);
    EXPECT_EQ(choice.GetMode(), CAnalysisChoice::Mode::NewAnalysis);
    EXPECT_FALSE(choice.IsOkEnabled());
    EXPECT_TRUE(sink.Asked().empty());
}

// Opening a study removes what writers killed halfway left in its folders
// (an export, a report's picture); a file still being written stays, and
// nothing behind a link planted in the record folder is touched.
TEST(AnalysisChoiceTest, OpeningTheStudyRemovesWhatKilledWritersLeft) {
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21};
    const Patient p = root.AddCase(spec);
    root.AddDefaultAnalysis(p, kDeviceJ8);
    const fs::path record = CaseRoot::RecordFolder(p);
    const fs::path outside = root.Root() / "outside";
    fs::create_directories(record / "Default" / "Reports" / "Pictures");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, record / "Default" / "Linked");
    // One half-written file. `name` receives the file's real name from Create, and `descriptor` is
    // the writer's handle: kept open it stands for a writer still at work, closed for one that
    // died.
    struct Partial {
        fs::path folder;
        const char* target;
        bool alive;
        std::string name;
        int descriptor;
    };
    // The folders cover the record itself, the analysis folder, a folder two levels below it, and
    // the outside folder that can be reached from the record only through the link "Linked".
    std::vector<Partial> partials = {
        {record / "Default", "night.edf", false, {}, -1},
        {record / "Default" / "Reports" / "Pictures", "trend.png", false, {}, -1},
        {record, "PersonalDB", false, {}, -1},
        {outside, "kept.txt", false, {}, -1},
        {record / "Default", "Events.txt", true, {}, -1}};
    for (Partial& partial : partials) {
        // Create works relative to an open folder, so the folder is opened first. Its handle can
        // be closed straight after, because the new file has a descriptor of its own.
        const int folder = ::open(partial.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        partial.descriptor = QEL::Win32::CPartialFile::Create(folder, partial.target, 0644, partial.name);
        ::close(folder);
        ASSERT_GE(partial.descriptor, 0);
        if (!partial.alive)
            ::close(partial.descriptor);
    }
    AnalysisContext context;
    ScriptedSink sink;
    // The cleanup happens in the constructor; Init is not needed for it.
    CAnalysisChoice choice(context, root.AppPath(), sink, Keys(), root.Chosen(p.GUID));
    for (const Partial& partial : partials) {
        // Two reasons to stay: the writer is alive, or the file lies behind the link. The outside
        // file has a dead writer, so it would be gone if the cleanup followed links.
        const bool kept = partial.alive || partial.folder == outside;
        EXPECT_EQ(fs::exists(partial.folder / partial.name), kept) << partial.folder / partial.name;
        // Closed only now, because a descriptor closed before the choice was built would have made
        // this file look abandoned too.
        if (partial.alive)
            ::close(partial.descriptor);
    }
}

// A recording holding less than its patient row (a cut time index) or than
// its own index (a cut channel file): the study takes its length from what is
// there, and the user is told once which file lacks how many seconds.
struct ShortRecording {
    const char* name;
    // Shortens files in the recording folder. It must run after the case is written and before the
    // choice is built, since the constructor takes the study's length from these files.
    std::function<void(const fs::path& recording)> cut;
    const char* duration;
    std::vector<std::string> told; // parts of the message's subject
};

class ShortRecordingChoice : public ::testing::TestWithParam<ShortRecording> {};

TEST_P(ShortRecordingChoice, TakesTheLengthThatIsThereAndSaysWhatIsMissing) {
    const ShortRecording& c = GetParam();
    CaseRoot root;
    CaseSpec spec;
    spec.only = {21, 6};
    spec.seconds = 100;
    const Patient p = root.AddCase(spec);
    c.cut(CaseRoot::RecordingFolder(p));
    AnalysisContext context;
    ScriptedSink sink;
    CAnalysisChoice choice(context, root.AppPath(), sink, Keys(), root.Chosen(p.GUID));
    EXPECT_EQ(context.m_strDuration, c.duration);
    ASSERT_EQ(choice.Init(), 1);
    ASSERT_EQ(choice.Init(), 1); // told once
    // An empty `told` means a whole recording, for which the user must not be bothered.
    if (c.told.empty()) {
        EXPECT_TRUE(sink.Asked().empty());
        return;
    }
    // The whole list of keys is compared, so a second message from the repeated Init would fail
    // here.
    ASSERT_EQ(sink.Keys(), std::vector<std::string>{"ANALYSIS_RECORDING_INCOMPLETE"});
    // Each part is searched for on its own, so the wording between the parts may change without
    // breaking the test.
    for (const std::string& part : c.told)
        EXPECT_NE(sink.Asked()[0].subject.find(part), std::string::npos) << sink.Asked()[0].subject;
}

// The usual two seconds come off what the time index covers: 100 s give 00:01:38, 40 s give
// 00:00:38. The index is cut to 512 bytes plus 40 records of 8 bytes, so 60 s are lacking. The
// channel file is cut to 512 bytes plus 30 samples of 2 bytes, 30 s at 1 Hz, so 70 s are lacking;
// the duration stays at 00:01:38 because the index is still whole.
INSTANTIATE_TEST_SUITE_P(
    AnalysisChoiceTest, ShortRecordingChoice,
    ::testing::Values(
        ShortRecording{"Whole", [](const fs::path&) {}, "00:01:38", {}},
        // 40 of 100 time records: the row's 100 s are not believed.
        ShortRecording{
            "CutTimeIndex",
            [](const fs::path& r) { fs::resize_file(r / "Signal.time", 512 + 40 * 8); },
            "00:00:38",
            {"time index covers 40 s", "stored with 100 s", "Signal.time", "60 s of recorded data"}},
        // One 1-Hz channel cut to 30 s: the index still covers 100 s, the channel's file is named.
        ShortRecording{"CutChannelFile",
                       [](const fs::path& r) { fs::resize_file(r / "Signal2.dat", 512 + 30 * 2); },
                       "00:01:38",
                       {"Signal2.dat", "holds 30 s of the 100 s", "70 s missing"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnalysisChoiceTest, OkWithoutAChosenAnalysisSaysSo) {
    CaseRoot root;
    const Patient p = root.AddCase({});
    AnalysisContext context;
    ScriptedSink sink;
    CAnalysisChoice choice(context, root.AppPath(), sink, Keys(), root.Chosen(p.GUID));
    ASSERT_EQ(choice.Init(), 1);
    // Clears the selection of the new analysis entry, so neither list has a chosen item when OK
    // comes.
    choice.ClickNewAnalysisList(false);
    // The callback would supply the name "x" for a new analysis. The dialog stays open and the
    // context's analysis name stays empty, so that name is not put to use.
    EXPECT_EQ(choice.Ok([] { return std::optional<std::string>("x"); }), CAnalysisChoice::OkResult::Stay);
    ASSERT_EQ(sink.Asked().size(), 1u);
    EXPECT_EQ(sink.Asked()[0].textKey, "ANALYSIS_SELECT_DATA_NEED_TO_ANALYZE");
    EXPECT_EQ(sink.Asked()[0].captionKey, "MD_Dlg_MessageBox_Title_Tips");
    EXPECT_TRUE(context.m_strAnalysisName.empty());
}

// `answer` is what the sink replies if it is asked, and `keys` are the messages expected in order.
// `kept` covers the folder, the row in the personal database and the entry in the list together,
// since an analysis must either stay in all three places or leave all three.
struct MissingDatabase {
    const char* name;
    ScriptedSink::Answer answer;
    CAnalysisChoice::OpenResult result;
    bool kept;
    std::vector<std::string> keys;
    // The analysis folder is a link to a folder outside the record.
    bool linkedOutside = false;
    // The record folder reaches the choice as a relative path, its database there.
    bool relativeRecord = false;
};

class MissingAnalysisDatabase : public ::testing::TestWithParam<MissingDatabase> {};

// The deletion question is asked only of a database really missing in a
// folder of the record, never of a path the choice cannot judge.
TEST_P(MissingAnalysisDatabase, OffersToDeleteOnlyAnAnalysisReallyMissing) {
    const MissingDatabase& c = GetParam();
    CaseRoot root;
    const Patient p = root.AddCase({});
    root.AddDefaultAnalysis(p, kDeviceJ8);
    const fs::path folder = CaseRoot::RecordFolder(p) / "Default";
    // With the relative path the database stays in place, so the refusal there comes from the path
    // and not from an absent file.
    if (!c.relativeRecord)
        fs::remove(folder / "SingleAnalysis");
    const fs::path outside = root.Root() / "outside";
    // The real folder is moved out of the record and a link takes its place, so the analysis name
    // still leads to a folder, but to one the record does not own.
    if (c.linkedOutside) {
        fs::rename(folder, outside);
        fs::create_directory_symlink(outside, folder);
    }
    AnalysisContext context;
    ScriptedSink sink({c.answer});
    CAnalysisChoice choice(context, root.AppPath(), sink, Keys(), root.Chosen(p.GUID));
    ASSERT_EQ(choice.Init(), 1);
    // Done after Init, because the constructor writes the patient folder into the context and
    // would replace a value set earlier.
    if (c.relativeRecord)
        context.m_strPatientFolder = fs::relative(context.m_strPatientFolder);
    choice.ClickAnalysisList(0);
    // 7 is neither of the expected results, so the call has to write the value itself: 0 for the
    // deleted first entry, -1 when nothing was deleted.
    int row = 7;
    EXPECT_EQ(choice.OpenExistedAnalaysis(row), c.result);
    EXPECT_EQ(sink.Keys(), c.keys);
    // Even with the answer Ok, the folder behind the link must survive.
    if (c.linkedOutside) {
        EXPECT_TRUE(fs::is_directory(outside));
    }
    EXPECT_EQ(row, c.kept ? -1 : 0);
    EXPECT_EQ(fs::exists(folder), c.kept);
    EXPECT_EQ(One(CaseRoot::RecordFolder(p) / "PersonalDB", "SELECT COUNT(*) FROM AnalysisDataTable"),
              c.kept ? "1" : "0");
    EXPECT_EQ(choice.Analyses().size(), c.kept ? 1u : 0u);
    EXPECT_TRUE(context.m_strAnalysisName.empty());
}

// Both refused cases have Ok as their answer, so a deletion question asked by mistake would be
// accepted and show up in the keys and the folder. The fields left out at the end keep their
// default of false; the last case passes false for the link in order to reach the relative path.
INSTANTIATE_TEST_SUITE_P(Answers, MissingAnalysisDatabase,
                         ::testing::Values(MissingDatabase{"Declined",
                                                           ScriptedSink::Answer::Cancel,
                                                           CAnalysisChoice::OpenResult::Nothing,
                                                           true,
                                                           {"ANALYSIS_ANALYSIS_DELETE_QUESTION"}},
                                           MissingDatabase{"Accepted",
                                                           ScriptedSink::Answer::Ok,
                                                           CAnalysisChoice::OpenResult::Deleted,
                                                           false,
                                                           {"ANALYSIS_ANALYSIS_DELETE_QUESTION"}},
                                           MissingDatabase{"NotAskedForAFolderLinkedOutside",
                                                           ScriptedSink::Answer::Ok,
                                                           CAnalysisChoice::OpenResult::Nothing,
                                                           true,
                                                           {"ANALYSIS_ANALYSIS_NOT_OPENED"},
                                                           true},
                                           MissingDatabase{"NotAskedForARelativeRecordFolder",
                                                           ScriptedSink::Answer::Ok,
                                                           CAnalysisChoice::OpenResult::Nothing,
                                                           true,
                                                           {"ANALYSIS_ANALYSIS_NOT_OPENED"},
                                                           false,
                                                           true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An analysis whose folder cannot go whole (a file in it no one may remove)
// keeps its row and every file, and the message says what stays.
TEST(AnalysisChoiceTest, AMissingDatabaseWhoseFolderCannotGoWholeDeletesNothing) {
    CaseRoot root;
    // Declared after `root` and therefore destroyed before it. Keep this order: a file that still
    // has the immutable flag cannot be removed, even by root.
    const FileFlags::Cleared flagsCleared(root.Root());
    const Patient p = root.AddCase({});
    root.AddDefaultAnalysis(p, kDeviceJ8);
    const fs::path folder = CaseRoot::RecordFolder(p) / "Default";
    fs::remove(folder / "SingleAnalysis");
    std::ofstream(folder / "Events.txt") << "kept";
    // Permission bits do not hold back root, so a run as root sets the immutable flag on the file.
    // Otherwise the folder loses its write permission, which removing anything from it requires.
    const bool immutable = ::geteuid() == 0 && FileFlags::Set(folder / "Events.txt", FS_IMMUTABLE_FL);
    if (!immutable)
        ::chmod(folder.c_str(), 0555);
    AnalysisContext context;
    ScriptedSink sink({ScriptedSink::Answer::Ok});
    CAnalysisChoice choice(context, root.AppPath(), sink, Keys(), root.Chosen(p.GUID));
    ASSERT_EQ(choice.Init(), 1);
    choice.ClickAnalysisList(0);
    int row = 7;
    EXPECT_EQ(choice.OpenExistedAnalaysis(row), CAnalysisChoice::OpenResult::Nothing);
    ::chmod(folder.c_str(), 0755);
    // -1 reports that no entry left the list, although the user agreed to the deletion.
    EXPECT_EQ(row, -1);
    EXPECT_EQ(sink.Keys(), (std::vector<std::string>{"ANALYSIS_ANALYSIS_DELETE_QUESTION",
                                                     "ANALYSIS_ANALYSIS_DELETE_FAILED"}));
    // The reason in the message depends on which of the two obstacles was set up: the flag blocks
    // one named file, the folder's permissions block whatever lies in it.
    const std::string named = immutable ? "Events.txt cannot be removed (immutable)"
                                        : "what lies in the folder cannot be removed (Permission denied)";
    EXPECT_NE(sink.Asked().back().subject.find(named), std::string::npos) << sink.Asked().back().subject;
    // File, database row and list entry must all still be there; a deletion done halfway would
    // leave a row without its files or files without their row.
    EXPECT_TRUE(fs::is_regular_file(folder / "Events.txt"));
    EXPECT_EQ(One(CaseRoot::RecordFolder(p) / "PersonalDB", "SELECT COUNT(*) FROM AnalysisDataTable"), "1");
    EXPECT_EQ(choice.Analyses().size(), 1u);
}

TEST(AnalysisChoiceTest, AnUnreadableAnalysisListIsReported) {
    CaseRoot root;
    const Patient p = root.AddCase({});
    AnalysisContext context;
    ScriptedSink sink;
    const Patient chosen = root.Chosen(p.GUID);
    // A view with a single column x takes the table's place, so the database is still a valid file
    // and the name still exists, but the columns of an analysis cannot be read from it.
    StudyFiles::Exec(CaseRoot::RecordFolder(p) / "PersonalDB", "DROP TABLE AnalysisDataTable");
    StudyFiles::Exec(CaseRoot::RecordFolder(p) / "PersonalDB",
                     "CREATE VIEW AnalysisDataTable AS SELECT 1 AS x");
    CAnalysisChoice choice(context, root.AppPath(), sink, Keys(), chosen);
    // Init returns 0 here instead of the 1 seen elsewhere, and the empty list comes with a
    // message, so a failed read cannot be taken for a study without analyses.
    EXPECT_EQ(choice.Init(), 0);
    EXPECT_EQ(sink.Keys(), std::vector<std::string>{"ANALYSIS_ANALYSIS_LIST_READ_FAILED"});
    EXPECT_TRUE(choice.Analyses().empty());
}

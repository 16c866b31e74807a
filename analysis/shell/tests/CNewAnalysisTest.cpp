// Creating a new analysis: its folder, database and row come together, and
// its first contents follow the model's defaults and the recording.

#include "foundation/devicemodels/DeviceModels.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CAnalysisChoice.h"
#include "analysis/shell/CStudyTimes.h"

#include "CaseRoot.h"
#include "ScriptedSink.h"
#include "StudyFiles.h"
#include "TextKeys.h"

#include "studystore/CAnalysisDataDao.h"

#include <gtest/gtest.h>

#include <set>

using namespace QEL::VY7::Analysis;
using QEL::VY7::Entity::Patient;
namespace fs = std::filesystem;

namespace {

// Stands in for the name dialog. The lambda holds its own copy of the name, so it stays valid
// after this function returns.
CAnalysisChoice::NameAsker Name(std::string name) {
    return [name] { return std::optional<std::string>(name); };
}

// The channel codes a selection table of the analysis names.
std::set<std::string> SelectedChannels(const fs::path& db, const std::string& table) {
    const auto rows = StudyFiles::Rows(db, "SELECT DISTINCT WaveNameNumber FROM " + table);
    return {rows.begin(), rows.end()};
}

// Turns codes into decimal text, the form in which StudyFiles::Rows returns them, so that both
// sides can be compared as sets.
std::set<std::string> AsTexts(const std::vector<std::uint32_t>& codes) {
    std::set<std::string> texts;
    for (const std::uint32_t code : codes)
        texts.insert(std::to_string(code));
    return texts;
}

} // namespace

// Each test gets its own CaseRoot, so the cases, folders and databases of one test are not seen by
// the next.
class NewAnalysisTest : public ::testing::Test {
protected:
    // Creates the analysis "Night 2" of the case through the dialog's OK.
    int Create(const Patient& p, AnalysisContext& context, ScriptedSink& sink,
               const std::string& name = "Night 2") {
        // The choice lives only for this call. What the tests check afterwards is what it left in
        // the context, the sink and the files.
        CAnalysisChoice choice(context, m_root.AppPath(), sink, Keys(), m_root.Chosen(p.GUID));
        // EXPECT is needed here because the ASSERT macros work only in functions that return void.
        EXPECT_EQ(choice.Init(), 1);
        choice.ClickNewAnalysisList(true);
        return choice.Ok(Name(name)) == CAnalysisChoice::OkResult::Created ? 1 : 0;
    }

    CaseRoot m_root;
};

TEST_F(NewAnalysisTest, CreatesItsFolderDatabaseAndRowAndKeepsOnlyRecordedChannels) {
    CaseSpec spec;
    spec.model = "J8 Pro";
    spec.recordedType = kDeviceJ8Pro;
    spec.dataSource = 2;
    // The analysis row below is expected to hold two seconds less than this: 95 - 2 = 93, or
    // 00:01:33, with a start at 22:00:02.
    spec.seconds = 95;
    // No CPAP, no C4-M1 (the current channel of staging, spindles and arousals), no sound.
    spec.without = {16, 1025, 27};
    spec.markerTimes = {1000, 61000, 90000};
    const Patient p = m_root.AddCase(spec);
    // This is the channel list of the model, before the channels this case lacks are taken out
    // further down.
    const std::set<std::string> recorded = AsTexts(CaseRoot::ModelChannels(m_root.SysDb(), kDeviceJ8Pro));
    AnalysisContext context;
    ScriptedSink sink;
    ASSERT_EQ(Create(p, context, sink), 1);
    EXPECT_TRUE(sink.Asked().empty());

    const fs::path folder = CaseRoot::RecordFolder(p) / "Night 2";
    const fs::path db = folder / "SingleAnalysis";
    ASSERT_TRUE(fs::is_regular_file(db));
    EXPECT_EQ(context.m_strAnalysisName, "Night 2");
    EXPECT_EQ(context.m_strAnalysisDbPath, db);
    EXPECT_EQ(m_root.AppPath().GetAnalysisDBPath(), db);
    // The context already names the new database, but its connection is closed again. Code that
    // runs after the creation has to open it first.
    EXPECT_FALSE(context.m_db.IsOpen(StudyDb::Analysis));
    // The search text joins the patient's name, the data source and the analysis name, so their
    // order and the double spaces between them count too.
    EXPECT_NE(context.m_strPatientInfo.find("  " + p.Name + "  ANALYSIS_Dlg_DataSource_Device  Night 2"),
              std::string::npos)
        << context.m_strPatientInfo;

    const fs::path personalDb = CaseRoot::RecordFolder(p) / "PersonalDB";
    // A duration is stored as a date and time counted from 1899-12-30 00:00:00, so 93 seconds read
    // as 00:01:33 on that day.
    EXPECT_EQ(StudyFiles::Rows(personalDb, "SELECT DataSource, AnalysisName, StartTimeExceptAbandon, "
                                           "DurationExceptAbandon FROM AnalysisDataTable"),
              std::vector<std::string>{"2|Night 2|2024-03-01 22:00:02|1899-12-30 00:01:33"});
    // The status is kept twice, in the system database and in the recording's own PersonalDB, and
    // both must change together.
    EXPECT_EQ(StudyFiles::Rows(m_root.SysDb(), "SELECT AnalysisStatus FROM PatientBasicInfo").at(0), "1");
    EXPECT_EQ(StudyFiles::Rows(personalDb, "SELECT AnalysisStatus FROM PatientBasicInfo").at(0), "1");

    // Channels: the model's table without CPAP and ventilator, fitted to the recording.
    const auto channels = StudyFiles::Rows(db, "SELECT WaveNumber FROM ChannelInfoTable");
    const std::set<std::string> stored(channels.begin(), channels.end());
    // The counts are added up, so a sum of 0 means that none of the four codes is stored.
    EXPECT_EQ(stored.count("16") + stored.count("65") + stored.count("66") + stored.count("67"), 0u);
    EXPECT_EQ(
        StudyFiles::Rows(db, "SELECT WaveSampleFrequency, K FROM ChannelInfoTable WHERE WaveNumber = 21"),
        std::vector<std::string>{"1|1.0"});
    // The same query gives 2 for the case with a ventilator in the next test, so these two trend
    // rows depend on the ventilator.
    EXPECT_EQ(StudyFiles::Rows(db, "SELECT COUNT(*) FROM TrendInfoTable WHERE WaveIndex IN (19, 21)").at(0),
              "0");
    EXPECT_EQ(StudyFiles::Rows(db, "SELECT COUNT(*) FROM IniParametersTable").at(0), "1");
    // The markers come back numbered from 1 in the order of their times, with the times unchanged.
    EXPECT_EQ(StudyFiles::Rows(db, "SELECT TechnicianMarkerLogID, TechnicianMarkerLogTime FROM "
                                   "TechnicianMarkerLogTable ORDER BY TechnicianMarkerLogID"),
              (std::vector<std::string>{"1|1000", "2|61000", "3|90000"}));

    // Selections: no row of a channel the recording lacks, and every type keeps a current channel.
    std::set<std::string> present = recorded;
    // Takes out the three channels left out of the recording and the ventilator's 65, 66 and 67.
    // Erasing a code that is not in the set does nothing, so the model need not list them all.
    for (const char* missing : {"16", "1025", "27", "65", "66", "67"})
        present.erase(missing);
    for (const char* table :
         {"EventTypeNumberToWaveNumberTable", "SleepStageToWaveNumber", "CharacteristicWaveToWaveNumber"}) {
        for (const std::string& channel : SelectedChannels(db, table))
            EXPECT_TRUE(present.count(channel)) << table << " keeps channel " << channel;
    }
    // C4-M1 is not recorded, so C3-M2 takes over for staging. Exactly one row may be current, and
    // its analysed flag must be set with it.
    EXPECT_EQ(StudyFiles::Rows(db, "SELECT WaveName, CurrentAnalysedMainWaveFlag FROM SleepStageToWaveNumber "
                                   "WHERE CurrentMainWaveFlag = 1"),
              std::vector<std::string>{"C3-M2|1"});
    // Sub-type 2 takes C3-M2 in place of the missing C4-M1, while sub-type 1 has F4-M1. Each
    // sub-type needs a current row of its own.
    EXPECT_EQ(StudyFiles::Rows(db, "SELECT EventTypeSubNumber, WaveName FROM CharacteristicWaveToWaveNumber "
                                   "WHERE CurrentMainWaveFlag = 1 ORDER BY EventTypeSubNumber"),
              (std::vector<std::string>{"1|F4-M1", "2|C3-M2"}));
    // Compares the number of event types that have a current channel with the number of all types
    // left in the table. They are equal only if no type lost its current channel without getting
    // another.
    EXPECT_EQ(
        StudyFiles::Rows(db, "SELECT COUNT(DISTINCT EventTypeNumber) FROM EventTypeNumberToWaveNumberTable "
                             "WHERE CurrentMainWaveFlag = 1"),
        StudyFiles::Rows(db, "SELECT COUNT(DISTINCT EventTypeNumber) FROM EventTypeNumberToWaveNumberTable"));
}

TEST_F(NewAnalysisTest, ATitrationStudyKeepsTheVentilatorChannelsAndFlowSelection) {
    CaseSpec spec;
    spec.ventilator = true;
    const Patient p = m_root.AddCase(spec);
    AnalysisContext context;
    ScriptedSink sink;
    ASSERT_EQ(Create(p, context, sink), 1);
    const fs::path db = CaseRoot::RecordFolder(p) / "Night 2" / "SingleAnalysis";
    // These are the codes that must be absent without a ventilator. Here all three stay, each with
    // a sample frequency of 1.
    EXPECT_EQ(StudyFiles::Rows(db, "SELECT WaveNumber, WaveSampleFrequency FROM ChannelInfoTable WHERE "
                                   "WaveNumber IN (65, 66, 67) ORDER BY WaveNumber"),
              (std::vector<std::string>{"65|1", "66|1", "67|1"}));
    EXPECT_EQ(StudyFiles::Rows(
                  db, "SELECT WaveName FROM EventTypeNumberToWaveNumberTable WHERE WaveNameNumber = 65"),
              std::vector<std::string>{"Vtlt Flow"});
    EXPECT_EQ(StudyFiles::Rows(db, "SELECT COUNT(*) FROM TrendInfoTable WHERE WaveIndex IN (19, 21)").at(0),
              "2");
}

TEST_F(NewAnalysisTest, ANightOfMoreThanADayKeepsItsLengthInTheAnalysisRow) {
    CaseSpec spec;
    // The recording really holds the 25 hours: a study is never longer than its time index.
    spec.only = {21};
    // The length is 90002 seconds. Less the same two seconds as in the first test, 90000 remain,
    // which is exactly 25 hours.
    spec.seconds = 25 * 3600 + 2;
    spec.storedDuration = 25 * 3600 + 2;
    const Patient p = m_root.AddCase(spec);
    AnalysisContext context;
    ScriptedSink sink;
    ASSERT_EQ(Create(p, context, sink), 1);
    std::vector<QEL::VY7::Entity::AnalysisData> rows;
    QEL::VY7::DAL::CAnalysisDataDao analyses(CaseRoot::RecordFolder(p) / "PersonalDB");
    ASSERT_EQ(analyses.GetAllAnaData(rows), 1);
    ASSERT_EQ(rows.size(), 1u);
    // 90000 seconds are one day and one hour, so the date moves on to 1899-12-31. A reader that
    // took only the time of day would get one hour.
    EXPECT_EQ(rows[0].DurationExceptAbandon.ToText(), "1899-12-31 01:00:00");
    EXPECT_EQ(CStudyTimes::SpanSeconds(rows[0].DurationExceptAbandon), 25 * 3600);
    EXPECT_EQ(StudyFiles::Rows(CaseRoot::RecordFolder(p) / "Night 2" / "SingleAnalysis",
                               "SELECT * FROM IniParametersTable"),
              std::vector<std::string>{"0|1|3000|3000"});
}

TEST_F(NewAnalysisTest, AFailedRegistrationLeavesNoFolderAndIsReported) {
    const Patient p = m_root.AddCase({});
    // Taken before the attempt, so the check at the end finds a status that was changed and not
    // set back.
    const auto statusBefore = StudyFiles::Rows(m_root.SysDb(), "SELECT AnalysisStatus FROM PatientBasicInfo");
    AnalysisContext context;
    ScriptedSink sink;
    CAnalysisChoice choice(context, m_root.AppPath(), sink, Keys(), m_root.Chosen(p.GUID));
    // Init comes before the trigger is installed, so the failure can only arise from the attempt
    // to create the analysis.
    ASSERT_EQ(choice.Init(), 1);
    // The list can be read but no longer written.
    StudyFiles::Exec(
        CaseRoot::RecordFolder(p) / "PersonalDB",
        "CREATE TRIGGER refuse BEFORE INSERT ON AnalysisDataTable BEGIN SELECT RAISE(ABORT, 'no'); END");
    choice.ClickNewAnalysisList(true);
    EXPECT_EQ(choice.Ok(Name("Night 2")), CAnalysisChoice::OkResult::Stay);
    EXPECT_EQ(sink.Keys(), std::vector<std::string>{"ANALYSIS_NEW_ANALYSIS_FAILED"});
    // The folder must be gone as well. One left behind would have no row in the analysis list.
    EXPECT_FALSE(fs::exists(CaseRoot::RecordFolder(p) / "Night 2"));
    // The context must not name an analysis that does not exist.
    EXPECT_TRUE(context.m_strAnalysisName.empty());
    EXPECT_EQ(StudyFiles::Rows(m_root.SysDb(), "SELECT AnalysisStatus FROM PatientBasicInfo"), statusBefore);
}

TEST_F(NewAnalysisTest, NothingIsCreatedWithoutTheRecordingChosenOrANameGiven) {
    const Patient p = m_root.AddCase({});
    AnalysisContext context;
    ScriptedSink sink;
    CAnalysisChoice choice(context, m_root.AppPath(), sink, Keys(), m_root.Chosen(p.GUID));
    ASSERT_EQ(choice.Init(), 1);
    // No raw data is chosen yet, so the call is refused with one message although a name is at
    // hand.
    EXPECT_EQ(choice.NewAnalysis(Name("Night 2")), 0);
    EXPECT_EQ(sink.Keys(), std::vector<std::string>{"ANALYSIS_PLEASE_CHOOSED_RAW_DATA"});
    choice.ClickNewAnalysisList(true);
    // An empty optional means that no name was given. The call returns 0 without a further
    // message, so the sink still counts just the one from before.
    EXPECT_EQ(choice.NewAnalysis([] { return std::optional<std::string>(); }), 0);
    EXPECT_EQ(sink.Asked().size(), 1u);
    // The empty area of the analysis list leaves the new analysis chosen.
    choice.ClickAnalysisList(-1);
    // The recording chosen above outlasts both the missing name and the click on the empty area,
    // so OK can create the analysis without a new choice.
    EXPECT_EQ(choice.Ok(Name("Night 3")), CAnalysisChoice::OkResult::Created);
    EXPECT_TRUE(fs::exists(CaseRoot::RecordFolder(p) / "Night 3" / "SingleAnalysis"));
}

TEST(StudyTimesTest, ADurationSpanReadsBackUnchanged) {
    struct Case {
        int seconds;
        const char* text;
    };
    // The cases lie around the day boundary: 86399 is the last second of the base day and 86400
    // the first of the next. 3 * 86400 + 61 gives three days later, 1900-01-02, at 00:01:01.
    for (const Case c : {Case{0, "1899-12-30 00:00:00"}, Case{25215, "1899-12-30 07:00:15"},
                         Case{86399, "1899-12-30 23:59:59"}, Case{86400, "1899-12-31 00:00:00"},
                         Case{3 * 86400 + 61, "1900-01-02 00:01:01"}}) {
        const QEL::VY7::Entity::StudyDateTime span = CStudyTimes::DurationSpan(c.seconds);
        EXPECT_EQ(span.ToText(), c.text);
        // The span goes through its text form and back, so nothing may be lost on the way, the day
        // part included.
        EXPECT_EQ(CStudyTimes::SpanSeconds(QEL::VY7::Entity::StudyDateTime::FromText(span.ToText())),
                  c.seconds);
    }
    // Hours may exceed 23: 31:02:03 is 31 * 3600 + 2 * 60 + 3 seconds, and DurationText writes it
    // back the same way, without a day part.
    EXPECT_EQ(CStudyTimes::ParseDuration("31:02:03"), 31 * 3600 + 123);
    // A text with only two fields is refused; it is not read as hours and minutes or as minutes
    // and seconds.
    EXPECT_EQ(CStudyTimes::ParseDuration("7:05"), std::nullopt);
    EXPECT_EQ(CStudyTimes::DurationText(31 * 3600 + 123), "31:02:03");
}

// The channel selection checks of a new analysis on a J8 Pro analysis whose
// tables share channel names between event types: each check changes only
// the rows of its own type (and sub-type).

#include "analysis/shell/CSelectionChecks.h"
#include "analysis/shell/CStudyDatabase.h"

#include "StudyFiles.h"

#include <gtest/gtest.h>

#include <functional>

using namespace QEL::VY7::Analysis;
namespace fs = std::filesystem;

namespace {

// Every channel of the J8 Pro's selection tables but C4-M1 (1025).
const std::set<std::uint32_t> kWithoutC4M1 = {6,    7,    8,    18,   21,   26,   27,   770,  1282,
                                              1537, 1794, 2049, 2306, 2562, 3342, 3856, 4370, 4882};

} // namespace

struct SharedNameCase {
    const char* name;
    // Rows added to the J8 Pro's defaults before the check.
    const char* setup;
    std::function<int(CSelectionChecks&)> check;
    // The other type's row, read after the check: its two current flags.
    const char* otherRow;
    const char* expected;
};

class SelectionChecksWithSharedNames : public ::testing::TestWithParam<SharedNameCase> {};

TEST_P(SelectionChecksWithSharedNames, KeepTheOtherTypesFlags) {
    const SharedNameCase& c = GetParam();
    StudyFiles files;
    StudyFiles::Exec(files.AnalysisDb(), c.setup);
    CStudyDatabase db;
    CSelectionChecks checks(db, files.AnalysisFolder(), kWithoutC4M1, true);
    EXPECT_EQ(c.check(checks), 1);
    EXPECT_FALSE(db.IsOpen(StudyDb::Analysis));
    EXPECT_EQ(StudyFiles::Rows(files.AnalysisDb(), c.otherRow), std::vector<std::string>{c.expected});
}

INSTANTIATE_TEST_SUITE_P(
    Tables, SelectionChecksWithSharedNames,
    ::testing::Values(
        // Abdomen, the respiration's last current channel, is also an unused alternative of SpO2.
        SharedNameCase{
            "EventSelection",
            "INSERT INTO EventTypeNumberToWaveNumberTable VALUES ('SpO2Event', 4, 'Abdomen', 8, 1, 0, 0, 0, "
            "0)",
            [](CSelectionChecks& c) { return c.CheckEventWaveSelection(); },
            "SELECT CurrentMainWaveFlag, CurrentAnalysedMainWaveFlag FROM "
            "EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = 4 AND WaveNameNumber = 8",
            "0|0"},
        // The spindles lose C4-M1 and take C3-M2; the K-complexes' C3-M2 row stays as it was.
        SharedNameCase{"CharacteristicWaveSelection", "SELECT 1",
                       [](CSelectionChecks& c) { return c.CheckCharacteristicWaveSelection(); },
                       "SELECT CurrentMainWaveFlag, CurrentAnalysedMainWaveFlag FROM "
                       "CharacteristicWaveToWaveNumber WHERE EventTypeSubNumber = 1 AND WaveNameNumber = 770",
                       "0|0"},
        // A row of another type in the staging table keeps its flags when C3-M2 becomes current.
        SharedNameCase{
            "SleepStageSelection",
            "INSERT INTO SleepStageToWaveNumber VALUES ('ArousalEvent', 3, 'C3-M2', 770, 1, 0, 0, 0, 0)",
            [](CSelectionChecks& c) { return c.CheckSleepStageWaveSelection(); },
            "SELECT CurrentMainWaveFlag, CurrentAnalysedMainWaveFlag FROM SleepStageToWaveNumber "
            "WHERE EventTypeNumber = 3",
            "0|0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectionChecksTest, TheTypesOwnRowsGetTheirCurrentChannel) {
    StudyFiles files;
    CStudyDatabase db;
    CSelectionChecks checks(db, files.AnalysisFolder(), kWithoutC4M1, true);
    ASSERT_EQ(checks.CheckSleepStageWaveSelection(), 1);
    ASSERT_EQ(checks.CheckCharacteristicWaveSelection(), 1);
    ASSERT_EQ(checks.CheckEventWaveSelection(), 1);
    const fs::path analysis = files.AnalysisDb();
    EXPECT_EQ(StudyFiles::Rows(analysis,
                               "SELECT WaveName FROM SleepStageToWaveNumber WHERE CurrentMainWaveFlag = 1 "
                               "AND CurrentAnalysedMainWaveFlag = 1"),
              std::vector<std::string>{"C3-M2"});
    EXPECT_EQ(StudyFiles::Rows(analysis,
                               "SELECT EventTypeSubNumber || ':' || WaveName FROM "
                               "CharacteristicWaveToWaveNumber WHERE CurrentMainWaveFlag = 1 ORDER BY 1"),
              (std::vector<std::string>{"1:F4-M1", "2:C3-M2"}));
    // Arousals lost their current C4-M1: the last arousal row becomes current.
    EXPECT_EQ(StudyFiles::Rows(analysis, "SELECT WaveName FROM EventTypeNumberToWaveNumberTable WHERE "
                                         "EventTypeNumber = 3 AND CurrentMainWaveFlag = 1"),
              std::vector<std::string>{"O2-M1"});
    for (const char* table :
         {"SleepStageToWaveNumber", "CharacteristicWaveToWaveNumber", "EventTypeNumberToWaveNumberTable"})
        EXPECT_EQ(StudyFiles::Rows(analysis, std::string("SELECT COUNT(*) FROM ") + table +
                                                 " WHERE WaveNameNumber = 1025"),
                  std::vector<std::string>{"0"})
            << table;
}

TEST(SelectionChecksTest, AnUnreadableRecordingChangesNothing) {
    StudyFiles files;
    const auto before =
        StudyFiles::Rows(files.AnalysisDb(), "SELECT * FROM EventTypeNumberToWaveNumberTable");
    CStudyDatabase db;
    CSelectionChecks checks(db, files.AnalysisFolder(), {}, false);
    EXPECT_EQ(checks.CheckSleepStageWaveSelection(), 1);
    EXPECT_EQ(checks.CheckCharacteristicWaveSelection(), 1);
    EXPECT_EQ(checks.CheckEventWaveSelection(), 1);
    EXPECT_EQ(StudyFiles::Rows(files.AnalysisDb(), "SELECT * FROM EventTypeNumberToWaveNumberTable"), before);
}

TEST(SelectionChecksTest, AFailingCheckLeavesItsTableAsItWas) {
    StudyFiles files;
    // Updates of the table are refused: the deletions before them are rolled back.
    StudyFiles::Exec(files.AnalysisDb(),
                     "CREATE TRIGGER refuse BEFORE UPDATE ON EventTypeNumberToWaveNumberTable "
                     "BEGIN SELECT RAISE(ABORT, 'no'); END");
    const auto before =
        StudyFiles::Rows(files.AnalysisDb(), "SELECT * FROM EventTypeNumberToWaveNumberTable");
    CStudyDatabase db;
    CSelectionChecks checks(db, files.AnalysisFolder(), kWithoutC4M1, true);
    EXPECT_EQ(checks.CheckEventWaveSelection(), 0);
    EXPECT_EQ(StudyFiles::Rows(files.AnalysisDb(), "SELECT * FROM EventTypeNumberToWaveNumberTable"), before);
    EXPECT_FALSE(db.IsOpen(StudyDb::Analysis));
}

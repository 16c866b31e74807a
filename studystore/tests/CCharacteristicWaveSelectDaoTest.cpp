/*
 * Checks wave-selection DAOs against real SQLite files for two device models, the Elite with two
 * EEG channels and the Pro with six. The fixture builds both models' tables before each test, and
 * helpers turn a channel count and a chosen code into the row text that a query should return.
 * Tests then change flags through a DAO and read them back either through its getters or by direct
 * SQL, so a getter and a setter sharing one mistake cannot hide it.
 */
#include "studystore/CCharacteristicWaveSelectDao.h"
#include "studystore/CJ8EliteCharacteristicWaveSelectDao.h"
#include "studystore/CJ8EliteSleepStageWaveSelectDao.h"
#include "studystore/CJ8ProCharacteristicWaveSelectDao.h"
#include "studystore/CJ8ProSleepStageWaveSelectDao.h"
#include "studystore/CSleepStageWaveSelectDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::VY7::DAL;
using QEL::VY7::Entity::CharacteristicWaveSelect;

namespace {

// Order matters: a model with n channels is expected to hold the first n entries, in this order.
// Lookups are unchecked, so a channel count above 6 would read past the end.
const std::vector<std::pair<std::string, int>> kEeg = {{"C4-M1", 1025}, {"C3-M2", 770},  {"F3-M2", 1282},
                                                       {"F4-M1", 1537}, {"O1-M2", 1794}, {"O2-M1", 2049}};

// "sub|name|code|flags" rows with the main and analysed flags on `chosen`.
std::vector<std::string> SubtypeRows(int sub, std::size_t channels, int chosen) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < channels; ++i) {
        const auto& [name, code] = kEeg[i];
        // SubtypeRows(1, 2, 1025) gives "CharacteristicWave|10|1|C4-M1|1025|1|0|1|0|1" and then
        // "CharacteristicWave|10|1|C3-M2|770|1|0|0|0|0".
        rows.push_back("CharacteristicWave|10|" + std::to_string(sub) + "|" + name + "|" +
                       std::to_string(code) + (code == chosen ? "|1|0|1|0|1" : "|1|0|0|0|0"));
    }
    return rows;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first EEG channel carries the main and analysed flags; two EOG rows with the assist flags
// follow. Two channels therefore give 4 rows and six give 8.
std::vector<std::string> StagingRows(std::size_t channels) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < channels; ++i)
        rows.push_back("SleepStage|2|" + kEeg[i].first + "|" + std::to_string(kEeg[i].second) +
                       (i == 0 ? "|1|0|1|0|1" : "|1|0|0|0|0"));
    rows.push_back("SleepStage|2|EOG1-M2|2306|0|1|0|1|0");
    rows.push_back("SleepStage|2|EOG2-M2|2562|0|1|0|1|0");
    return rows;
}

// Both tables of a model live in one database file, so the characteristic-wave and sleep-stage
// DAOs are opened on the same path.
class CCharacteristicWaveSelectDaoTest : public CDatabaseTestFixture {
protected:
    fs::path Elite() const { return DbPath("Elite-SingleAnalysis"); }
    fs::path Pro() const { return DbPath("Pro-SingleAnalysis"); }
    void SetUp() override {
        CDatabaseTestFixture::SetUp();
        ASSERT_EQ(CJ8EliteCharacteristicWaveSelectDao(Elite()).CreateTable(), 1);
        ASSERT_EQ(CJ8ProCharacteristicWaveSelectDao(Pro()).CreateTable(), 1);
        ASSERT_EQ(CJ8EliteSleepStageWaveSelectDao(Elite()).CreateTable(), 1);
        ASSERT_EQ(CJ8ProSleepStageWaveSelectDao(Pro()).CreateTable(), 1);
    }
    // The column name becomes part of the SQL text, so pass only a literal column name. There is
    // no ORDER BY: compare the result directly only where at most one row can carry the flag.
    std::vector<std::string> Flagged(const fs::path& db, const std::string& column, int sub) {
        return Query(db,
                     "SELECT WaveNameNumber FROM CharacteristicWaveToWaveNumber WHERE EventTypeSubNumber = " +
                         std::to_string(sub) + " AND " + column + " = 1");
    }
};

TEST_F(CCharacteristicWaveSelectDaoTest, TablesHoldExactlyTheModelsDefaultRows) {
    EXPECT_EQ(Query(Elite(), "SELECT * FROM CharacteristicWaveToWaveNumber ORDER BY rowid"),
              Join(SubtypeRows(1, 2, 1025), SubtypeRows(2, 2, 1025)));
    EXPECT_EQ(Query(Pro(), "SELECT * FROM CharacteristicWaveToWaveNumber ORDER BY rowid"),
              Join(SubtypeRows(1, 6, 1537), SubtypeRows(2, 6, 1025)));
    EXPECT_EQ(Query(Elite(), "SELECT * FROM SleepStageToWaveNumber ORDER BY rowid"), StagingRows(2));
    EXPECT_EQ(Query(Pro(), "SELECT * FROM SleepStageToWaveNumber ORDER BY rowid"), StagingRows(6));
}

TEST_F(CCharacteristicWaveSelectDaoTest, ReadsRowsAndMainChannelsOfTheJ8Pro) {
    CCharacteristicWaveSelectDao dao(Pro());
    std::vector<CharacteristicWaveSelect> rows;
    ASSERT_EQ(dao.GetAllChnnelInfo(rows, -1), 1);
    EXPECT_EQ(rows.size(), 12u);
    ASSERT_EQ(dao.GetAllChnnelInfo(rows, 2), 1);
    // Results are appended, not replaced: the 12 rows of both subtypes stay and the 6 of subtype 2
    // follow, so index 12 is the first new one.
    EXPECT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[12].EventTypeSubNumber, 2);
    EXPECT_EQ(rows[12].WaveName, "C4-M1");
    int wave = 0;
    ASSERT_EQ(dao.GetMainWave(1, wave), 1);
    EXPECT_EQ(wave, 1537);
    ASSERT_EQ(dao.GetMainWave(2, wave), 1);
    EXPECT_EQ(wave, 1025);
}

TEST_F(CCharacteristicWaveSelectDaoTest, AssistSubtypesDependOnTheModelsAnalysedChannels) {
    struct Case {
        fs::path db;
        int wave;
        std::vector<int> subtypes;
    };
    // On the Pro, 1025 is the flagged channel of subtype 2 only, as subtype 1 has 1537; on the
    // Elite it is flagged in both. 770 is flagged nowhere, which is a successful call with count
    // 0.
    for (const Case& c : {Case{Elite(), 1025, {1, 2}}, Case{Pro(), 1025, {2}}, Case{Pro(), 770, {}}}) {
        CCharacteristicWaveSelectDao dao(c.db);
        std::array<int, 5> subtypes{};
        int count = -1;
        ASSERT_EQ(dao.GetAssistSubTypeByID(c.wave, subtypes.data(), 5, count), 1);
        EXPECT_EQ(std::vector<int>(subtypes.begin(), subtypes.begin() + count), c.subtypes) << c.db << c.wave;
    }
    // Room for one entry: the second match is not written past it.
    CCharacteristicWaveSelectDao elite(Elite());
    // The -1 is a marker behind the one usable slot. Two subtypes match, yet count must report the
    // one entry written, not the matches found.
    std::array<int, 2> room{0, -1};
    int count = 0;
    ASSERT_EQ(elite.GetAssistSubTypeByID(1025, room.data(), 1, count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(room[1], -1);
}

TEST_F(CCharacteristicWaveSelectDaoTest, SettersMoveTheFlagWithinOneSubtypeOnly) {
    CCharacteristicWaveSelectDao dao(Pro());
    ASSERT_EQ(dao.SetNewMainWave(1, 770), 1);
    EXPECT_EQ(Flagged(Pro(), "CurrentMainWaveFlag", 1), std::vector<std::string>{"770"});
    EXPECT_EQ(Flagged(Pro(), "CurrentMainWaveFlag", 2), std::vector<std::string>{"1025"});
    // Main and analysed flags move independently: the main flag went to 770 while the analysed one
    // stays on 1537.
    EXPECT_EQ(Flagged(Pro(), "CurrentAnalysedMainWaveFlag", 1), std::vector<std::string>{"1537"});

    // No row has code 9999, so the old flag is cleared and nothing gets the new one, and the call
    // still returns 1. The getter then also returns 1 but leaves its output alone, hence the 42.
    ASSERT_EQ(dao.SetNewCurrentAnalysedWave(2, 9999), 1);
    EXPECT_TRUE(Flagged(Pro(), "CurrentAnalysedMainWaveFlag", 2).empty());
    int wave = 42;
    ASSERT_EQ(dao.GetCurrentAnalysedWave(2, wave), 1);
    EXPECT_EQ(wave, 42);
    ASSERT_EQ(dao.SetNewCurrentAnalysedWave(2, 1794), 1);
    ASSERT_EQ(dao.GetCurrentAnalysedWave(2, wave), 1);
    EXPECT_EQ(wave, 1794);
}

TEST_F(CCharacteristicWaveSelectDaoTest, SleepStagingChannelsOfTheJ8Elite) {
    CSleepStageWaveSelectDao dao(Elite());
    std::vector<CharacteristicWaveSelect> rows;
    ASSERT_EQ(dao.GetAllChnnelInfo(rows), 1);
    // Two EEG rows plus two EOG rows; stopping here on a mismatch keeps rows[3] within bounds.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].WaveName, "EOG2-M2");
    EXPECT_EQ(rows[3].CurrentAssistWaveFlag, 1);
    int wave = 0;
    ASSERT_EQ(dao.GetMainWave(wave), 1);
    EXPECT_EQ(wave, 1025);
    ASSERT_EQ(dao.SetNewCurrentAnalysedWave(770), 1);
    ASSERT_EQ(dao.GetCurrentAnalysedWave(wave), 1);
    EXPECT_EQ(wave, 770);
    EXPECT_EQ(
        Query(Elite(),
              "SELECT WaveNameNumber FROM SleepStageToWaveNumber WHERE CurrentAnalysedMainWaveFlag = 1"),
        std::vector<std::string>{"770"});
    // Same rule as for characteristic waves: an unknown code leaves no main channel, and the
    // getter succeeds without writing.
    ASSERT_EQ(dao.SetNewMainWave(9999), 1);
    wave = 5;
    ASSERT_EQ(dao.GetMainWave(wave), 1);
    EXPECT_EQ(wave, 5);
}

TEST_F(CCharacteristicWaveSelectDaoTest, OtherModelsHaveNoTableAndGettersKeepTheirOutput) {
    const fs::path other = DbPath("RQ600A-SingleAnalysis");
    CCharacteristicWaveSelectDao dao(other);
    EXPECT_EQ(dao.CreateTable(), 1);
    EXPECT_EQ(dao.IsTableExist(dao.GetTableName()), 0);
    int wave = 42;
    // A missing table gives 0, unlike a table with no flagged row, which gives 1. In both cases
    // the output wave keeps its value.
    EXPECT_EQ(dao.GetMainWave(1, wave), 0);
    EXPECT_EQ(wave, 42);
    int subtypes[2] = {};
    int count = 9;
    EXPECT_EQ(dao.GetAssistSubTypeByID(1025, subtypes, 2, count), 0);
    // Unlike the wave output, count is reset even on failure, so a caller looping up to it reads
    // no stale entries.
    EXPECT_EQ(count, 0);
    // A failing set leaves nothing half done.
    EXPECT_EQ(dao.SetNewMainWave(1, 770), 0);
    CSleepStageWaveSelectDao staging(other);
    EXPECT_EQ(staging.CreateTable(), 1);
    EXPECT_EQ(staging.GetCurrentAnalysedWave(wave), 0);
    EXPECT_EQ(wave, 42);
    // Matches the four calls above that needed a missing table: three on the first DAO and one on
    // the staging DAO.
    EXPECT_EQ(Errors().size(), 4u);
}

TEST_F(CCharacteristicWaveSelectDaoTest, SetterFailingHalfWayKeepsTheOldFlag) {
    // A trigger refuses the second statement: the first must be undone too.
    Exec(Pro(),
         "CREATE TRIGGER refuse BEFORE UPDATE OF CurrentMainWaveFlag ON CharacteristicWaveToWaveNumber "
         "WHEN NEW.CurrentMainWaveFlag = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The trigger lets the clearing to 0 pass and stops only the setting to 1. ABORT undoes just
    // the failing statement, so 1537 stays flagged only if the DAO rolls back the whole change.
    CCharacteristicWaveSelectDao dao(Pro());
    EXPECT_EQ(dao.SetNewMainWave(1, 770), 0);
    EXPECT_EQ(Flagged(Pro(), "CurrentMainWaveFlag", 1), std::vector<std::string>{"1537"});
    EXPECT_EQ(Errors().size(), 1u);
}

} // namespace

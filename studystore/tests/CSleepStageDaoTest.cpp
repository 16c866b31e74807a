/*
 * Tests two DAOs that share one database file. The log DAO stores one sleep stage per 30-second
 * epoch, and the fragment DAO's Update merges those epochs into runs of equal stage within a time
 * window, which GetStages then reads. The epochs must therefore be written before Update is
 * called. Most tests start from the empty log table that the fixture creates; the last one uses a
 * file without it.
 */
#include "studystore/CSleepStageFragmentDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "studystore/tests/CDatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CSleepStageFragmentDao;
using QEL::VY7::DAL::CSleepStageLogDao;
using QEL::VY7::Entity::SleepStageLog;
using QEL::VY7::Entity::StageInfo;

namespace {

constexpr int kWake = 2;
constexpr int kN1 = 6;

// Builds unconfirmed log rows from a list of stages. Frame indexes start at 1, so frame n covers
// (n - 1) * 30000 to n * 30000 ms; frame 2 is 30000 to 60000.
std::vector<SleepStageLog> Epochs(const std::vector<int>& stages) {
    std::vector<SleepStageLog> logs;
    for (std::size_t i = 0; i < stages.size(); ++i)
        logs.push_back(SleepStageLog{0, static_cast<int>(i) + 1, stages[i], 0});
    return logs;
}

class CSleepStageDaoTest : public CDatabaseTestFixture {
protected:
    void SetUp() override {
        CDatabaseTestFixture::SetUp();
        m_path = DbPath("SingleAnalysis");
        m_log = std::make_unique<CSleepStageLogDao>(m_path);
        ASSERT_EQ(m_log->CreateTable(), 1);
    }
    // The DAO is released before the base fixture tears down, the reverse of the order in SetUp.
    void TearDown() override {
        m_log.reset();
        CDatabaseTestFixture::TearDown();
    }
    fs::path m_path;
    std::unique_ptr<CSleepStageLogDao> m_log;
};

TEST_F(CSleepStageDaoTest, CreatesBothTablesWithTheirExactDefinitions) {
    // CreateTable is not called on this object, yet its table must exist in the checks below. They
    // compare the whole SQL text, so even a change of spacing or quoting in a definition fails
    // here.
    CSleepStageFragmentDao fragments(m_path);
    EXPECT_EQ(
        SchemaOf(m_path, "SleepStageLogTable"),
        "CREATE TABLE 'SleepStageLogTable' ('SleepLog_ConfirmedFlag' BOOL DEFAULT "
        "(null),'SleepLog_FrameIndex' "
        "INTEGER DEFAULT (null),'SleepLog_SleepStage' INTEGER DEFAULT (null),'SleepLog_MarkerType' INTEGER "
        "DEFAULT (null))");
    EXPECT_EQ(
        SchemaOf(m_path, "SleepStageFragmentTable"),
        "CREATE TABLE SleepStageFragmentTable ('ID' INTEGER PRIMARY KEY AUTOINCREMENT,'SleepStageSubType' "
        "INTEGER NOT NULL ,'StartTime' INTEGER NOT NULL,'EndTime' INTEGER NOT NULL)");
}

TEST_F(CSleepStageDaoTest, AddOrUpdateKeepsOneRowPerEpochAddManyDoesNot) {
    EXPECT_EQ(m_log->AddorUpdateEventLog({1, 3, kWake, 0}), 1);
    // Frame 3 is already stored, so this call overwrites its stage, 2 to 6, where a plain insert
    // would leave two rows.
    EXPECT_EQ(m_log->AddorUpdateEventLog({1, 3, kN1, 0}), 1);
    EXPECT_EQ(Query(m_path, "SELECT * FROM SleepStageLogTable"), std::vector<std::string>{"1|3|6|0"});

    const auto epochs = Epochs({kWake, kWake});
    EXPECT_EQ(m_log->AddManyEventLog(epochs.data(), 2), 1);
    // The batch insert does not look for existing frames. The table now holds frame 3 once and
    // frames 1 and 2 twice, which makes the five rows expected below.
    EXPECT_EQ(m_log->AddManyEventLog(epochs.data(), 2), 1);
    // The update goes by frame index and so changes both copies of frame 2.
    EXPECT_EQ(m_log->UpdateOneEventLogByFrame({1, 2, kN1, 0}), 1);
    std::vector<SleepStageLog> all;
    EXPECT_EQ(m_log->GetAllEventLog(all), 1);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(Query(m_path, "SELECT COUNT(*) FROM SleepStageLogTable WHERE SleepLog_FrameIndex = 2 AND "
                            "SleepLog_SleepStage = 6 AND SleepLog_ConfirmedFlag = 1"),
              std::vector<std::string>{"2"});
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CSleepStageDaoTest, AddManyIsAllOrNothing) {
    // The trigger rejects the third of four rows, after two have been accepted. The count of 0
    // proves that the batch runs as one transaction and takes those two back.
    Exec(m_path, "CREATE TRIGGER Refuse BEFORE INSERT ON SleepStageLogTable WHEN NEW.SleepLog_FrameIndex = 3 "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const auto epochs = Epochs({kWake, kWake, kWake, kWake});
    EXPECT_EQ(m_log->AddManyEventLog(epochs.data(), 4), 0);
    EXPECT_EQ(Query(m_path, "SELECT COUNT(*) FROM SleepStageLogTable"), std::vector<std::string>{"0"});
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "SleepStageLogDao");
}

// One example for the run builder: the stages of consecutive epochs, the window in milliseconds,
// the stage used where no epoch applies, and the expected runs as stage, start and end.
struct RunCase {
    const char* name;
    std::vector<int> stages;
    int windowStartMs, windowEndMs, defaultStage;
    std::vector<std::vector<int>> runs; // stage, start, end
};

// GoogleTest finds this overload by argument lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class CStageRunTest : public CSleepStageDaoTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(CStageRunTest, RebuildsRunsFromTheEpochs) {
    const RunCase& c = GetParam();
    const auto epochs = Epochs(c.stages);
    // The EmptyTable case passes a count of 0, which must also succeed.
    ASSERT_EQ(m_log->AddManyEventLog(epochs.data(), static_cast<int>(epochs.size())), 1);
    CSleepStageFragmentDao fragments(m_path);
    // A second rebuild replaces the first and numbers from 1 again.
    ASSERT_EQ(fragments.Update(c.windowStartMs, c.windowEndMs, c.defaultStage), 1);
    ASSERT_EQ(fragments.Update(c.windowStartMs, c.windowEndMs, c.defaultStage), 1);
    std::vector<StageInfo> out;
    // A stage of -1 turns the filter off.
    ASSERT_EQ(fragments.GetStages(out, -1), 1);
    std::vector<std::vector<int>> runs;
    for (const auto& r : out)
        runs.push_back({r.SleepStageSubType, r.StartTime, r.EndTime});
    EXPECT_EQ(runs, c.runs);
    // An AUTOINCREMENT column goes on counting after its rows are deleted, so a minimum of 1 after
    // the second rebuild shows that the counter was reset too.
    EXPECT_EQ(Query(m_path, "SELECT MIN(ID) FROM SleepStageFragmentTable"), std::vector<std::string>{"1"});
}

// With no epochs, or only epochs that end before the window, the default stage fills the whole
// window. A window starting at 45000 cuts the first run there, though frame 2 began at 30000. The
// last run extends to the end of its epoch: when the third epoch changes stage at 60000, exactly
// the window's end, no new run starts and the wake run reaches 90000.
INSTANTIATE_TEST_SUITE_P(
    Examples, CStageRunTest,
    ::testing::Values(
        RunCase{"EmptyTable", {}, 0, 600000, 4, {{4, 0, 600000}}},
        RunCase{"WakeThenN1", {kWake, kWake, kN1, kN1}, 0, 120000, 1, {{2, 0, 60000}, {6, 60000, 120000}}},
        RunCase{"LastRunKeepsItsEpoch", {kWake, kWake, kN1}, 0, 90000, 1, {{2, 0, 60000}, {6, 60000, 90000}}},
        RunCase{"WindowStartsInsideEpochTwo",
                {kWake, kWake, kN1, kN1},
                45000,
                120000,
                1,
                {{2, 45000, 60000}, {6, 60000, 120000}}},
        RunCase{"ChangeAtWindowEndIsAbsorbed", {kWake, kWake, kN1}, 0, 60000, 1, {{2, 0, 90000}}},
        RunCase{"EveryEpochBeforeTheWindow", {kWake, kWake}, 90000, 120000, 3, {{3, 90000, 120000}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CSleepStageDaoTest, GetStagesFiltersByStage) {
    // Wake, N1, wake gives wake runs at 0 to 30000 and 60000 to 90000. The filter drops only the
    // N1 run between them and does not join the two.
    const auto epochs = Epochs({kWake, kN1, kWake});
    ASSERT_EQ(m_log->AddManyEventLog(epochs.data(), 3), 1);
    CSleepStageFragmentDao fragments(m_path);
    ASSERT_EQ(fragments.Update(0, 90000, 1), 1);
    std::vector<StageInfo> wake;
    EXPECT_EQ(fragments.GetStages(wake, kWake), 1);
    ASSERT_EQ(wake.size(), 2u);
    EXPECT_EQ(wake[1].StartTime, 60000);
    EXPECT_EQ(fragments.ClearAndReset(), 1);
    wake.clear();
    EXPECT_EQ(fragments.GetStages(wake, -1), 1);
    EXPECT_TRUE(wake.empty());
}

TEST_F(CSleepStageDaoTest, UpdateFailsWithoutAnEpochTable) {
    // No log table was ever created in this file, so Update has no source to read; it must return
    // 0 and record one error under the fragment DAO's name.
    const fs::path other = DbPath("NoEpochs");
    CSleepStageFragmentDao fragments(other);
    EXPECT_EQ(fragments.Update(0, 60000, 1), 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].file, "SleepStageFragmentDao");
}

} // namespace

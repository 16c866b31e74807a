// The stage and body-position tables prepared at load, and the stage display.

#include "ViewFixture.h"

#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/view/CStageTables.h"

#include <gtest/gtest.h>

#include <climits>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::View;

namespace {

// Answers each question with Ok at once, so no test waits for a user, and keeps the text keys in
// the order asked.
class CollectingSink : public CIStudyMessageSink {
public:
    StudyMessageAnswer Ask(const StudyMessage& message) override {
        keys.push_back(message.textKey);
        return StudyMessageAnswer::Ok;
    }
    std::vector<std::string> keys;
};

class StageTablesTest : public testing::Test {
protected:
    // Both tables must start empty, because the code under test leaves a table that already has
    // rows as it is.
    void SetUp() override {
        m_study.Exec("DELETE FROM PositionFragmentTable");
        m_study.Exec("DELETE FROM SleepStageLogTable");
    }
    ViewTest::ViewStudy m_study;
    CollectingSink m_sink;
};

TEST_F(StageTablesTest, PositionRunsStartWhereTheValueChanges) {
    // Index entries 2000 ... 8000; the store hands out every second but the last.
    m_study.Record(2, 7, {ViewTest::SecondValues(19, {2, 2, 2, 4, 4, 2, 2})});
    CStageTables(m_study.Sources(), &m_sink).BuildPositionFragments(2000, 8000);
    // Each run ends where the next begins, and the last ends at the closing time passed in. The
    // value 4 first appears in the fourth stored second, 5000 ms. The later 2s form a run of their
    // own instead of joining the first.
    EXPECT_EQ(m_study.Rows("SELECT PositionValue, StartTime, EndTime FROM PositionFragmentTable ORDER BY ID"),
              (std::vector<std::string>{"2|2000|5000", "4|5000|7000", "2|7000|8000"}));
}

TEST_F(StageTablesTest, ExistingPositionRunsStayUnchanged) {
    m_study.Record(2, 7, {ViewTest::SecondValues(19, {2, 2, 2, 4, 4, 2, 2})});
    // One row is enough to stop the build, even though its value and times match nothing in the
    // recording.
    m_study.Exec("INSERT INTO PositionFragmentTable VALUES (NULL, 5, 0, 99)");
    CStageTables(m_study.Sources(), &m_sink).BuildPositionFragments(2000, 8000);
    EXPECT_EQ(m_study.Rows("SELECT PositionValue, StartTime, EndTime FROM PositionFragmentTable"),
              std::vector<std::string>{"5|0|99"});
}

TEST_F(StageTablesTest, SleepWakeChannelGivesOneStagePerThirtySamples) {
    // Epoch 1: fifteen 1s and fifteen 2s (wake first); epoch 2: fourteen of
    // each and two others; epoch 3: twenty 2s; then a remainder of 10.
    std::vector<std::uint16_t> values;
    for (int i = 0; i < 30; ++i)
        values.push_back(i < 15 ? 1 : 2);
    // With 14 of each, neither value reaches half of the 30 samples, so this epoch gets the
    // undecided stage 1. In the first epoch 15 was just enough.
    for (int i = 0; i < 30; ++i)
        values.push_back(i < 14 ? 1 : i < 28 ? 2 : 0);
    for (int i = 0; i < 30; ++i)
        values.push_back(i < 20 ? 2 : 1);
    // Eleven are added to leave ten, because the last stored second is not handed out: 101 are
    // stored and 100 read, which makes three whole epochs. The ten left over get no row.
    values.resize(values.size() + 11, 1);
    m_study.Record(2, static_cast<int>(values.size()), {ViewTest::SecondValues(33, values)});
    // This source value makes the stages come from the recorded channel, where the patient
    // database is used for source 1.
    m_study.Context().m_nDataSource = 0x10002;
    // The log is filled through the context's own database connection, so it is opened around the
    // call. Rows reads the same file by its path after the close.
    m_study.Context().m_db.OpenAnalysisDb(m_study.Files().AnalysisFolder());
    CStageTables(m_study.Sources(), &m_sink).FillEmptySleepStageLog();
    m_study.Context().m_db.CloseAnalysisDb();
    // Samples of 1 become stage 2 and samples of 2 become stage 4. The leading 0 marks these
    // stages as not confirmed by hand.
    EXPECT_EQ(m_study.Rows("SELECT * FROM SleepStageLogTable ORDER BY SleepLog_FrameIndex"),
              (std::vector<std::string>{"0|1|2|0", "0|2|1|0", "0|3|4|0"}));
}

TEST_F(StageTablesTest, CopiedStagesNeedTwoRowsInThePatientDatabase) {
    m_study.Context().m_nDataSource = 1;
    StudyFiles::Exec(m_study.Files().PersonalDb(), "DELETE FROM SleepStageLogTable");
    StudyFiles::Exec(m_study.Files().PersonalDb(), "INSERT INTO SleepStageLogTable VALUES (1, 1, 6, 0)");
    // Each call opens and closes the analysis database anew, so the three fills are separate loads
    // that differ only in the rows present beforehand.
    auto fill = [&] {
        m_study.Context().m_db.OpenAnalysisDb(m_study.Files().AnalysisFolder());
        CStageTables(m_study.Sources(), &m_sink).FillEmptySleepStageLog();
        m_study.Context().m_db.CloseAnalysisDb();
    };
    fill();
    // A single row in the patient database counts as no scoring, and nothing is copied.
    EXPECT_TRUE(m_study.Rows("SELECT * FROM SleepStageLogTable").empty());
    StudyFiles::Exec(m_study.Files().PersonalDb(), "INSERT INTO SleepStageLogTable VALUES (1, 2, 7, 0)");
    fill();
    // Both rows arrive, but their confirmed flag of 1 is turned to 0 on the way.
    EXPECT_EQ(m_study.Rows("SELECT * FROM SleepStageLogTable"),
              (std::vector<std::string>{"0|1|6|0", "0|2|7|0"}));
    // A table with rows is left alone.
    StudyFiles::Exec(m_study.Files().PersonalDb(), "INSERT INTO SleepStageLogTable VALUES (1, 3, 8, 0)");
    fill();
    EXPECT_EQ(m_study.Rows("SELECT COUNT(*) FROM SleepStageLogTable"), std::vector<std::string>{"2"});
}

TEST_F(StageTablesTest, UnknownDataSourceWritesNothingAndSaysSo) {
    // No source has this number. The user gets one message and the table stays empty, so nothing
    // made up is stored.
    m_study.Context().m_nDataSource = 7;
    m_study.Context().m_db.OpenAnalysisDb(m_study.Files().AnalysisFolder());
    CStageTables(m_study.Sources(), &m_sink).FillEmptySleepStageLog();
    m_study.Context().m_db.CloseAnalysisDb();
    EXPECT_EQ(m_sink.keys, std::vector<std::string>{"PublicText_UnknownData"});
    EXPECT_TRUE(m_study.Rows("SELECT * FROM SleepStageLogTable").empty());
}

TEST_F(StageTablesTest, StoredStagesAreDrawnOverTheirEpochs) {
    // Epoch 2 goes in before epoch 1, so the drawn order cannot simply follow the insertion order.
    m_study.Exec("INSERT INTO SleepStageLogTable VALUES (1, 2, 7, 0), (1, 1, 2, 0)");
    m_study.Container().AddOrUpdateStage(300000, 330000, 0x208);
    m_study.Context().m_db.OpenAnalysisDb(m_study.Files().AnalysisFolder());
    CStageTables tables(m_study.Sources(), &m_sink);
    tables.LoadSleepStages();
    m_study.Context().m_db.CloseAnalysisDb();
    ASSERT_EQ(tables.GetStages().size(), 2u);
    // The runs are joined as time:stage. A stored stage is drawn as itself plus 512, so 2 gives
    // 514 and 7 gives 519. The -1 at 60000 ends the last scored epoch, and the final entry at
    // INT_MAX closes the axis.
    std::string stages;
    for (const auto& stage : m_study.Container().GetStages())
        stages += std::to_string(stage.GetTime()) + ":" + std::to_string(stage.GetStage()) + " ";
    // The stage set before is gone; epoch 1 (W) covers 0 to 30000 ms, epoch 2 (N2) the next 30 s.
    EXPECT_EQ(stages, "0:514 30000:519 60000:-1 2147483647:-1 ");
}

} // namespace

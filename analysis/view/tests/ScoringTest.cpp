// Stage scoring by hand: the epochs stored, the stage drawn over them, the
// move and the notices.

#include "EditFixture.h"

#include "analysis/shell/AnalysisMessages.h"
#include "analysis/view/CStageScoring.h"
#include "curve/CKXContainer.h"

#include <gtest/gtest.h>

#include <climits>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::View;

namespace {

class ScoringTest : public testing::Test {
protected:
    // Rows already in the table would mix with the ones a test stores, and StageRows reads the
    // whole table.
    void SetUp() override { m_edit.study.Exec("DELETE FROM SleepStageLogTable"); }
    std::vector<std::string> StageRows() {
        return m_edit.study.Rows(
            "SELECT SleepLog_ConfirmedFlag, SleepLog_FrameIndex, SleepLog_SleepStage, "
            "SleepLog_MarkerType FROM SleepStageLogTable ORDER BY SleepLog_FrameIndex, rowid");
    }
    // The stage drawn at a time: the last run starting at or before it.
    int StageAt(int ms) {
        int stage = -1;
        // There is no early exit, so the last match wins. That gives the right run only because
        // the container lists its runs by rising time. A time before the first run gives -1.
        for (const auto& run : m_edit.study.Container().GetStages())
            if (run.GetTime() <= ms)
                stage = run.GetStage();
        return stage;
    }
    // The drawn span of stage 0x207 probed at the edges of [from, to).
    std::vector<int> Probe(int from, int to) {
        // The end is exclusive: for 60000 to 120000 the times probed are 59999, 60000, 119999 and
        // 120000, and only the middle two should show the stage.
        return {StageAt(from - 1), StageAt(from), StageAt(to - 1), StageAt(to)};
    }
    ViewTest::EditStudy m_edit;
    ViewTest::MoveHost m_host;
};

// A page of 30 s or more scores every epoch it touches; a shorter one only
// the epoch holding its position, also where it reaches into the next.
TEST_F(ScoringTest, ScoredSpanIsTheWholeEpochsThePageTouches) {
    // Epochs count from 1 and last 30 s, so position 3655 lies in epoch 122 (3655 / 30 = 121, plus
    // 1). A page at 40 lasting 30 s ends at 70 and so takes epochs 2 and 3, while 55 with 20 s
    // reaches 75 but keeps epoch 2 alone.
    struct Case {
        int p, s, first, count;
    } cases[] = {{0, 30, 1, 1},   {60, 60, 3, 2},     {40, 10, 2, 1}, {40, 30, 2, 2}, {0, 1, 1, 1},
                 {90, 120, 4, 4}, {3655, 10, 122, 1}, {55, 20, 2, 1}, {29, 29, 1, 1}, {31, 30, 2, 2}};
    for (const Case& c : cases) {
        const ScoredEpochs e = CStageScoring::EpochsOfPage(c.p, c.s);
        EXPECT_EQ(e.first, c.first) << c.p << "/" << c.s;
        EXPECT_EQ(e.count, c.count) << c.p << "/" << c.s;
    }
    EXPECT_EQ(CStageScoring::StageCodeOfCommand(32868), 7);
    EXPECT_EQ(CStageScoring::StageCodeOfCommand(32872), 4);
    // The command just after the one for stage 4 belongs to no stage, and -1 says so.
    EXPECT_EQ(CStageScoring::StageCodeOfCommand(32873), -1);
}

TEST_F(ScoringTest, ScoringStoresDrawsMovesAndTells) {
    // Epoch n is drawn from (n - 1) * 30000 to n * 30000 ms, so epoch 62 covers 1830000 to
    // 1860000. The new position is the old one plus 30 s whatever the page length: the 60 s page
    // at 60 goes to 90, not to 120.
    struct Case {
        int p, s;
        std::vector<std::string> rows;
        int drawnFrom, drawnTo;
        int newPosition;
    } cases[] = {
        {60, 60, {"1|3|7|0", "1|4|7|0"}, 60000, 120000, 90},
        {40, 10, {"1|2|7|0"}, 30000, 60000, 70},
        {1855, 10, {"1|62|7|0"}, 1830000, 1860000, 1885},
    };
    for (const Case& c : cases) {
        // The framework runs SetUp once per test, not once per case, so the table, the drawn
        // stages and the notices are reset by hand here. Without that a case would also see the
        // results of the one before it.
        SetUp();
        m_edit.study.Container().AddOrUpdateStage(0, INT_MAX, -1);
        m_edit.notices.notices.clear();
        PageState state{c.p, c.s, 3600, 120};
        CPageMover mover(m_host, state);
        ASSERT_EQ(CStageScoring(m_edit.Sources()).ScoreCurrentPage(7, 0, state, mover), 1);
        EXPECT_EQ(StageRows(), c.rows) << c.p;
        // The drawn stage is the stored code plus 0x200, so 7 becomes 0x207. The -1 on both sides
        // comes from the wipe above.
        EXPECT_EQ(Probe(c.drawnFrom, c.drawnTo), (std::vector<int>{-1, 0x207, 0x207, -1})) << c.p;
        EXPECT_EQ(state.position, c.newPosition);
        EXPECT_EQ(m_edit.notices.Messages(),
                  (std::vector<QEL::Win32::UINT>{UWM_RELOAD_EVENT_LISTS, UWM_STAGES_CHANGED,
                                                 UWM_TREND_STAGES_CHANGED}));
    }
}

// Epoch 1 starts with two unconfirmed rows of different stages. Both take stage 8 and the
// confirmed flag, no third row is added, and epoch 2 keeps its flag of 0.
TEST_F(ScoringTest, ExistingRowsOfAnEpochAreAllConfirmedAndOthersStay) {
    m_edit.study.Exec("INSERT INTO SleepStageLogTable VALUES (0, 1, 2, 0)");
    m_edit.study.Exec("INSERT INTO SleepStageLogTable VALUES (0, 1, 6, 0)");
    m_edit.study.Exec("INSERT INTO SleepStageLogTable VALUES (0, 2, 6, 0)");
    ASSERT_EQ(CStageScoring(m_edit.Sources()).StoreStages({1, 1}, 8, 0), 1);
    EXPECT_EQ(StageRows(), (std::vector<std::string>{"1|1|8|0", "1|1|8|0", "0|2|6|0"}));
}

TEST_F(ScoringTest, FailedWriteDrawsNothingAndDoesNotMove) {
    // With the table gone the write cannot succeed, which is how the failure is brought about.
    m_edit.study.Exec("DROP TABLE SleepStageLogTable");
    PageState state{60, 60, 3600, 120};
    CPageMover mover(m_host, state);
    EXPECT_EQ(CStageScoring(m_edit.Sources()).ScoreCurrentPage(7, 0, state, mover), 0);
    // The container is not wiped in this test, so the check is only that the new stage is absent,
    // not which value stands there.
    EXPECT_NE(StageAt(60000), 0x207);
    EXPECT_EQ(state.position, 60);
    EXPECT_TRUE(m_edit.notices.notices.empty());
    EXPECT_EQ(m_edit.messages.keys, std::vector<std::string>{"ANALYSIS_EDIT_NOT_STORED"});
}

TEST_F(ScoringTest, LastPageStoresButStopsAutoForward) {
    // The page runs from 3570 to 3600 s and is epoch 120 (3570 / 30 + 1). The score is stored and
    // reported as a success, but the position stays and the main window is told to stop moving
    // forward.
    PageState state{3570, 30, 3590, 120};
    CPageMover mover(m_host, state);
    ASSERT_EQ(CStageScoring(m_edit.Sources()).ScoreCurrentPage(2, 0, state, mover), 1);
    EXPECT_EQ(StageRows(), std::vector<std::string>{"1|120|2|0"});
    EXPECT_EQ(state.position, 3570);
    EXPECT_EQ(m_host.mainMessages, std::vector<QEL::Win32::UINT>{UWM_STOP_AUTO_FORWARD});
}

} // namespace

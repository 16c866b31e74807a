// The bad-data, snore and SpO2 passes over small recordings with test
// doubles of the detectors: what is stored, on which channel, at which time,
// and that a failing pass leaves the kind's earlier events in place.

#include "AutoTestFixture.h"
#include "EditFixture.h"

#include "analysis/autoanalysis/AutoPasses.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CStudyDatabase.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto;

namespace {

using AutoTest::Channel;

// Two minutes recorded from device second 60: the default range is
// [62000, 179000).
class PassesTest : public testing::Test {
protected:
    void SetUp() override {
        // The doubles' planted results and recorded calls are static members shared by the tests
        // of a process, so they are cleared first; otherwise setParams or fedCounts could hold
        // entries from an earlier test.
        AutoTest::FakeDetectors::Reset();
        m_auto.study.SetChannels({Channel("C3-M2", 770, 3, 10), Channel("C4-M1", 1025, 4, 10),
                                  Channel("Snore", 18, 18, 10), Channel("SpO2", 21, 21, 1)});
    }
    // Records two minutes of just the channels named in `codes`. A channel left out keeps its row
    // from SetUp but has no samples, which is how a test gets a study without snore or SpO2 data.
    void Record(const std::vector<std::uint32_t>& codes) {
        std::vector<ViewTest::Channel> channels;
        for (std::uint32_t code : codes)
            channels.push_back(code == 21
                                   ? ViewTest::SecondValues(21, {96})
                                   : ViewTest::Channel{code, 10, [](int, int k) {
                                                           // A ramp of 32768 to 32777 that repeats each second.
                                                           // The planted detector results, not these values,
                                                           // decide which events the tests expect.
                                                           return static_cast<std::uint16_t>(32768 + k);
                                                       }});
        m_auto.study.Record(60, 120, channels);
    }
    CStudyDatabase& Db() { return m_db; }
    // Device milliseconds, end excluded: 117 s, so a 10 Hz channel feeds 1170 samples. Stored
    // times are 2000 ms lower, which puts the first analysed sample at 60000.
    const AnalysedRange m_range{62000, 179000};
    AutoTest::AutoStudy m_auto;
    CStudyDatabase m_db;
};

// Results are planted as offsets from the first analysed sample: offset 0 is stored at 60000. In
// the expected rows the fifth column is the 30-second frame, StartTime / 30000 + 1, so 60000 gives
// 3 and 90000 gives 4.
TEST_F(PassesTest, BadDataOnTheRuleChannelOnlyAtTheFirstSample) {
    Record({770, 1025, 18, 21});
    m_auto.study.Exec("DELETE FROM RuleBadDataTable");
    m_auto.study.Exec("INSERT INTO RuleBadDataTable VALUES ('C3-M2', 500, 10)");
    // No channel has this name, so the rule must be passed over: setParams below holds one entry,
    // the one for C3-M2.
    m_auto.study.Exec("INSERT INTO RuleBadDataTable VALUES ('Nowhere', 500, 10)");
    m_auto.Event(1, 1, 1, 90000, 1000, 770, 0);  // earlier automatic: replaced
    m_auto.Event(2, 1, 1, 100000, 1000, 770, 1); // confirmed: stays
    m_auto.Event(3, 1, 1, 90000, 1000, 1025, 0); // another channel: stays
    AutoTest::FakeDetectors::badData = {{1, 0, 5000}, {4, 38000, 4000}};
    BadDataAutoAnalysis(m_range, m_auto.study.Signals(), Db(), m_auto.Context());
    EXPECT_EQ(AutoTest::FakeDetectors::setParams, (std::vector<std::vector<int>>{{10, 500, 10}}));
    // One feed of 117 s at 10 Hz. C4-M1 is recorded too but has no rule, so it must not be fed.
    EXPECT_EQ(AutoTest::FakeDetectors::fedCounts, std::vector<int>{1170});
    // The second stretch (98.0-102.0 s) holds the start of the confirmed one: not stored.
    EXPECT_EQ(m_auto.Events(1),
              (std::vector<std::string>{"1|1|60000|5000|3|770|0|", "1|1|90000|1000|4|1025|0|",
                                        "1|1|100000|1000|4|770|1|"}));
}

TEST_F(PassesTest, SnoreSkipsConfirmedSnoresAndMarksTheAnalysedChannel) {
    Record({770, 1025, 18, 21});
    m_auto.Event(1, 6, 1, 20000, 800, 18, 1);  // confirmed
    m_auto.Event(2, 6, 1, 150000, 800, 18, 0); // earlier automatic: replaced
    // Offsets from the first sample (device 62000): stored at 60000 + offset.
    AutoTest::FakeDetectors::snore = {{0, 1, 1000, 0}, {0, 2, 900, 30000}, {0, 3, 700, 40000}};
    // Sets the flag on both snore rows, so the check at the end proves that the pass clears it on
    // wave 27 as well as leaving it set on the analysed wave 18.
    m_auto.study.Exec("UPDATE EventTypeNumberToWaveNumberTable SET CurrentAnalysedMainWaveFlag = 1 WHERE "
                      "EventTypeNumber = 6");
    // Lies inside the first planted snore, 60000 to 61000, so that one must not be stored; the
    // other two land at 90000 and 100000.
    m_auto.Event(3, 6, 1, 60500, 300, 18, 1);
    PassResults results;
    SnoreEventAutoAnalysis(m_range, m_auto.study.Signals(), Db(), m_auto.Context(), results);
    EXPECT_EQ(results.analysedSnoreWave, 18);
    EXPECT_EQ(m_auto.Events(6),
              (std::vector<std::string>{"6|1|20000|800|1|18|1|", "6|1|60500|300|3|18|1|",
                                        "6|1|90000|900|4|18|0|", "6|1|100000|700|4|18|0|"}));
    EXPECT_EQ(m_auto.study.Rows(
                  "SELECT WaveNameNumber, CurrentAnalysedMainWaveFlag FROM "
                  "EventTypeNumberToWaveNumberTable WHERE EventTypeNumber = 6 ORDER BY WaveNameNumber"),
              (std::vector<std::string>{"18|1", "27|0"}));
    // An assertion that stops the test, because the next lines index the first entry.
    ASSERT_EQ(AutoTest::FakeDetectors::setParams.size(), 1u);
    EXPECT_EQ(AutoTest::FakeDetectors::setParams[0][1], 18);
    EXPECT_EQ(AutoTest::FakeDetectors::setParams[0][2], 10);
}

TEST_F(PassesTest, Spo2StoresTheThreeValuesOnTheReviewAxis) {
    Record({770, 1025, 18, 21});
    m_auto.study.Exec("DELETE FROM RuleSpo2Table");
    m_auto.study.Exec("INSERT INTO RuleSpo2Table VALUES (120, 10, 3)");
    // Starts at 30000, before the analysed range begins at 60000 on the review axis, and must
    // still go: replacing earlier automatic events is not limited to the range.
    m_auto.Event(1, 4, 1, 30000, 15000, 21, 0); // earlier automatic: replaced
    // The second to fourth numbers are the three stored values; the sixth is the start offset and
    // the last the duration. Offset 29000 gives 89000 in frame 3 and 30000 gives 90000 in frame 4,
    // one on each side of a frame boundary.
    AutoTest::FakeDetectors::spo2 = {{1, 97, 88, 9, 0, 29000, 40000, 12000},
                                     {2, 95, 90, 94, 0, 30000, 40000, 12000}};
    SpO2EventAutoAnalysis(m_range, m_auto.study.Signals(), Db(), m_auto.Context());
    // The rule's 120 and 10 seconds reach the detector as milliseconds, after the channel's rate
    // of 1 and the rule's 3.
    EXPECT_EQ(AutoTest::FakeDetectors::setParams, (std::vector<std::vector<int>>{{1, 3, 120000, 10000}}));
    EXPECT_EQ(m_auto.Events(4), (std::vector<std::string>{"4|1|89000|12000|3|21|0|97|88|9",
                                                          "4|1|90000|12000|4|21|0|95|90|94"}));
    // Counts the rows whose stored frame disagrees with their start time, so zero means all agree.
    EXPECT_EQ(m_auto.study.Rows("SELECT COUNT(*) FROM EventsLogTable WHERE EventsLog_EventTypeNum = 4 AND "
                                "EventsLog_FrameIndex != StartTime / 30000 + 1"),
              std::vector<std::string>{"0"});
}

// Here the snore and SpO2 channels are absent from the recording. Results are planted all the
// same, so a pass that went on without data would show up as a new or replaced event.
TEST_F(PassesTest, FailingReadsLeaveEarlierSnoreAndSpo2Events) {
    Record({770});
    m_auto.Event(1, 6, 1, 90000, 800, 18, 0);
    m_auto.Event(2, 4, 1, 90000, 15000, 21, 0);
    AutoTest::FakeDetectors::snore = {{0, 1, 1000, 0}};
    AutoTest::FakeDetectors::spo2 = {{1, 97, 88, 9, 0, 0, 0, 12000}};
    ViewTest::MessageRecorder messages;
    PassContext context = m_auto.Context();
    context.messages = &messages;
    PassResults results;
    SnoreEventAutoAnalysis(m_range, m_auto.study.Signals(), Db(), context, results);
    SpO2EventAutoAnalysis(m_range, m_auto.study.Signals(), Db(), context);
    EXPECT_EQ(results.analysedSnoreWave, -1);
    EXPECT_EQ(m_auto.Events(6), std::vector<std::string>{"6|1|90000|800|4|18|0|"});
    EXPECT_EQ(m_auto.Events(4), std::vector<std::string>{"4|1|90000|15000|4|21|0|"});
    // Only the snore pass reports the absent channel; the SpO2 pass ends without a message.
    EXPECT_EQ(messages.keys, std::vector<std::string>{"ANALYSIS_NO_SNORE_DATA_CAN_NOT_ANALYSIS"});
}

// Unlike an absent channel, one that is recorded but unreadable makes each pass return Failed and
// name itself and the channel.
TEST_F(PassesTest, ChannelsTheRecordingHasButCannotReadFailNamingPassAndChannel) {
    Record({770, 1025, 18, 21});
    m_auto.study.Exec("DELETE FROM RuleBadDataTable");
    m_auto.study.Exec("INSERT INTO RuleBadDataTable VALUES ('C3-M2', 500, 10)");
    m_auto.study.Exec("INSERT INTO RuleBadDataTable VALUES ('C4-M1', 500, 10)");
    m_auto.Event(1, 1, 1, 90000, 1000, 770, 0);
    m_auto.Event(2, 6, 1, 90000, 800, 18, 0);
    m_auto.Event(3, 4, 1, 90000, 15000, 21, 0);
    // C4-M1 (1025) is left whole, so the bad-data pass has one unreadable and one readable rule
    // channel in the same run.
    for (const std::uint32_t code : {770u, 18u, 21u})
        m_auto.CutChannel(code, 0);
    AutoTest::FakeDetectors::badData = {{1, 0, 5000}};
    AutoTest::FakeDetectors::snore = {{0, 1, 1000, 0}};
    AutoTest::FakeDetectors::spo2 = {{1, 97, 88, 9, 0, 0, 0, 12000}};
    AutoTest::FailureRecorder messages;
    PassContext context = m_auto.Context();
    context.messages = &messages;
    PassResults results;
    // Failed is returned even though the event for C4-M1 is stored: one unreadable channel is
    // enough, and the outcome does not mean that nothing was written.
    EXPECT_EQ(BadDataAutoAnalysis(m_range, m_auto.study.Signals(), Db(), context), PassOutcome::Failed);
    EXPECT_EQ(SnoreEventAutoAnalysis(m_range, m_auto.study.Signals(), Db(), context, results),
              PassOutcome::Failed);
    EXPECT_EQ(SpO2EventAutoAnalysis(m_range, m_auto.study.Signals(), Db(), context), PassOutcome::Failed);
    EXPECT_EQ(messages.said,
              (std::vector<std::string>{
                  "ANALYSIS_PASS_CHANNEL_CAN_NOT_BE_READ ANALYSIS_Ribbon_Category1_BadData: C3-M2",
                  "ANALYSIS_PASS_CHANNEL_CAN_NOT_BE_READ ANALYSIS_Ribbon_Category1_Snore: Snore",
                  "ANALYSIS_PASS_CHANNEL_CAN_NOT_BE_READ ANALYSIS_Ribbon_Category1_Spo2: SpO2"}));
    EXPECT_EQ(results.analysedSnoreWave, -1);
    // The readable channel of the rules goes on and is stored.
    EXPECT_EQ(m_auto.Events(1),
              (std::vector<std::string>{"1|1|60000|5000|3|1025|0|", "1|1|90000|1000|4|770|0|"}));
    EXPECT_EQ(m_auto.Events(6), std::vector<std::string>{"6|1|90000|800|4|18|0|"});
    EXPECT_EQ(m_auto.Events(4), std::vector<std::string>{"4|1|90000|15000|4|21|0|"});
}

// The channel is recorded and readable here, and only the detector gives no result. The earlier
// automatic event, which a successful run would replace, must survive, so nothing may be deleted
// before a result is there.
TEST_F(PassesTest, Spo2WithoutAResultLeavesEarlierEvents) {
    Record({770, 21});
    m_auto.Event(2, 4, 1, 90000, 15000, 21, 0);
    AutoTest::FakeDetectors::spo2NoResult = true;
    SpO2EventAutoAnalysis(m_range, m_auto.study.Signals(), Db(), m_auto.Context());
    EXPECT_EQ(m_auto.Events(4), std::vector<std::string>{"4|1|90000|15000|4|21|0|"});
}

} // namespace

// The R-wave and ECG event passes with a test double of EcgDetect, and the
// data-supply callback called directly over a small recording.

#include "AutoTestFixture.h"

#include "analysis/autoanalysis/EcgPasses.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/CStudyDatabase.h"
#include "analysis/shell/CStudyMessages.h"
#include "platform/langpack/CQelLangPack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto;

namespace {

// Stands for the detector; only its address is passed around.
int sObject = 0;

// Holds both directions of the exchange: rWaves, items and refuseSignal are set by a test, while
// signal, dataContext, rule and setRWavesCount log what the passes handed in. The count starts at
// -1 so that "never called" differs from "called with none".
struct EcgDouble {
    std::vector<int> signal;
    void* dataContext = nullptr;
    std::vector<EcgRWave> rWaves;
    std::vector<EcgArrhythmia> items;
    std::vector<int> rule;
    int setRWavesCount = -1;
    // SetSignal answers 0, as the library does for a rate it does not take.
    bool refuseSignal = false;
};
// Global because the captureless lambdas in Apis can reach no other state. Each test has to begin
// with a fresh value.
EcgDouble sEcg;

DetectorApis Apis() {
    DetectorApis apis = AutoTest::FakeDetectors::Apis();
    apis.ecg.CreateObject = [] { return reinterpret_cast<EcgDetector*>(&sObject); };
    apis.ecg.DestroyObject = [](EcgDetector*) {};
    apis.ecg.SetSignal = [](EcgDetector*, int kind, int rate, int seconds) {
        sEcg.signal = {kind, rate, seconds};
        return sEcg.refuseSignal ? 0 : 1;
    };
    // Only the context is kept. The double never calls back for samples; tests call
    // EcgDataSupplyCallback themselves with the state's data.
    apis.ecg.SetDataCallback = [](EcgDetector*, EcgDataCallback, void* context) {
        sEcg.dataContext = context;
        return 1;
    };
    apis.ecg.SetRWaves = [](EcgDetector*, const EcgRWave*, int count) {
        sEcg.setRWavesCount = count;
        return 1;
    };
    // Detects nothing: the R waves come from sEcg.rWaves whatever the signal holds.
    apis.ecg.DetectRWaves = [](EcgDetector*) { return 1; };
    apis.ecg.GetRWaves = [](EcgDetector*, int* count) -> EcgRWave* {
        *count = static_cast<int>(sEcg.rWaves.size());
        return sEcg.rWaves.empty() ? nullptr : sEcg.rWaves.data();
    };
    apis.ecg.GetBeatInfo = [](EcgDetector*, int* count) -> EcgBeatInfo* {
        *count = 0;
        return nullptr;
    };
    apis.ecg.AnalyzeArrhythmia = [](EcgDetector*, ArrhythmiaRuleInput r) {
        sEcg.rule = {r.tachycardia, r.bradycardia, r.heartPause, r.insistBeat,
                     r.waveWidth,   r.heartRate,   r.maxItems};
        return 1;
    };
    // The static result outlives the call, and its pointer leads into sEcg.items, so the items
    // must not change while a pass reads them.
    apis.ecg.GetArrhythmiaResult = [](EcgDetector*) -> const ArrhythmiaResult* {
        static ArrhythmiaResult result;
        result = {static_cast<int32_t>(sEcg.items.size()), sEcg.items.empty() ? nullptr : sEcg.items.data()};
        return &result;
    };
    return apis;
}

using AutoTest::Channel;

// The message boxes a pass asks for: key and subject.
class MessageRecorder : public CIStudyMessageSink {
public:
    // Besides the short text for comparison the whole message is kept, so that a test can render
    // it as the user would see it.
    StudyMessageAnswer Ask(const StudyMessage& message) override {
        asked.push_back(message.textKey + "|" + message.subject);
        last = message;
        return StudyMessageAnswer::Ok;
    }
    std::vector<std::string> asked;
    StudyMessage last;
};

// Two minutes from device second 60: the range [62000, 179000); the
// library's times land at 60000 + time on the review axis.
class EcgPassesTest : public testing::Test {
protected:
    // The low rates let expected samples be written out by hand. An ECG sample is 32768 plus its
    // place in the second, 0 to 9; a pulse sample is the second counted from the start of the
    // recording.
    void SetUp() override {
        sEcg = EcgDouble{};
        m_auto.study.SetChannels({Channel("LL-RA", 4882, 50, 10), Channel("Pulse", 12, 12, 5)});
        m_auto.study.Record(60, 120,
                            {{4882, 10, [](int, int k) { return static_cast<std::uint16_t>(32768 + k); }},
                             {12, 5, [](int second, int) { return static_cast<std::uint16_t>(second); }}});
    }
    PassContext Context() { return CAutoAnalysisRunner::Snapshot(m_auto.study.Context(), Apis()); }
    // Spans 117 s and ends one second before the recording does, so a read past the end would find
    // real samples there.
    const AnalysedRange m_range{62000, 179000};
    AutoTest::AutoStudy m_auto;
    CStudyDatabase m_db;
};

TEST_F(EcgPassesTest, RWavesRebuiltOnEveryRunOnTheReviewAxisThenEvents) {
    m_auto.study.Exec("UPDATE RuleECGTable SET HeartPause = 3, Tachycardia = 110, Bradycardia = 45");
    m_auto.Event(1, 7, 2, 70000, 5000, 4882, 0); // earlier automatic: replaced
    // The first value is the position; the third and fourth are the ones that reappear in the
    // RWaveTable rows below.
    sEcg.rWaves = {{1000, 80, 1, 1, 0, 0, 0, 0}, {2500, 90, 2, -1, 1500, 0, 0, 0}};
    PassResults results;
    EcgRunState state;
    const PassContext context = Context();
    // The second run must leave the same two rows with the same numbers; a pass that appended
    // would leave four.
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(RWaveAutoAnalysis(m_range, m_auto.study.Signals(), m_db, context,
                                    reinterpret_cast<EcgDetector*>(&sObject), state, results),
                  PassOutcome::Done);
    // Signal kind 1, the channel's 10 Hz, and (179000 - 62000) / 1000 = 117 seconds.
    EXPECT_EQ(sEcg.signal, (std::vector<int>{1, 10, 117}));
    EXPECT_EQ(sEcg.dataContext, &state.data);
    EXPECT_EQ(results.analysedEcgWave, 4882);
    // Library times 1000 and 2500 become 61000 and 62500.
    EXPECT_EQ(m_auto.study.Rows("SELECT * FROM RWaveTable ORDER BY 1"),
              (std::vector<std::string>{"1|61000|1|1", "2|62500|2|-1"}));

    // library code, start, duration: 4 to 8 map, 9 stays 9.
    for (int code = 4; code <= 9; ++code)
        sEcg.items.push_back({code - 3, code, code * 10000, 3000});
    ECGEventAutoAnalysis(m_range, m_auto.study.Signals(), m_db, context,
                         reinterpret_cast<EcgDetector*>(&sObject), state);
    // The event pass gets the state the R-wave pass filled, and both R waves reach the detector.
    EXPECT_EQ(sEcg.setRWavesCount, 2);
    // Tachycardia 110 and bradycardia 45 pass unchanged, while the heart pause of 3 s goes in as
    // 3000 ms.
    EXPECT_EQ(sEcg.rule, (std::vector<int>{110, 45, 3000, 3, 120, 100, 10000}));
    // Code 4 starts at library time 40000, so at 100000 on the review axis, in frame 100000 /
    // 30000 + 1 = 4. The unconfirmed event set up at 70000 is gone.
    EXPECT_EQ(m_auto.Events(7),
              (std::vector<std::string>{"7|2|100000|3000|4|4882|0|", "7|1|110000|3000|4|4882|0|",
                                        "7|7|120000|3000|5|4882|0|", "7|5|130000|3000|5|4882|0|",
                                        "7|6|140000|3000|5|4882|0|", "7|9|150000|3000|6|4882|0|"}));
}

// Lost device time [10 s, 20 s), the library's time 0 at device 2 s: as for
// every pass, nothing found in a lost second is kept, and the first R wave
// after the loss has no RR interval.
TEST(KeepRecordedBeatsTest, NoBeatInLostTimeAndNoRrAcrossALoss) {
    // Given in device time, while the positions below are library time: 8900 + 2000 = 10900 falls
    // into the loss, 18500 + 2000 = 20500 lies behind it.
    const QEL::VY7::Buffer::CLostTime lost({{10000, 20000}});
    // position (library ms from device 2 s), rr
    const std::vector<EcgRWave> found = {{6000, 0, 0, 1, 0, 0, 0, 0},     // device 8 s
                                         {7500, 0, 0, 1, 1500, 0, 0, 0},  // device 9.5 s
                                         {8900, 0, 0, 1, 1400, 0, 0, 0},  // device 10.9 s: lost
                                         {18500, 0, 0, 1, 9600, 0, 0, 0}, // device 20.5 s
                                         {19500, 0, 0, 1, 1000, 0, 0, 0}};
    const std::vector<EcgBeatInfo> beats = {
        {6000, 0, 0, 0, 0, 0, 0}, {8900, 0, 0, 0, 0, 0, 0}, {18500, 0, 0, 0, 0, 0, 0}};
    std::vector<EcgRWave> kept;
    std::vector<EcgBeatInfo> keptBeats;
    KeepRecordedBeats(lost, 2000, found.data(), static_cast<int>(found.size()), beats.data(),
                      static_cast<int>(beats.size()), kept, keptBeats);
    std::vector<std::pair<int, int>> positions;
    for (const EcgRWave& w : kept)
        positions.emplace_back(w.position, w.rr);
    // The beat at 18500 had an interval of 9600 that reached back over the loss, so it becomes 0.
    // The one at 19500 keeps its 1000, since both of its beats follow the loss.
    EXPECT_EQ(positions,
              (std::vector<std::pair<int, int>>{{6000, 0}, {7500, 1500}, {18500, 0}, {19500, 1000}}));
    ASSERT_EQ(keptBeats.size(), 2u);
    EXPECT_EQ(keptBeats[1].position, 18500);
    // The filled vectors are passed in again on purpose: a size equal to found shows that old
    // contents are replaced, not added to. Null beats are allowed with a count of 0.
    KeepRecordedBeats({}, 2000, found.data(), static_cast<int>(found.size()), nullptr, 0, kept, keptBeats);
    EXPECT_EQ(kept.size(), found.size()) << "nothing lost, nothing changed";
    EXPECT_EQ(kept[3].rr, 9600);
}

TEST_F(EcgPassesTest, CallbackNeverReadsPastTheAnalysedEnd) {
    EcgRunState state;
    PassResults results;
    ASSERT_EQ(RWaveAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context(),
                                reinterpret_cast<EcgDetector*>(&sObject), state, results),
              PassOutcome::Done);
    // The last analysed second is device second 178: 3 s asked from it.
    const std::uint16_t* samples = EcgDataSupplyCallback(&state.data, 1, 116500, 3000);
    ASSERT_NE(samples, nullptr);
    // Three seconds at 10 Hz are 30 samples, even though only half a second of them lies inside
    // the range.
    std::vector<int> got(samples, samples + 30);
    std::vector<int> expected;
    // Library time 116500 is device time 178500, the middle of a second, so the real samples are
    // numbers 5 to 9.
    for (int k = 5; k < 10; ++k)
        expected.push_back(32768 + k);
    // The other 25 repeat the last analysed sample, 32768 + 9. Reading on into device second 179
    // would show up as a restart at 32768.
    expected.resize(30, 32777);
    EXPECT_EQ(got, expected);
    // A request that begins exactly at the end of the range gets null, not padding.
    EXPECT_EQ(EcgDataSupplyCallback(&state.data, 1, 117000, 1000), nullptr);
    // The pulse at its own rate, raw (device seconds 72 and 73 hold 12 and 13).
    const std::uint16_t* pulse = EcgDataSupplyCallback(&state.data, 2, 10000, 2000);
    ASSERT_NE(pulse, nullptr);
    // Library time 10000 is device second 72, and 2 s at 5 Hz make ten samples.
    EXPECT_EQ(std::vector<int>(pulse, pulse + 10),
              (std::vector<int>{12, 12, 12, 12, 12, 13, 13, 13, 13, 13}));
    // Kinds 1 and 2 are answered above with the ECG and the pulse; kind 3 gets null.
    EXPECT_EQ(EcgDataSupplyCallback(&state.data, 3, 0, 1000), nullptr);
}

TEST_F(EcgPassesTest, NoSelectedEcgChannelStopsBothPasses) {
    m_auto.study.Exec(
        "UPDATE EventTypeNumberToWaveNumberTable SET CurrentMainWaveFlag = 0 WHERE EventTypeNumber = 7");
    // An earlier result that must survive: a pass that does not run may not empty the table.
    m_auto.study.Exec("INSERT INTO RWaveTable VALUES (1, 5000, 0, 1)");
    EcgRunState state;
    PassResults results;
    EXPECT_EQ(RWaveAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context(),
                                reinterpret_cast<EcgDetector*>(&sObject), state, results),
              PassOutcome::NotRun);
    EXPECT_EQ(results.analysedEcgWave, -1);
    EXPECT_EQ(m_auto.study.Rows("SELECT COUNT(*) FROM RWaveTable"), std::vector<std::string>{"1"});
}

TEST_F(EcgPassesTest, ChannelTheDetectorRefusesIsNamedToTheUser) {
    // As the detector refuses the signal, this earlier row has to remain; the table may be rebuilt
    // only after the signal is accepted.
    m_auto.study.Exec("INSERT INTO RWaveTable VALUES (1, 5000, 0, 1)");
    sEcg.refuseSignal = true;
    MessageRecorder messages;
    PassContext context = Context();
    // Has to be set before the pass runs, because the pass reports the refusal through this sink.
    context.messages = &messages;
    EcgRunState state;
    PassResults results;
    EXPECT_EQ(RWaveAutoAnalysis(m_range, m_auto.study.Signals(), m_db, context,
                                reinterpret_cast<EcgDetector*>(&sObject), state, results),
              PassOutcome::Failed);
    EXPECT_EQ(messages.asked,
              std::vector<std::string>{"ANALYSIS_ECG_CHANNEL_CAN_NOT_BE_ANALYSED|LL-RA (10 Hz)"});
    // The box shows the English text with the channel below it.
    QEL::LANGPACK::CQelLangPack english;
    // Reads the language file from the source tree, so the test depends on the real wording there.
    ASSERT_TRUE(
        english.LoadFile(std::filesystem::path(SUITE_SOURCE_DIR) / "resources" / "lang" / "English.lang"));
    const std::string text = CStudyMessages::Text(messages.last, english);
    // Only the first 40 characters are compared, so the end of the sentence may be reworded
    // without breaking the test.
    EXPECT_EQ(text.substr(0, 40), "The R waves of this ECG channel cannot b") << text;
    // The line break and "LL-RA (10 Hz)" together are 14 characters.
    EXPECT_EQ(text.substr(text.size() - 14), "\nLL-RA (10 Hz)") << text;
    EXPECT_EQ(results.analysedEcgWave, -1);
    EXPECT_EQ(m_auto.study.Rows("SELECT COUNT(*) FROM RWaveTable"), std::vector<std::string>{"1"});
}

// An ECG faster than the detector takes (an EDF import at 4000 Hz) is told
// at the highest rate it takes and answered at that rate, each sample at
// its own time.
TEST(EcgPassesRates, FasterEcgIsAnsweredAtTheDetectorsHighestRateOnItsOwnTimes) {
    // This test does not use the fixture, so it clears the shared double itself.
    sEcg = EcgDouble{};
    AutoTest::AutoStudy study;
    constexpr int kRate = 4000;
    // A 5 Hz sine is smooth enough to compute the expected value at any time, not just at recorded
    // samples.
    auto wave = [](double seconds) { return 32768 + 2000 * std::sin(2 * std::numbers::pi * 5 * seconds); };
    study.study.SetChannels({Channel("LL-RA", 4882, 50, kRate)});
    study.study.Record(60, 10,
                       {{4882, kRate, [&wave](int second, int k) {
                             return static_cast<std::uint16_t>(std::lround(wave(second + double(k) / kRate)));
                         }}});
    EcgRunState state;
    PassResults results;
    CStudyDatabase db;
    ASSERT_EQ(RWaveAutoAnalysis({62000, 69000}, study.study.Signals(), db,
                                CAutoAnalysisRunner::Snapshot(study.study.Context(), Apis()),
                                reinterpret_cast<EcgDetector*>(&sObject), state, results),
              PassOutcome::Done);
    // The detector is told 2000 Hz, half the recorded rate, for the 7 s from 62000 to 69000.
    EXPECT_EQ(sEcg.signal, (std::vector<int>{1, 2000, 7}));
    const std::uint16_t* samples = EcgDataSupplyCallback(&state.data, 1, 1500, 2000);
    ASSERT_NE(samples, nullptr);
    double worst = 0;
    for (int k = 0; k < 4000; ++k) // library time 0 is device second 62, the night's second 2
        worst = std::max(worst, std::fabs(samples[k] - wave(2 + (1500 + k / 2.0) / 1000)));
    // Leaves room for rounding only. The sine rises by up to about 63 units per ms, so a shift of
    // one recorded sample, 0.25 ms, would already cause an error of about 16.
    EXPECT_LT(worst, 2.0);
}

} // namespace

// The staging, K-complex, spindle, arousal and eye-movement passes over
// small recordings with test doubles of the libraries: what is fed, which
// stages and events are stored where, and that a failing pass keeps what
// was stored before.

#include "AutoTestFixture.h"
#include "EditFixture.h"
#include "platform/log/testing/LogCapture.h"

#include "analysis/autoanalysis/CAutoAnalysisRunner.h"
#include "analysis/autoanalysis/EegEventPasses.h"
#include "analysis/autoanalysis/EyeMovePass.h"
#include "analysis/autoanalysis/StagingPass.h"
#include "analysis/shell/CStudyDatabase.h"
#include "signalprep/CDealParaHandle.h"
#include "signalprep/SignalPrep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto;

namespace {

int sObject = 0;
template <typename T>
T* Object() {
    return reinterpret_cast<T*>(&sObject);
}

// Doubles of the five libraries and the designer: chosen results, and what
// the passes handed in.
struct EegFakes {
    struct Epoch {
        int eegCount = 0;
        int eogCount = 0;
        std::vector<std::uint16_t> eeg;
        std::vector<std::uint16_t> eog1;
        bool eog2 = false;
    };
    static inline std::vector<int> stageCodes;
    static inline std::vector<Epoch> epochs;
    static inline std::vector<KComplexEvent> kComplexes;
    static inline std::vector<SpindleEvent> spindles;
    static inline std::vector<ArousalEvent> arousals;
    static inline std::vector<EogEvent> eyeMoves;
    static inline std::vector<std::vector<int>> setCalls;
    static inline std::vector<int> fedCounts;
    static inline std::vector<int> chinCounts;
    static inline std::vector<std::vector<double>> designs;
    static inline int eogResultIndex = -1;
    // EOG1 half a second into each piece and half a second before its end;
    // how many pieces are taken before the detector refuses.
    static inline int eogRefuseAfter = -1;
    // With eogMarks: each detector reports an eye movement at the top of
    // every EOG1 spike above 36000 it was fed (ms from its first sample)
    // and, as the library, takes no more than 15,000,000 samples.
    static inline bool eogMarks = false;
    static inline long long eogFed = 0;
    static inline std::vector<EogEvent> eogFound;
    // Every sample fed to the K-complex or spindle library, and of EOG1 to the eye-movement one.
    static inline std::vector<std::uint16_t> fed;

    static void Reset() {
        stageCodes.clear();
        epochs.clear();
        kComplexes.clear();
        spindles.clear();
        arousals.clear();
        eyeMoves.clear();
        setCalls.clear();
        fedCounts.clear();
        chinCounts.clear();
        designs.clear();
        eogResultIndex = -1;
        eogRefuseAfter = -1;
        eogMarks = false;
        eogFed = 0;
        eogFound.clear();
        fed.clear();
    }

    template <typename Detector, typename Event, std::vector<Event>* results>
    static WaveDetectApi<Detector, Event> Wave() {
        WaveDetectApi<Detector, Event> api;
        api.CreateObject = [] { return Object<Detector>(); };
        api.SetThresh = [](Detector*, int rate, const double*, int taps) {
            setCalls.push_back({rate, taps});
            return 1;
        };
        api.GoAnalyze = [](Detector*, const unsigned short* samples, int count) {
            fedCounts.push_back(count);
            fed.insert(fed.end(), samples, samples + count);
            return 1;
        };
        api.GetResult = [](Detector*, int* n) -> const Event* {
            *n = static_cast<int>(results->size());
            return results->empty() ? nullptr : results->data();
        };
        api.DestroyObject = [](Detector*) {};
        return api;
    }

    static EegDetectorApis Apis() {
        EegDetectorApis apis;
        apis.stage.CreateObject = [] { return Object<StageScorer>(); };
        apis.stage.SetSampleRate = [](StageScorer*, int eeg, int eog, int count) {
            setCalls.push_back({eeg, eog, count});
            return 1;
        };
        apis.stage.GoAnalyze = [](StageScorer*, StageEpochInput in) {
            Epoch e;
            e.eegCount = in.eegCount;
            e.eogCount = in.eogCount;
            e.eeg.assign(in.eeg, in.eeg + in.eegCount);
            if (in.eog1 != nullptr)
                e.eog1.assign(in.eog1, in.eog1 + in.eogCount);
            e.eog2 = in.eog2 != nullptr;
            epochs.push_back(std::move(e));
            return 1;
        };
        apis.stage.GetResult = [](StageScorer*, int* n) -> const int* {
            *n = static_cast<int>(stageCodes.size());
            return stageCodes.empty() ? nullptr : stageCodes.data();
        };
        apis.stage.DestroyObject = [](StageScorer*) {};
        apis.kComplex = Wave<KComplexDetector, KComplexEvent, &kComplexes>();
        apis.spindle = Wave<SpindleDetector, SpindleEvent, &spindles>();
        apis.arousal.CreateObject = [] { return Object<ArousalDetector>(); };
        apis.arousal.SetThresh = [](ArousalDetector*, int rate, const double*, int taps) {
            setCalls.push_back({rate, taps});
            return 1;
        };
        apis.arousal.GoAnalyze = [](ArousalDetector*, const unsigned short*, int count) {
            fedCounts.push_back(count);
            return 1;
        };
        apis.arousal.GetResult = [](ArousalDetector*, int* n) -> const ArousalEvent* {
            *n = static_cast<int>(arousals.size());
            return arousals.empty() ? nullptr : arousals.data();
        };
        apis.arousal.DestroyObject = [](ArousalDetector*) {};
        apis.arousal.GoAnalyzeChin = [](ArousalDetector*, const unsigned short*, int count) {
            chinCounts.push_back(count);
            return 1;
        };
        apis.eog.CreateObject = [] {
            eogFed = 0;
            eogFound.clear();
            return Object<EogDetector>();
        };
        apis.eog.SetThresh = [](EogDetector*, int rate, const double*, int taps) {
            setCalls.push_back({rate, taps});
            return 1;
        };
        apis.eog.GoAnalyze = [](EogDetector*, const unsigned short* eog1, const unsigned short*, int count) {
            if (eogRefuseAfter >= 0 && static_cast<int>(fedCounts.size()) >= eogRefuseAfter)
                return 0;
            if (eogMarks && eogFed + count > 15'000'000)
                return 0;
            fedCounts.push_back(count);
            fed.insert(fed.end(), eog1, eog1 + count);
            // A mark: the top of a spike far above the stored zero.
            for (int i = 0; eogMarks && i < count; ++i)
                if (eog1[i] > 36000 && (i == 0 || eog1[i] >= eog1[i - 1]) &&
                    (i + 1 == count || eog1[i] > eog1[i + 1]))
                    eogFound.push_back({1, 1, static_cast<int>((eogFed + i) * 4), 200});
            eogFed += count;
            return 1;
        };
        apis.eog.GetResult = [](EogDetector*, int* n) -> const EogEvent* {
            eogResultIndex = *n;
            if (eogMarks) {
                *n = static_cast<int>(eogFound.size());
                return eogFound.data();
            }
            if (*n != 0)
                return nullptr;
            *n = static_cast<int>(eyeMoves.size());
            return eyeMoves.data();
        };
        apis.eog.DestroyObject = [](EogDetector*) {};
        apis.DesignFir = [](double low, double high, int order, double* coeffs, int kind) {
            designs.push_back({low, high, static_cast<double>(order), static_cast<double>(kind)});
            std::fill(coeffs, coeffs + order, 1.0 / order);
            return 1;
        };
        return apis;
    }
};

using AutoTest::Channel;

// An EOG row in the recorder's steps of 0.0447 uV, the detector's own: the
// pass hands its samples on unscaled.
ViewTest::Row RecorderEog(const std::string& name, int number, int index, int rate) {
    ViewTest::Row row = Channel(name, number, index, rate);
    row.k = 0.0447;
    return row;
}

// A sample's value names its second (32768 + second), so that what a pass
// feeds shows where it was read.
ViewTest::Channel SecondsChannel(std::uint32_t code, int rate) {
    return {code, rate, [](int second, int) { return static_cast<std::uint16_t>(32768 + second); }};
}

// 400 s recorded from device second 0 at 250 Hz: C4-M1 (1025, staging and
// spindles), F4-M1 (1537, K-complexes), F3-M2 (1282, arousals) and both EOG
// channels; the default range is [2000, 399000), its first sample at
// review 0.
class EegPassesTest : public testing::Test {
protected:
    void SetUp() override {
        AutoTest::FakeDetectors::Reset();
        EegFakes::Reset();
        m_auto.study.SetChannels({Channel("C4-M1", 1025, 1, 250), Channel("F4-M1", 1537, 2, 250),
                                  Channel("F3-M2", 1282, 3, 250), RecorderEog("EOG1-M2", 2306, 4, 250),
                                  RecorderEog("EOG2-M2", 2562, 5, 250)});
        m_auto.study.Exec("UPDATE EventTypeNumberToWaveNumberTable SET CurrentMainWaveFlag = (WaveNameNumber "
                          "= 1282) WHERE EventTypeNumber = 3");
        m_auto.study.Exec("DELETE FROM SleepStageLogTable");
    }
    void Record(const std::vector<std::uint32_t>& codes, int seconds = 400) {
        std::vector<ViewTest::Channel> channels;
        for (std::uint32_t code : codes)
            channels.push_back(SecondsChannel(code, 250));
        m_auto.study.Record(0, seconds, channels);
    }
    PassContext Context() {
        PassContext context = m_auto.Context();
        context.detectors.eeg = EegFakes::Apis();
        context.messages = &m_messages;
        return context;
    }
    void Stage(int frame, int stage, int confirmed = 0) {
        m_auto.study.Exec("INSERT INTO SleepStageLogTable VALUES (" + std::to_string(confirmed) + ", " +
                          std::to_string(frame) + ", " + std::to_string(stage) + ", 0)");
    }
    std::vector<std::string> Stages() {
        return m_auto.study.Rows(
            "SELECT SleepLog_FrameIndex, SleepLog_SleepStage, SleepLog_ConfirmedFlag FROM "
            "SleepStageLogTable ORDER BY SleepLog_FrameIndex");
    }
    const AnalysedRange m_range{2000, 399000};
    AutoTest::AutoStudy m_auto;
    CStudyDatabase m_db;
    ViewTest::MessageRecorder m_messages;
};

const std::vector<std::uint32_t> kAll{1025, 1537, 1282, 2306, 2562};

TEST(StageCodesTest, LibraryCodesBecomeCatalogueStages) {
    struct Case {
        int code, previous, stage;
    } cases[] = {{0, 1, 2}, {1, 1, 6}, {2, 1, 7}, {3, 1, 8}, {6, 1, 4}, {4, 7, 7}, {5, 8, 8}, {9, 4, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(StageOfCode(c.code, c.previous), c.stage) << "code " << c.code;
}

TEST_F(EegPassesTest, StagingWritesTheRangesEpochsAndKeepsConfirmedOnes) {
    Record(kAll);
    Stage(1, 2);     // unconfirmed outside the range: goes
    Stage(4, 8, 1);  // confirmed inside the range: stays as it is
    Stage(12, 4, 1); // confirmed outside: stays
    EegFakes::stageCodes = {0, 1, 2, 3, 6, 4, 5, 2};
    // The user's epochs 3 to 10: [62000, 302000), eight epochs from frame 3.
    const AnalysedRange range = RangeFromSettings(m_range, {{"1", "3", "10"}}, std::nullopt, std::nullopt);
    SleepStageAutoAnalysis(range, m_auto.study.Signals(), m_db, Context());
    EXPECT_EQ(EegFakes::setCalls, (std::vector<std::vector<int>>{{250, 250, 8}}));
    ASSERT_EQ(EegFakes::epochs.size(), 8u);
    EXPECT_EQ(EegFakes::epochs[0].eegCount, 7500);
    EXPECT_EQ(EegFakes::epochs[0].eogCount, 7500);
    // Epoch k holds device seconds 62 + 30k ... on all three channels.
    EXPECT_EQ(EegFakes::epochs[0].eeg.front(), 32768 + 62);
    EXPECT_EQ(EegFakes::epochs[1].eeg.front(), 32768 + 92);
    EXPECT_EQ(EegFakes::epochs[1].eog1.front(), 32768 + 92);
    EXPECT_TRUE(EegFakes::epochs[1].eog2);
    EXPECT_EQ(Stages(), (std::vector<std::string>{"3|2|0", "4|8|1", "5|7|0", "6|8|0", "7|4|0", "8|4|0",
                                                  "9|4|0", "10|7|0", "12|4|1"}));
    EXPECT_TRUE(m_messages.keys.empty());
}

TEST_F(EegPassesTest, StagingShortLastEpochAndMissingEog) {
    Record({1025}, 100);
    EegFakes::stageCodes = {4, 2, 2, 2};
    // 97 s: three whole epochs are announced, four are fed.
    SleepStageAutoAnalysis({2000, 99000}, m_auto.study.Signals(), m_db, Context());
    EXPECT_EQ(EegFakes::setCalls, (std::vector<std::vector<int>>{{250, 250, 3}}));
    ASSERT_EQ(EegFakes::epochs.size(), 4u);
    EXPECT_EQ(EegFakes::epochs[3].eegCount, 7 * 250);
    for (const auto& e : EegFakes::epochs) {
        EXPECT_EQ(e.eogCount, 0);
        EXPECT_TRUE(e.eog1.empty());
        EXPECT_FALSE(e.eog2);
    }
    // A repeating code first: unscored.
    EXPECT_EQ(Stages(), (std::vector<std::string>{"1|1|0", "2|7|0", "3|7|0", "4|7|0"}));
}

TEST_F(EegPassesTest, StagingLeavesEpochsMostlyLostUnscoredAndFeedsThemNot) {
    // Device seconds 50 to 79 filled while the link was down: of the epoch
    // [32, 62) 12 s are lost (staged), of [62, 92) 18 s (unscored).
    std::vector<ViewTest::Channel> channels;
    for (std::uint32_t code : kAll)
        channels.push_back(SecondsChannel(code, 250));
    m_auto.study.Record(0, 200, channels, {{50, 30}});
    EegFakes::stageCodes = {0, 2, 2, 6, 3};
    SleepStageAutoAnalysis({2000, 182000}, m_auto.study.Signals(), m_db, Context());
    ASSERT_EQ(EegFakes::epochs.size(), 5u);
    EXPECT_EQ(EegFakes::epochs[1].eeg.front(), 32768 + 32);
    EXPECT_EQ(EegFakes::epochs[2].eeg.front(), 32768 + 92) << "the lost epoch is skipped";
    EXPECT_EQ(Stages(), (std::vector<std::string>{"1|2|0", "2|7|0", "3|1|0", "4|7|0", "5|4|0", "6|8|0"}));
}

TEST_F(EegPassesTest, StagingFailuresKeepTheEarlierStages) {
    Record(kAll);
    struct Case {
        const char* name;
        const char* selection;
        std::vector<int> codes;
        std::vector<std::string> keys;
    } cases[] = {
        {"EEG channel not recorded",
         "WaveNameNumber = 770",
         {2, 2},
         {"ANALYSIS_NO_EEG_DATA_CAN_NOT_ANALYSE_SLEEPSTAGE"}},
        {"no staging channel selected", "0", {2, 2}, {"ANALYSIS_NO_EEG_DATA_CAN_NOT_ANALYSE_SLEEPSTAGE"}},
        {"no result", "WaveNameNumber = 1025", {}, {"ANALYSIS_PASS_FAILED"}},
    };
    for (const Case& c : cases) {
        m_messages.keys.clear();
        m_auto.study.Exec(std::string("UPDATE SleepStageToWaveNumber SET CurrentMainWaveFlag = (") +
                          c.selection + ")");
        m_auto.study.Exec("DELETE FROM SleepStageLogTable");
        Stage(2, 7);
        Stage(3, 2, 1);
        EegFakes::stageCodes = c.codes;
        SleepStageAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context());
        EXPECT_EQ(Stages(), (std::vector<std::string>{"2|7|0", "3|2|1"})) << c.name;
        EXPECT_EQ(m_messages.keys, c.keys) << c.name;
    }
}

// A 40-ms pulse at device second 40.5 on all three channels; the EEG and
// EOG2 chains delay by 172 samples (notch and band), EOG1's by 71 (notch
// only). The pulse must peak in the same sample of every channel fed.
TEST_F(EegPassesTest, StagingAlignsChannelsOfDifferentDelays) {
    ViewTest::Row eeg = Channel("C4-M1", 1025, 1, 250);
    eeg.notch = 1;
    eeg.highPass = "0.3";
    eeg.lowPass = "35";
    ViewTest::Row eog1 = Channel("EOG1-M2", 2306, 4, 250);
    eog1.notch = 1;
    ViewTest::Row eog2 = eeg;
    eog2.name = "EOG2-M2";
    eog2.number = 2562;
    eog2.index = 5;
    m_auto.study.SetChannels({eeg, eog1, eog2});
    const auto pulse = [](int second, int k) {
        return static_cast<std::uint16_t>(second == 40 && k >= 120 && k < 130 ? 32768 + 3000 : 32768);
    };
    m_auto.study.Record(0, 100, {{1025, 250, pulse}, {2306, 250, pulse}, {2562, 250, pulse}});
    EegFakes::stageCodes = {2, 2, 2};
    SleepStageAutoAnalysis({2000, 92000}, m_auto.study.Signals(), m_db, Context());
    ASSERT_EQ(EegFakes::epochs.size(), 3u);
    const auto peak = [](const std::vector<std::uint16_t>& v) {
        return static_cast<int>(std::max_element(v.begin(), v.end()) - v.begin());
    };
    // Device second 40.5 is 38.5 s after the first sample fed: sample 9625,
    // 2125 of the second epoch.
    const EegFakes::Epoch& e = EegFakes::epochs[1];
    EXPECT_NEAR(peak(e.eeg), 2125, 3);
    EXPECT_NEAR(peak(e.eog1), 2125, 3);
    EXPECT_NEAR(peak(e.eeg), peak(e.eog1), 2);
}

TEST_F(EegPassesTest, KComplexesOnlyInScoredNonRemSleepAndRerunsReplaceEveryChannel) {
    Record(kAll, 200);
    Stage(1, 7);
    Stage(2, 2);
    Stage(4, 6);
    Stage(5, 4);
    // Earlier automatic K-complexes on two channels go; the confirmed one and
    // the spindle stay.
    m_auto.Event(1, 10, 1, 1000, 800, 1537, 0);
    m_auto.Event(2, 10, 1, 2000, 800, 770, 0);
    m_auto.Event(3, 10, 1, 100000, 800, 1025, 1);
    m_auto.Event(4, 10, 2, 3000, 900, 1025, 0);
    // Offsets from the first sample fed (device 2000): stored as they are.
    EegFakes::kComplexes = {{5000, 700},    // N2: stored
                            {35000, 600},   // W: dropped
                            {65000, 600},   // no stage row: dropped
                            {95000, 900},   // N1: stored
                            {125000, 800}}; // R: dropped
    PassResults results;
    // [2000, 179000): 177 s, fed as five 30-s pieces; the 27-s rest is not fed.
    JudgeKAutoAnalysis({2000, 179000}, m_auto.study.Signals(), m_db, Context(), results);
    EXPECT_EQ(EegFakes::fedCounts, std::vector<int>(5, 7500));
    EXPECT_EQ(EegFakes::setCalls, (std::vector<std::vector<int>>{{250, 255}}));
    EXPECT_EQ(EegFakes::designs, (std::vector<std::vector<double>>{{0.004, 0.016, 255, 0}}));
    EXPECT_EQ(results.analysedKComplexWave, 1537);
    EXPECT_EQ(m_auto.Events(10),
              (std::vector<std::string>{"10|2|3000|900|1|1025|0|", "10|1|5000|700|1|1537|0|",
                                        "10|1|95000|900|4|1537|0|", "10|1|100000|800|4|1025|1|"}));
    EXPECT_EQ(m_auto.study.Rows("SELECT WaveNameNumber FROM CharacteristicWaveToWaveNumber WHERE "
                                "EventTypeSubNumber = 1 AND CurrentAnalysedMainWaveFlag = 1"),
              std::vector<std::string>{"1537"});
}

// A live recording's EEG and EOG went through the acquisition's DC removal, a
// high-pass of about 0.5 Hz that leaves a slow wave of 0.2 Hz at under half
// its size. The K-complex pass (F4-M1) and the eye-movement pass read them
// as the recorder sent them: the slow wave of a night stored 0.0447 uV a
// step comes to the library at the size it comes at from the same night
// written directly, in the library's steps (1 uV; the EOG library's own
// 0.0447 uV). A recording whose heads do not say so is read as stored.
TEST_F(EegPassesTest, ALiveRecordingsEegAndEogComeToTheLibrariesAsTheRecorderSentThem) {
    static constexpr int kRate = 250;
    static constexpr int kSeconds = 400;
    static constexpr double kStep = 0.0447;
    std::vector<int> sent(static_cast<std::size_t>(kRate * kSeconds));
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<int>(std::lround(100.0 / kStep * std::sin(2.0 * M_PI * 0.2 * i / kRate)));
    // Stored as it was sent (a night written directly), or after the removal.
    const auto stored = [&](bool removed, int code, int sign) {
        std::vector<int> in(sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i)
            in[i] = 900000 + sign * sent[i];
        std::vector<int> out(in.size());
        QEL::SignalPrep::CDealParaHandle state;
        for (std::size_t at = 0; removed && at < in.size(); at += 150)
            DataPrep_RemoveDCNew(code, in.data() + at, out.data() + at,
                                 static_cast<int>(std::min<std::size_t>(150, in.size() - at)), state.get());
        std::vector<std::uint16_t> samples(in.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            samples[i] = static_cast<std::uint16_t>(32768 + (removed ? out[i] : in[i] - 900000));
        return samples;
    };
    // The RMS of what each library was fed after its first minute, around the stored zero.
    const auto fedRms = [&](bool removed, bool live) {
        std::vector<std::vector<std::uint16_t>> samples{stored(removed, 1537, 1), stored(removed, 2306, 1),
                                                        stored(removed, 2562, -1)};
        const std::uint32_t codes[] = {1537, 2306, 2562};
        std::vector<ViewTest::Channel> channels;
        for (std::size_t c = 0; c < 3; ++c) {
            ViewTest::Channel channel{codes[c], kRate, [&samples, c](int second, int k) {
                                          return samples[c][static_cast<std::size_t>(second * kRate + k)];
                                      }};
            channel.live = live;
            channels.push_back(channel);
        }
        AutoTest::AutoStudy study;
        study.study.SetChannels({RecorderEog("F4-M1", 1537, 2, kRate), RecorderEog("EOG1-M2", 2306, 4, kRate),
                                 RecorderEog("EOG2-M2", 2562, 5, kRate)});
        study.study.Exec("DELETE FROM SleepStageLogTable");
        study.study.Record(0, kSeconds, channels);
        PassContext context = study.Context();
        context.detectors.eeg = EegFakes::Apis();
        std::vector<double> rms;
        for (int pass = 0; pass < 2; ++pass) {
            EegFakes::Reset();
            PassResults results;
            CStudyDatabase db;
            if (pass == 0)
                JudgeKAutoAnalysis(m_range, study.study.Signals(), db, context, results);
            else
                EyeMoveAutoAnalysis(m_range, study.study.Signals(), db, context);
            double sum = 0.0;
            for (std::size_t i = kRate * 60; i < EegFakes::fed.size(); ++i)
                sum += (EegFakes::fed[i] - 32768.0) * (EegFakes::fed[i] - 32768.0);
            rms.push_back(std::sqrt(sum / static_cast<double>(EegFakes::fed.size() - kRate * 60)));
        }
        return rms;
    };
    const std::vector<double> direct = fedRms(false, false);
    const std::vector<double> restored = fedRms(true, true);
    const std::vector<double> asStored = fedRms(true, false);
    const char* names[] = {"K-complexes, 1 uV", "eye movements, 0.0447 uV"};
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(names[pass]);
        // 100 uV peak: an RMS of 70.7 uV.
        EXPECT_NEAR(direct[pass] / (pass == 0 ? 70.7 : 70.7 / kStep), 1.0, 0.03);
        EXPECT_NEAR(restored[pass] / direct[pass], 1.0, 0.03);
        EXPECT_LT(asStored[pass] / direct[pass], 0.6);
    }
}

TEST_F(EegPassesTest, SpindlesUseTheirChannelAndBandAndARestIsNotFed) {
    Record(kAll, 100);
    Stage(1, 8);
    EegFakes::spindles = {{10000, 1200}};
    PassResults results;
    // 29 s: nothing to feed.
    JudgeSpindleAutoAnalysis({2000, 31000}, m_auto.study.Signals(), m_db, Context(), results);
    EXPECT_TRUE(EegFakes::fedCounts.empty());
    EXPECT_EQ(EegFakes::designs, (std::vector<std::vector<double>>{{0.004, 0.28, 255, 0}}));
    EXPECT_EQ(results.analysedSpindleWave, 1025);
    EXPECT_EQ(m_auto.Events(10), std::vector<std::string>{"10|2|10000|1200|1|1025|0|"});
}

TEST_F(EegPassesTest, EegEventPassesKeepEarlierEventsWhenTheyCannotRun) {
    Record({2306, 2562}, 200);
    Stage(1, 7);
    m_auto.Event(1, 10, 1, 1000, 800, 1537, 0);
    m_auto.Event(2, 10, 2, 2000, 800, 1025, 0);
    m_auto.Event(3, 3, 1, 3000, 5000, 1282, 0);
    EegFakes::kComplexes = {{5000, 700}};
    EegFakes::spindles = {{5000, 700}};
    EegFakes::arousals = {{0, 5, 4, 0}};
    PassResults results;
    JudgeKAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context(), results);
    JudgeSpindleAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context(), results);
    ArousalAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context(), results);
    m_auto.study.Exec("UPDATE CharacteristicWaveToWaveNumber SET CurrentMainWaveFlag = 0");
    JudgeKAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context(), results);
    EXPECT_EQ(m_auto.Events(10),
              (std::vector<std::string>{"10|1|1000|800|1|1537|0|", "10|2|2000|800|1|1025|0|"}));
    EXPECT_EQ(m_auto.Events(3), std::vector<std::string>{"3|1|3000|5000|1|1282|0|"});
    EXPECT_EQ(results.analysedKComplexWave, -1);
    EXPECT_EQ(results.analysedSpindleWave, -1);
    EXPECT_EQ(results.analysedArousalWave, -1);
    EXPECT_EQ(m_messages.keys,
              (std::vector<std::string>{"ANALYSIS_NO_EEG_DATA_CAN_NOT_ANALYSE_LEG_JUDGE_K",
                                        "ANALYSIS_NO_EEG_DATA_CAN_NOT_ANALYSE_SPINDLE",
                                        "ANALYSIS_NO_EEG_DATA_CAN_NOT_ANALYSE_AROUSAL",
                                        "ANALYSIS_NO_EEG_DATA_CAN_NOT_ANALYSE_LEG_JUDGE_K"}));
}

TEST_F(EegPassesTest, ArousalsAtTheirSecondInSleepAndOneAnalysedChannel) {
    Record(kAll, 200);
    Stage(2, 7);
    Stage(3, 7);
    Stage(4, 2);
    Stage(5, 4);
    m_auto.Event(1, 3, 1, 1000, 5000, 1537, 0);   // earlier automatic: replaced
    m_auto.Event(2, 3, 1, 140000, 3000, 1282, 1); // confirmed: stays, blocks the one it ends in
    m_auto.study.Exec("UPDATE EventTypeNumberToWaveNumberTable SET CurrentAnalysedMainWaveFlag = 1 WHERE "
                      "EventTypeNumber = 3");
    // Seconds from the first sample fed (device 62000, review 60000).
    EegFakes::arousals = {{0, 5, 4, 0},    // N2, frame 3: 65000
                          {0, 35, 3, 0},   // W: dropped
                          {0, 71, 6, 1},   // R with a chin rise, frame 5: 131000
                          {0, 78, 5, 0},   // ends inside the confirmed one: dropped
                          {0, 100, 3, 0}}; // no stage row: dropped
    PassResults results;
    ArousalAutoAnalysis({62000, 182000}, m_auto.study.Signals(), m_db, Context(), results);
    EXPECT_EQ(EegFakes::fedCounts, std::vector<int>(4, 7500));
    EXPECT_EQ(EegFakes::setCalls, (std::vector<std::vector<int>>{{250, 255}}));
    EXPECT_EQ(EegFakes::designs, (std::vector<std::vector<double>>{{16.0 / 125, 35.0 / 125, 255, 2}}));
    EXPECT_EQ(results.analysedArousalWave, 1282);
    EXPECT_EQ(m_auto.Events(3),
              (std::vector<std::string>{"3|1|65000|4000|3|1282|0|", "3|1|131000|6000|5|1282|0|",
                                        "3|1|140000|3000|5|1282|1|"}));
    EXPECT_EQ(m_auto.study.Rows("SELECT WaveNameNumber FROM EventTypeNumberToWaveNumberTable WHERE "
                                "EventTypeNumber = 3 AND CurrentAnalysedMainWaveFlag = 1"),
              std::vector<std::string>{"1282"});
}

TEST_F(EegPassesTest, ArousalsNeedTenSecondsOfSleepBeforeAndInRemAChinRise) {
    m_auto.study.SetChannels({Channel("F3-M2", 1282, 1, 250), Channel("EMG+ - EMG-", 3083, 2, 250)});
    m_auto.study.Exec("UPDATE EventTypeNumberToWaveNumberTable SET CurrentMainWaveFlag = (WaveNameNumber "
                      "= 1282) WHERE EventTypeNumber = 3");
    Record({1282, 3083}, 200);
    Stage(2, 2);
    Stage(3, 7);
    Stage(4, 4);
    Stage(5, 4);
    // Seconds from the first sample fed (device 62000, review 60000).
    EegFakes::arousals = {{0, 3, 4, 1},    // N2 3 s after wake: dropped
                          {0, 15, 4, 0},   // N2 after 15 s of sleep, no chin rise: 75000
                          {0, 45, 5, 0},   // R without a chin rise: dropped
                          {0, 65, 5, 1},   // R with one: 125000
                          {0, 80, 5, -1}}; // R where no chin was fed: on the EEG alone, 140000
    PassResults results;
    ArousalAutoAnalysis({62000, 182000}, m_auto.study.Signals(), m_db, Context(), results);
    EXPECT_EQ(EegFakes::chinCounts, std::vector<int>(4, 7500)) << "the chin beside each EEG piece";
    EXPECT_EQ(m_auto.Events(3),
              (std::vector<std::string>{"3|1|75000|4000|3|1282|0|", "3|1|125000|5000|5|1282|0|",
                                        "3|1|140000|5000|5|1282|0|"}));
}

TEST_F(EegPassesTest, EyeMovementsOnTheNamedChannelOnTheReviewAxis) {
    Record(kAll, 200);
    m_auto.Event(1, 11, 1, 1000, 500, 2306, 0);  // earlier automatic: replaced
    m_auto.Event(2, 11, 2, 90000, 800, 2562, 1); // confirmed: stays
    // Starts in ms from the first sample fed (device 62000).
    EegFakes::eyeMoves = {{1, 1, 500, 300}, {2, 2, 10000, 900}, {3, 7, 20000, 400}};
    EyeMoveAutoAnalysis({62000, 182000}, m_auto.study.Signals(), m_db, Context());
    EXPECT_EQ(EegFakes::eogResultIndex, 0);
    EXPECT_EQ(EegFakes::fedCounts, std::vector<int>(4, 7500));
    EXPECT_EQ(EegFakes::setCalls, (std::vector<std::vector<int>>{{250, 101}}));
    EXPECT_EQ(EegFakes::designs, (std::vector<std::vector<double>>{{0.004, 0.28, 101, 0}}));
    EXPECT_EQ(m_auto.Events(11),
              (std::vector<std::string>{"11|1|60500|300|3|2306|0|", "11|2|70000|900|3|2562|0|",
                                        "11|3|80000|400|3|2562|0|", "11|2|90000|800|4|2562|1|"}));
}

// An EOG stored at 256 Hz reaches the detector at its 250 Hz: 30-s pieces
// whose samples lie at their times (a spike at the start of a second is
// fed where that second starts, in every piece).
TEST_F(EegPassesTest, EyeMovementsOfAnEogAtAnotherRateAreFedAtTheDetectorsRate) {
    m_auto.study.SetChannels({RecorderEog("EOG1-M2", 2306, 1, 256), RecorderEog("EOG2-M2", 2562, 2, 256)});
    const std::vector<int> marks = {63, 91, 92, 130, 151, 180}; // device s
    const auto eog = [&marks](std::uint32_t code, bool marked) {
        return ViewTest::Channel{code, 256, [&marks, marked](int second, int sample) -> std::uint16_t {
                                     const bool mark = marked && sample == 0 &&
                                                       std::binary_search(marks.begin(), marks.end(), second);
                                     return mark ? 45000 : 32768;
                                 }};
    };
    m_auto.study.Record(0, 200, {eog(2306, true), eog(2562, false)});
    EegFakes::eogMarks = true;
    EyeMoveAutoAnalysis({62000, 182000}, m_auto.study.Signals(), m_db, Context());
    EXPECT_EQ(EegFakes::setCalls, (std::vector<std::vector<int>>{{250, 101}}));
    EXPECT_EQ(EegFakes::fedCounts, std::vector<int>(4, 7500));
    std::vector<int> fedAt, expected;
    for (const EogEvent& e : EegFakes::eogFound)
        fedAt.push_back(e.start);
    for (const int t : marks)
        expected.push_back((t - 62) * 1000);
    EXPECT_EQ(fedAt, expected);
}

// Parts of 120 s overlapping by 60 s: each part's events from the middle of
// the overlap before it to the middle of the one after it, on the night's
// time; an event that runs over a seam is not found again by the next part.
TEST_F(EegPassesTest, EyeMovementsOfALongNightComeInPartsWithoutDoublesAtTheSeams) {
    Record(kAll, 400);
    // The same offsets from every part's first sample; the part starts are
    // 2000, 62000, ... 302000 (device ms), its seams 30 s after the next start.
    EegFakes::eyeMoves = {{1, 1, 20000, 500}, {1, 1, 35000, 500}, {2, 1, 88000, 10000}, {1, 1, 95000, 500}};
    EyeMoveAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context(), {120000, 60000});
    EXPECT_EQ(EegFakes::setCalls, std::vector<std::vector<int>>(6, {250, 101}));
    EXPECT_EQ(EegFakes::fedCounts.size(), 5u * 4u + 3u);
    EXPECT_EQ(m_auto.Events(11), (std::vector<std::string>{
                                     "11|1|20000|500|1|2306|0|",
                                     "11|1|35000|500|2|2306|0|",
                                     "11|2|88000|10000|3|2306|0|",
                                     "11|2|148000|10000|5|2306|0|",
                                     "11|2|208000|10000|7|2306|0|",
                                     "11|2|268000|10000|9|2306|0|",
                                     "11|2|328000|10000|11|2306|0|",
                                     "11|2|388000|10000|13|2306|0|",
                                     "11|1|395000|500|14|2306|0|",
                                 }));
}

// A day at 250 Hz is more than the detector holds (60,000 s): in the pass's
// parts of 16 h overlapping by 10 min every movement comes once, on the
// night's time, to the night's end; one lies where the parts meet.
TEST_F(EegPassesTest, EyeMovementsOfA24HourNightAreFoundToItsEnd) {
    constexpr int kSeconds = 24 * 3600;
    std::vector<int> marks; // device s
    for (int t = 600; t < kSeconds - 60; t += 1200)
        marks.push_back(t);
    marks.push_back(2 + 57000 + 300); // device 2 s + the parts' step + half the overlap
    marks.push_back(kSeconds - 40);
    std::sort(marks.begin(), marks.end());
    const auto eog = [&marks](std::uint32_t code, bool marked) {
        return ViewTest::Channel{code, 250, [&marks, marked](int second, int sample) -> std::uint16_t {
                                     const bool mark = marked && sample == 0 &&
                                                       std::binary_search(marks.begin(), marks.end(), second);
                                     return mark ? 40000 : 32768;
                                 }};
    };
    m_auto.study.Record(0, kSeconds, {eog(2306, true), eog(2562, false)});
    EegFakes::eogMarks = true;
    EyeMoveAutoAnalysis({2000, kSeconds * 1000}, m_auto.study.Signals(), m_db, Context());
    EXPECT_EQ(EegFakes::setCalls.size(), 2u); // two parts
    std::vector<std::string> expected;
    for (const int t : marks)
        expected.push_back("11|1|" + std::to_string(t * 1000 - 2000) + "|200|" +
                           std::to_string((t * 1000 - 2000) / 30000 + 1) + "|2306|0|");
    EXPECT_EQ(m_auto.Events(11), expected);
}

// A detector that takes no more keeps what it found before: those events are
// stored, the earlier automatic ones replaced.
TEST_F(EegPassesTest, EyeMovementsFoundBeforeTheDetectorRefusesAreStored) {
    Record(kAll, 200);
    m_auto.Event(1, 11, 1, 150000, 500, 2306, 0);
    EegFakes::eyeMoves = {{1, 1, 500, 300}};
    EegFakes::eogRefuseAfter = 2;
    EyeMoveAutoAnalysis({62000, 182000}, m_auto.study.Signals(), m_db, Context());
    EXPECT_EQ(EegFakes::fedCounts, std::vector<int>(2, 7500));
    EXPECT_EQ(m_auto.Events(11), std::vector<std::string>{"11|1|60500|300|3|2306|0|"});
}

TEST_F(EegPassesTest, EyeMovementsKeepTheEarlierOnesWithoutBothEogChannels) {
    Record({1025, 2306}, 200);
    m_auto.Event(1, 11, 1, 1000, 500, 2306, 0);
    EegFakes::eyeMoves = {{1, 1, 500, 300}};
    EXPECT_EQ(EyeMoveAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context()), PassOutcome::NotRun);
    EXPECT_EQ(m_auto.Events(11), std::vector<std::string>{"11|1|1000|500|1|2306|0|"});
    EXPECT_EQ(m_messages.keys, std::vector<std::string>{"ANALYSIS_NO_EOG_DATA_CAN_NOT_ANALYSE_SLEEPSTAGE"});
}

// The staging channel and an EOG channel are recorded, but their files hold
// nothing: each pass that reads them fails naming itself and the channel,
// and keeps its earlier results; "no EEG/EOG data" is not said.
TEST_F(EegPassesTest, PassesThatCannotReadARecordedChannelFailNamingIt) {
    Record(kAll, 200);
    Stage(2, 7);
    m_auto.Event(1, 11, 1, 1000, 500, 2306, 0);
    m_auto.Event(2, 10, 2, 2000, 800, 1025, 0);
    m_auto.CutChannel(1025, 0);
    m_auto.CutChannel(2562, 0);
    AutoTest::FailureRecorder messages;
    PassContext context = Context();
    context.messages = &messages;
    PassResults results;
    EXPECT_EQ(SleepStageAutoAnalysis(m_range, m_auto.study.Signals(), m_db, context), PassOutcome::Failed);
    EXPECT_EQ(JudgeSpindleAutoAnalysis(m_range, m_auto.study.Signals(), m_db, context, results),
              PassOutcome::Failed);
    EXPECT_EQ(EyeMoveAutoAnalysis(m_range, m_auto.study.Signals(), m_db, context), PassOutcome::Failed);
    EXPECT_EQ(messages.said,
              (std::vector<std::string>{
                  "ANALYSIS_PASS_CHANNEL_CAN_NOT_BE_READ ANALYSIS_Ribbon_Category1_SleepStage: C4-M1",
                  "ANALYSIS_PASS_CHANNEL_CAN_NOT_BE_READ ANALYSIS_Ribbon_Category1_JudgeSpindle: C4-M1",
                  "ANALYSIS_PASS_CHANNEL_CAN_NOT_BE_READ ANALYSIS_Ribbon_Category1_EyeMovement: EOG2-M2"}));
    EXPECT_EQ(Stages(), std::vector<std::string>{"2|7|0"});
    EXPECT_EQ(m_auto.Events(10), std::vector<std::string>{"10|2|2000|800|1|1025|0|"});
    EXPECT_EQ(m_auto.Events(11), std::vector<std::string>{"11|1|1000|500|1|2306|0|"});
    EXPECT_EQ(results.analysedSpindleWave, -1);
}

// The worker stages first, so that the EEG-event passes of the same job
// find the new stages; then K-complexes, spindles, arousals and eye
// movements, each with its progress text and its time in the log.
TEST_F(EegPassesTest, WorkerRunsStagingBeforeTheEventPasses) {
    Record(kAll, 200);
    EegFakes::stageCodes = std::vector<int>(7, 2);
    EegFakes::kComplexes = {{5000, 700}};
    EegFakes::spindles = {{6000, 1000}};
    EegFakes::arousals = {{0, 40, 4, 0}};
    EegFakes::eyeMoves = {{1, 1, 7000, 300}};
    AutoAnalysisJob job;
    job.bSleepStage = job.bJudgeK = job.bJudgeSpindle = job.bArousal = job.bEyeMove = 1;
    AutoTest::ProgressRecorder progress;
    PassResults results;
    LogCapture log;
    ASSERT_EQ(CAutoAnalysisRunner::AutoAnalysisThreadFunc(job, Context(), progress, results), 1);
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"text ANALYSIS_BE_ANALYSING_SLEEPSTAGE",
                                                        "text ANALYSIS_BE_ANALYSING_JUDGE_K",
                                                        "text ANALYSIS_BE_ANALYSING_JUDGE_SPINDLE",
                                                        "text ANALYSIS_BE_ANALYSING_AROUSAL",
                                                        "text ANALYSIS_BE_ANALYSING_EYEMOVE", "close"}));
    std::vector<std::string> times;
    for (const auto& entry : log.Entries())
        times.push_back(entry.text.substr(0, entry.text.find(':')));
    EXPECT_EQ(times, (std::vector<std::string>{"Pretime", "SleepStage", "JudgeK", "Arousal", "EyeMovement",
                                               "SelectedModules", "Spo2"}));
    EXPECT_EQ(m_auto.study.Rows("SELECT COUNT(*) FROM SleepStageLogTable WHERE SleepLog_SleepStage = 7"),
              std::vector<std::string>{"7"});
    EXPECT_EQ(m_auto.Events(10).size(), 2u);
    EXPECT_EQ(m_auto.Events(3), std::vector<std::string>{"3|1|40000|4000|2|1282|0|"});
    EXPECT_EQ(m_auto.Events(11), std::vector<std::string>{"11|1|7000|300|1|2306|0|"});
    EXPECT_EQ(results.analysedKComplexWave, 1537);
    EXPECT_EQ(results.analysedSpindleWave, 1025);
    EXPECT_EQ(results.analysedArousalWave, 1282);
}

} // namespace

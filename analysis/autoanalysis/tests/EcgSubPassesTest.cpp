// The HRV, PTT and ST passes with a test double of EcgDetect, run by the
// worker's ECG block after an R-wave run on the same object.

#include "AutoTestFixture.h"

#include "analysis/autoanalysis/EcgSubPasses.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CStudyDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto;

namespace {

// Checks the heart-rate-variability, pulse-transit and ST passes against a scripted ECG detector.
// The replaced entries log their calls in one shared record and answer with results that a test
// puts there beforehand. The fixture records a short ECG and pulse study, and the tests either
// call a pass directly or run the whole ECG block. They then compare the call order, the inputs
// handed over and the database rows. The record outlives a single test, so it has to be reset
// before each one and filled before the run.
int sObject = 0;

struct SubDouble {
    std::vector<std::string> calls;
    std::vector<HrvSpectrum> spectra;
    std::vector<HrvStatistics> statistics;
    std::vector<EcgPttItem> ptt;
    PttResult pttResult{};
    std::vector<EcgStItem> st;
    StResult stResult{};
    StAnalysisInput stInput{};
    std::vector<double> bands;
    std::vector<int> pttParams;
};
// The lambdas in Apis() capture nothing, so this namespace-scope object is how they share data
// with the tests.
SubDouble sSub;

void Call(const std::string& call) {
    sSub.calls.push_back(call);
}

DetectorApis Apis() {
    // Starts from the fixture's fake set and replaces ECG entries only; the other detectors stay
    // as the fixture supplies them.
    DetectorApis apis = AutoTest::FakeDetectors::Apis();
    auto& e = apis.ecg;
    e.CreateObject = [] {
        Call("Create");
        // The address only serves as a non-null handle. No double here reads through it, so it
        // must never be used as a real detector.
        return reinterpret_cast<EcgDetector*>(&sObject);
    };
    e.DestroyObject = [](EcgDetector*) { Call("Destroy"); };
    e.SetSignal = [](EcgDetector*, int kind, int rate, int seconds) {
        Call("SetSignal " + std::to_string(kind) + " " + std::to_string(rate) + " " +
             std::to_string(seconds));
        return 1;
    };
    // Accepts the callback without logging or invoking it, so it leaves no entry in the expected
    // call lists and no samples are pulled through it.
    e.SetDataCallback = [](EcgDetector*, EcgDataCallback, void*) { return 1; };
    e.DetectRWaves = [](EcgDetector*) {
        Call("DetectRWaves");
        return 1;
    };
    e.GetRWaves = [](EcgDetector*, int* count) -> EcgRWave* {
        // Static, because the caller receives a pointer that must outlive this call. Two waves
        // against three beats below lets the logged counts show which array was passed where.
        static EcgRWave waves[2] = {{1000, 80, 1, 1, 0, 0, 0, 0}, {2000, 80, 1, 1, 1000, 0, 0, 0}};
        *count = 2;
        return waves;
    };
    e.GetBeatInfo = [](EcgDetector*, int* count) -> EcgBeatInfo* {
        static EcgBeatInfo beats[3] = {};
        *count = 3;
        return beats;
    };
    e.SetRWaves = [](EcgDetector*, const EcgRWave*, int count) {
        Call("SetRWaves " + std::to_string(count));
        return 1;
    };
    e.SetBeatInfo = [](EcgDetector*, const EcgBeatInfo*, int count) {
        Call("SetBeatInfo " + std::to_string(count));
        return 1;
    };
    e.SetHrvBands = [](EcgDetector*, HrvBandLimits b) {
        sSub.bands = {b.vlfLow, b.vlfHigh, b.lfLow, b.lfHigh, b.hfLow, b.hfHigh};
        Call("SetHrvBands");
        return 1;
    };
    e.AnalyzeHrv = [](EcgDetector*) {
        Call("AnalyzeHrv");
        return 1;
    };
    // Hands out the record's own storage, not a copy, so whatever a pass writes into a spectrum
    // can be seen in sSub.spectra afterwards.
    e.GetHrvContext = [](EcgDetector*, int* count) -> HrvSpectrum* {
        *count = static_cast<int>(sSub.spectra.size());
        return sSub.spectra.empty() ? nullptr : sSub.spectra.data();
    };
    e.GetHrvResult = [](EcgDetector*, int* count) -> HrvStatistics* {
        *count = static_cast<int>(sSub.statistics.size());
        return sSub.statistics.empty() ? nullptr : sSub.statistics.data();
    };
    e.SetPttParams = [](EcgDetector*, int systolic, int diastolic) {
        sSub.pttParams = {systolic, diastolic};
        Call("SetPttParams");
        return 1;
    };
    e.AnalyzePtt = [](EcgDetector*) -> const PttResult* {
        Call("AnalyzePtt");
        // The item pointer leads into sSub.ptt and holds only while that vector is not resized.
        // With no items the count is 0 and the pointer null.
        sSub.pttResult = {static_cast<int32_t>(sSub.ptt.size()), 5000, 0,
                          sSub.ptt.empty() ? nullptr : sSub.ptt.data()};
        return &sSub.pttResult;
    };
    // Spoils the items, as a freed result would be: rows written afterwards show it.
    e.FreePttResult = [](EcgDetector*, int* count) {
        // Reads through count, so the pass must supply a valid pointer; the block test expects the
        // value behind it to be 0.
        Call("FreePttResult " + std::to_string(*count));
        for (EcgPttItem& item : sSub.ptt)
            item = {9999, 9999, 9999, 9999};
    };
    e.AnalyzeSt = [](EcgDetector*, StAnalysisInput input) {
        // Kept by value, so the test can inspect the input after the pass has returned.
        sSub.stInput = input;
        Call("AnalyzeSt");
        return 1;
    };
    e.GetStResult = [](EcgDetector*) -> const StResult* {
        Call("GetStResult");
        sSub.stResult = {static_cast<int32_t>(sSub.st.size()), 5000,
                         sSub.st.empty() ? nullptr : sSub.st.data()};
        return &sSub.stResult;
    };
    return apis;
}

using AutoTest::Channel;

HrvSpectrum Spectrum(double vlf, double lf, double hf) {
    HrvSpectrum s{};
    s.vlf = vlf;
    s.lf = lf;
    s.hf = hf;
    return s;
}

// The narrow fields limit usable test values: sdnn, cv and rmssd keep only 0 to 255, and a larger
// number would wrap in the cast.
HrvStatistics Statistics(int maxRR, int avgRR, int minRR, int sdnn, int cv, int rmssd) {
    HrvStatistics s{};
    s.maxRR = static_cast<int16_t>(maxRR);
    s.avgRR = avgRR;
    s.minRR = static_cast<int16_t>(minRR);
    s.sdnn = static_cast<uint8_t>(sdnn);
    s.cv = static_cast<uint8_t>(cv);
    s.rmssd = static_cast<uint8_t>(rmssd);
    return s;
}

// Two minutes of ECG at 10 Hz and pulse at 5 Hz from device second 60; the
// range [62000, 179000) starts at 60000 on the review axis (block 12 of 5 s).
class EcgSubPassesTest : public testing::Test {
protected:
    void SetUp() override {
        // Drops calls and scripted results left by the previous test, since sSub is not a member
        // of the fixture.
        sSub = SubDouble{};
        // The two channels have different rates, 10 and 5 Hz, so a logged SetSignal shows which
        // one the rate was taken from.
        m_auto.study.SetChannels({Channel("LL-RA", 4882, 50, 10), Channel("Pulse", 12, 12, 5)});
        m_auto.study.Record(60, 120,
                            {{4882, 10, [](int, int k) { return static_cast<std::uint16_t>(32768 + k); }},
                             {12, 5, [](int second, int) { return static_cast<std::uint16_t>(second); }}});
    }
    // Takes a new snapshot at each call; a test therefore changes the study's settings before
    // calling this or RunBlock.
    PassContext Context() { return CAutoAnalysisRunner::Snapshot(m_auto.study.Context(), Apis()); }
    void RunBlock(const EcgBlockJobs& jobs) {
        PassResults results;
        EcgAutoAnalysisBlock(
            jobs, m_range, m_auto.study.Signals(), m_db, Context(), [](const std::string&) {}, results);
    }
    const AnalysedRange m_range{62000, 179000};
    AutoTest::AutoStudy m_auto;
    CStudyDatabase m_db;
};

TEST_F(EcgSubPassesTest, HrvBlocksTimedFromTheAnalysedStartWithTheZeroHfRule) {
    AnalysisContext& c = m_auto.study.Context();
    c.m_strStartHour = "23";
    c.m_strStartMinute = "58";
    c.m_strStartSecond = "0";
    // A leftover row with index 7. The expected rows do not contain it, so the pass has to clear
    // earlier results.
    m_auto.study.Exec("INSERT INTO HRVLogTable VALUES (7, 'old', 1, 1, 1, '1', '1', '1', 1, 1, 1, 1, '')");
    const PassContext context = Context();
    struct Case {
        AnalysedRange range;
        std::vector<std::string> rows;
    };
    // With a start at 23:58:00, device 2000 is review 0 and the first block reads 23:58:01. The
    // second is 300 s later, 0:03:01, past midnight. The range from 62000 shifts both by 60 s.
    // All-zero statistics give "-" for SDNN, CV and rMSSd.
    const std::vector<Case> cases = {
        {{2000, 602000},
         {"1|23 : 58 :  1|900|800|700|40|5|30|12.35|1.00|0.50|2.00|", // LF / HF
          "2| 0 :  3 :  1|0|0|0|-|-|-|3.00|1.23|0.00|1.23|"}},        // HF 0.00: L/H = LF
        {m_range,
         {"1|23 : 59 :  1|900|800|700|40|5|30|12.35|1.00|0.50|2.00|",
          "2| 0 :  4 :  1|0|0|0|-|-|-|3.00|1.23|0.00|1.23|"}},
    };
    for (const Case& k : cases) {
        // Refilled for each case because the pass overwrites the near-zero HF with 1.0. Without
        // this the second case would start from 1.0 and not test the rule: 0.004 is shown as 0.00
        // and L/H becomes 1.234 / 1.0, shown as 1.23.
        sSub.spectra = {Spectrum(12.345, 1.0, 0.5), Spectrum(3.0, 1.234, 0.004)};
        sSub.statistics = {Statistics(900, 800, 700, 40, 5, 30), Statistics(0, 0, 0, 0, 0, 0)};
        sSub.calls.clear();
        // The pass is called without the block, so the counts an R-wave run would leave are set by
        // hand.
        EcgRunState state;
        state.rWaveCount = 2;
        state.beatCount = 3;
        HRVAutoAnalysis(k.range, m_db, context, reinterpret_cast<EcgDetector*>(&sObject), state);
        // No Create, SetSignal or Destroy: the pass works on the object it is given and leaves its
        // lifetime to the caller.
        EXPECT_EQ(sSub.calls,
                  (std::vector<std::string>{"SetRWaves 2", "SetBeatInfo 3", "SetHrvBands", "AnalyzeHrv"}));
        EXPECT_EQ(sSub.bands, (std::vector<double>{0, 0.04, 0.04, 0.15, 0.15, 0.4}));
        EXPECT_EQ(m_auto.study.Rows("SELECT \"Index\", Time, MaxRR, AvgRR, MinRR, SDNN, CV, rMSSd, "
                                    "printf('%.2f', VLF), printf('%.2f', LF), printf('%.2f', HF), "
                                    "printf('%.2f', \"L/H\"), SleepStage FROM HRVLogTable ORDER BY 1"),
                  k.rows);
        // The drawing divides by the library's HF.
        EXPECT_EQ(sSub.spectra[1].hf, 1.0);
    }
    // The argument is 86401 s, one second past a full day, and has to wrap to 0:00:01.
    EXPECT_EQ(HrvBlockTime(23 * 3600 + 59 * 60 + 59 + 2), " 0 :  0 :  1");
}

TEST_F(EcgSubPassesTest, PttCalibrationFallsBackTo120Over80) {
    struct Case {
        int wakeupSbp, bedtimeSbp, wakeupDbp, bedtimeDbp;
        int systolic, diastolic;
    };
    // The expected value is the halved sum of wake-up and bedtime readings. A zero reading still
    // counts, so 140 and 0 give 70. Halves are cut off: 125 and 126 give 125. In the last case -5
    // and 0 give -2, and 1 and 0 give 0; neither is positive, so 120/80 is used.
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 120, 80},       {130, 110, 85, 75, 120, 80}, {140, 0, 90, 0, 70, 45},
        {125, 126, 81, 82, 125, 81}, {-5, 0, 1, 0, 120, 80},
    };
    for (const Case& k : cases) {
        PassContext context;
        context.wakeupSbp = k.wakeupSbp;
        context.bedtimeSbp = k.bedtimeSbp;
        context.wakeupDbp = k.wakeupDbp;
        context.bedtimeDbp = k.bedtimeDbp;
        int systolic = 0;
        int diastolic = 0;
        PttCalibration(context, systolic, diastolic);
        EXPECT_EQ(std::vector<int>({systolic, diastolic}), std::vector<int>({k.systolic, k.diastolic}))
            << k.wakeupSbp << "/" << k.bedtimeSbp;
    }
}

// Without the ECG event job the block runs the R-wave pass first, then HRV,
// PTT and ST on the same object, each at the rate the callback delivers.
TEST_F(EcgSubPassesTest, BlockRunsRWavesThenHrvPttStOnOneObject) {
    // Zero pressures lead to the 120/80 fallback that is checked in pttParams below.
    m_auto.study.Context().m_nWakeupSBP = 0;
    m_auto.study.Context().m_nHsSBP = 0;
    m_auto.study.Context().m_nWakeupDBP = 0;
    m_auto.study.Context().m_nHsDBP = 0;
    // Old rows in both tables; the full-table comparisons below fail if either survives the run.
    m_auto.study.Exec("INSERT INTO PTTInfoTable VALUES (1, 1, 1, 1, 1)");
    m_auto.study.Exec("INSERT INTO STInfoTable VALUES (1, 1, 1)");
    // Leaves the row inserted next as the only ST rule, so the points handed over can come from
    // nowhere else.
    m_auto.study.Exec("DELETE FROM RuleEcgSTTable");
    m_auto.study.Exec(
        "INSERT INTO RuleEcgSTTable (QRS_Num,ST_I,ST_J,ST_ST,ST_K) VALUES (6, -60, 40, 100, 150)");
    sSub.spectra = {Spectrum(1, 2, 4)};
    sSub.statistics = {Statistics(900, 800, 700, 40, 5, 30)};
    sSub.ptt = {{118, 78, 91, 210}, {121, 81, 94, 205}};
    sSub.st = {{0, -12, 3}, {4, 25, -7}};
    RunBlock({false, true, true, true});
    // The length 117 is (179000 - 62000) / 1000. PTT switches the object to the pulse signal at 5
    // Hz, so ST has to set the ECG at 10 Hz again and then hand over the R waves and beats once
    // more.
    EXPECT_EQ(sSub.calls,
              (std::vector<std::string>{"Create", "SetSignal 1 10 117", "DetectRWaves", "SetRWaves 2",
                                        "SetBeatInfo 3", "SetHrvBands", "AnalyzeHrv", "SetRWaves 2",
                                        "SetBeatInfo 3", "SetSignal 2 5 117", "SetPttParams", "AnalyzePtt",
                                        "FreePttResult 0", "SetSignal 1 10 117", "SetRWaves 2",
                                        "SetBeatInfo 3", "AnalyzeSt", "GetStResult", "Destroy"}));
    EXPECT_EQ(m_auto.study.Rows("SELECT COUNT(*) FROM HRVLogTable"), std::vector<std::string>{"1"});
    EXPECT_EQ(sSub.pttParams, (std::vector<int>{120, 80}));
    // The start at review 60000 is 12 blocks of 5000 ms, and rows count from 1, hence 13 and 14.
    // Values of 9999 here would mean that the items were read after FreePttResult.
    EXPECT_EQ(m_auto.study.Rows("SELECT * FROM PTTInfoTable ORDER BY 1"),
              (std::vector<std::string>{"13|210|118|78|91", "14|205|121|81|94"}));
    // A reference, not a copy: after the second run below it shows the input of that run.
    const StAnalysisInput& in = sSub.stInput;
    EXPECT_EQ(std::vector<int>({in.sampleRate, in.lengthSeconds, in.pointI, in.pointJ, in.pointSt, in.pointK,
                                in.qrsNum, in.zero}),
              std::vector<int>({10, 117, -60, 40, 100, 150, 6, 0}));
    // The row number is 12 plus the item's own first field, so items 0 and 4 land in 12 and 16,
    // whatever their position in the array.
    EXPECT_EQ(m_auto.study.Rows("SELECT * FROM STInfoTable ORDER BY 1"),
              (std::vector<std::string>{"12|-12|3", "16|25|-7"}));

    // An unreadable rule: the default points.
    m_auto.study.Exec("DELETE FROM RuleEcgSTTable");
    sSub.calls.clear();
    // Only the ST job is on, so the input compared next comes from a run with no rule row left.
    RunBlock({false, false, false, true});
    EXPECT_EQ(std::vector<int>({in.pointI, in.pointJ, in.pointSt, in.pointK, in.qrsNum}),
              std::vector<int>({-75, 69, 132, 171, 8}));
}

TEST_F(EcgSubPassesTest, NoRWavesSkipsTheLaterPassesAndKeepsTheirRows) {
    // Clears the main-wave flag for event type 7, which leaves the block without a channel for its
    // R-wave run.
    m_auto.study.Exec(
        "UPDATE EventTypeNumberToWaveNumberTable SET CurrentMainWaveFlag = 0 WHERE EventTypeNumber = 7");
    m_auto.study.Exec("INSERT INTO PTTInfoTable VALUES (1, 1, 1, 1, 1)");
    sSub.ptt = {{118, 78, 91, 210}};
    RunBlock({true, true, true, true});
    // The object is still created and destroyed, but no signal is set, although all four jobs are
    // on.
    EXPECT_EQ(sSub.calls, (std::vector<std::string>{"Create", "Destroy"}));
    // A PTT result was scripted, so a pass that ran would have replaced this row; the count alone
    // would be 1 either way.
    EXPECT_EQ(m_auto.study.Rows("SELECT COUNT(*) FROM PTTInfoTable"), std::vector<std::string>{"1"});
}

} // namespace

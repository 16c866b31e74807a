// The ECG object's rules and HRV through its exported interface, on R-wave
// arrays built in the test.
#include "detection/ecgdetect/CEcgDetectorHandle.h"
#include "detection/ecgdetect/tests/EcgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace QEL::EcgDetect::Test {
namespace {

// --- the arrhythmia rules on R waves built here ---

class Rhythm {
public:
    // Time moves on before the beat is placed, so a beat sits at the end of its own interval:
    // after a beat at 10000, Beats(1, 3500) puts the next at 13500. m_t stays unrounded, so steps
    // such as 857.14 ms do not add up the rounding of single positions.
    Rhythm& Beats(int n, double rrMs, int type = 0, int width = 80) {
        for (int i = 0; i < n; ++i) {
            m_t += rrMs;
            EcgRWave w{};
            w.position = static_cast<int32_t>(std::lround(m_t));
            // An rr of 0 marks an interval that was not measured: the first beat has no
            // predecessor, and the flag cleared below makes just one beat after an artefact lose
            // its interval.
            w.rr = m_waves.empty() || m_afterArtefact ? 0 : static_cast<int32_t>(std::lround(rrMs));
            m_afterArtefact = false;
            w.type = static_cast<int8_t>(type);
            w.direction = 1;
            w.qrsWidth = static_cast<int16_t>(width);
            m_waves.push_back(w);
        }
        return *this;
    }
    // Rate moving linearly from one to another over n beats.
    Rhythm& Ramp(int n, double fromBpm, double toBpm) {
        // Counting from 1 ends the ramp exactly on toBpm: Ramp(40, 70, 115) starts at 71.125 bpm
        // and its last beat is at 115, so a following For(20, 115) joins without a jump.
        for (int i = 1; i <= n; ++i) {
            Beats(1, 60000.0 / (fromBpm + (toBpm - fromBpm) * i / n));
        }
        return *this;
    }
    // The count is cut to whole beats, so the stretch may be a little shorter than asked: For(8,
    // 100) gives 13 beats of 600 ms, 7.8 s.
    Rhythm& For(double seconds, double bpm) {
        return Beats(static_cast<int>(seconds * bpm / 60.0), 60000.0 / bpm);
    }
    // A stretch without beats: no interval is measured across it.
    Rhythm& Artefact(double ms) {
        // The gap comes on top of the next beat's own interval: Artefact(10000).Beats(1, 900) puts
        // that beat 10900 ms after the one before it.
        m_t += ms;
        m_afterArtefact = true;
        return *this;
    }
    const std::vector<EcgRWave>& Waves() const { return m_waves; }

private:
    bool m_afterArtefact = false;
    double m_t = 0.0;
    std::vector<EcgRWave> m_waves;
};

// The codes are expected in the order reported; an empty list means that nothing may be reported.
struct ArrhythmiaCase {
    std::string name;
    Rhythm rhythm;
    std::vector<int> codes;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const ArrhythmiaCase& c, std::ostream* os) {
    *os << c.name;
}

class Arrhythmias : public testing::TestWithParam<ArrhythmiaCase> {};

TEST_P(Arrhythmias, FollowTheRules) {
    const ArrhythmiaCase& c = GetParam();
    CEcgDetectorHandle detector;
    const std::vector<EcgRWave>& waves = c.rhythm.Waves();
    ASSERT_EQ(EcgDetect_SetRWaves(detector.get(), waves.data(), static_cast<int>(waves.size())), 1);
    ASSERT_EQ(EcgDetect_AnalyzeArrhythmia(detector.get(), DefaultRules()), 1);
    const ArrhythmiaResult* result = EcgDetect_GetArrhythmiaResult(detector.get());
    ASSERT_NE(result, nullptr);
    std::vector<int> codes;
    for (int i = 0; i < result->count; ++i) {
        codes.push_back(result->items[i].code);
        EXPECT_EQ(result->items[i].number, i + 1);
    }
    // Whole lists are compared, so an extra, missing or reordered event fails the case as well as
    // a wrong code.
    EXPECT_EQ(codes, c.codes);
}

// Most cases come as a hit and a near miss that differ in one property: three wide beats against
// two, a pause of 3200 ms against 2800, 100 bpm for 20 s against 8 s. The 70 bpm on both sides
// gives a run a rhythm to stand out from. The names become test names, so they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EcgDetect, Arrhythmias,
    testing::Values(
        ArrhythmiaCase{"three_wide_at_150", Rhythm().For(20, 70).Beats(3, 400, 2, 150).For(20, 70), {7}},
        ArrhythmiaCase{"two_wide_at_150", Rhythm().For(20, 70).Beats(2, 400, 2, 150).For(20, 70), {}},
        // Beats whose width was not measured (0) make neither kind of run.
        ArrhythmiaCase{"four_fast_unmeasured", Rhythm().For(20, 70).Beats(4, 400, 3, 0).For(20, 70), {}},
        ArrhythmiaCase{
            "unmeasured_beat_splits_a_wide_run",
            Rhythm().For(20, 70).Beats(2, 400, 2, 150).Beats(1, 400, 3, 0).Beats(2, 400, 2, 150).For(20, 70),
            {}},
        ArrhythmiaCase{"rr_3_2s_is_a_pause", Rhythm().For(20, 70).Beats(1, 3200).For(20, 70), {6}},
        ArrhythmiaCase{"rr_2_8s_is_none", Rhythm().For(20, 70).Beats(1, 2800).For(20, 70), {}},
        ArrhythmiaCase{"100bpm_20s_tachycardia", Rhythm().For(30, 70).For(20, 100).For(30, 70), {4}},
        ArrhythmiaCase{"100bpm_8s_none", Rhythm().For(30, 70).For(8, 100).For(30, 70), {}},
        ArrhythmiaCase{"38bpm_20s_bradycardia", Rhythm().For(30, 70).For(20, 38).For(30, 70), {5}},
        ArrhythmiaCase{"abrupt_narrow_run", Rhythm().For(30, 70).Beats(12, 375, 1).For(30, 70), {8}},
        // Its start against the rhythm before the artefact.
        ArrhythmiaCase{"narrow_run_a_beat_after_an_artefact",
                       Rhythm().For(30, 70).Artefact(10000).Beats(1, 900).Beats(12, 375, 1).For(30, 70),
                       {8}},
        ArrhythmiaCase{"gradual_acceleration",
                       Rhythm().For(30, 70).Ramp(40, 70, 115).For(20, 115).Ramp(40, 115, 70),
                       {4}}),
    [](const testing::TestParamInfo<ArrhythmiaCase>& info) { return info.param.name; });

TEST(EcgDetectArrhythmias, PauseStartsAtTheBeatBeforeAndMaxItemsCaps) {
    Rhythm rhythm;
    // Beats fall at 1000 to 10000, then 13500, then 14500 to 23500, then 27500, which makes two
    // pauses, starting at 10000 and 23500.
    rhythm.For(10, 60).Beats(1, 3500).For(10, 60).Beats(1, 4000).For(10, 60);
    CEcgDetectorHandle detector;
    EcgDetect_SetRWaves(detector.get(), rhythm.Waves().data(), static_cast<int>(rhythm.Waves().size()));
    EcgDetect_AnalyzeArrhythmia(detector.get(), DefaultRules());
    const ArrhythmiaResult* result = EcgDetect_GetArrhythmiaResult(detector.get());
    ASSERT_EQ(result->count, 2);
    EXPECT_EQ(result->items[0].start, 10000);
    EXPECT_EQ(result->items[0].duration, 3500);
    // The second analysis runs on the R waves already set; a count of 1 also shows that its result
    // replaces the earlier two events instead of adding to them.
    ArrhythmiaRuleInput one = DefaultRules();
    one.maxItems = 1;
    EcgDetect_AnalyzeArrhythmia(detector.get(), one);
    EXPECT_EQ(EcgDetect_GetArrhythmiaResult(detector.get())->count, 1);
}

// --- HRV ---

TEST(EcgDetectHrv, BreathingModulationLandsInHfAndStatisticsMatchTheFormulas) {
    // 14 minutes: two 5-minute blocks. RR swings by 60 ms at 0.25 Hz.
    std::vector<EcgRWave> waves;
    std::vector<double> block0;
    double t = 0.0;
    while (t < 840000.0) {
        // With t in ms the sine has a period of 4 s, and RR stays between 840 and 960 ms.
        const double rr = 900.0 + 60.0 * std::sin(6.283185307179586 * 0.25 * t / 1000.0);
        t += rr;
        EcgRWave w{};
        w.position = static_cast<int32_t>(std::lround(t));
        // Taken from the rounded positions, so that rr and position agree to the millisecond.
        w.rr = waves.empty() ? 0 : w.position - waves.back().position;
        waves.push_back(w);
        // An interval belongs to the block in which its closing beat falls, and the first beat's
        // unmeasured 0 stays out of the reference values.
        if (w.rr > 0 && t < 300000.0) {
            block0.push_back(w.rr);
        }
    }
    CEcgDetectorHandle detector;
    // The 840 s match the beats built above; the last 4 minutes do not fill a block, hence the two
    // expected below.
    EcgDetect_SetSignal(detector.get(), 1, 250, 840);
    EcgDetect_SetRWaves(detector.get(), waves.data(), static_cast<int>(waves.size()));
    // The limits are set before the analysis, and 0.25 Hz lies well inside the last band, 0.15 to
    // 0.4.
    EcgDetect_SetHrvBands(detector.get(), HrvBandLimits{0, 0.04, 0.04, 0.15, 0.15, 0.4});
    ASSERT_EQ(EcgDetect_AnalyzeHrv(detector.get()), 1);
    int spectra = 0;
    int count = 0;
    HrvSpectrum* spectrum = EcgDetect_GetHrvContext(detector.get(), &spectra);
    const HrvStatistics* stats = EcgDetect_GetHrvResult(detector.get(), &count);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(spectra, 2);
    EXPECT_GT(spectrum[0].hf, 20.0 * spectrum[0].lf);
    EXPECT_GT(spectrum[0].hf, 20.0 * spectrum[0].vlf);

    double mean = 0.0;
    for (double v : block0) {
        mean += v;
    }
    mean /= static_cast<double>(block0.size());
    double ss = 0.0;
    double sd = 0.0;
    for (std::size_t i = 0; i < block0.size(); ++i) {
        ss += (block0[i] - mean) * (block0[i] - mean);
        if (i > 0) {
            sd += (block0[i] - block0[i - 1]) * (block0[i] - block0[i - 1]);
        }
    }
    const double sdnn = std::sqrt(ss / static_cast<double>(block0.size() - 1));
    // There is one successive difference fewer than there are intervals, so n - 1 is the plain
    // mean here, while for SDNN above it is the sample deviation's divisor.
    const double rmssd = std::sqrt(sd / static_cast<double>(block0.size() - 1));
    EXPECT_NEAR(stats[0].sdnnMs, sdnn, 1.0);
    EXPECT_NEAR(stats[0].rmssdMs, rmssd, 1.0);
    EXPECT_NEAR(stats[0].sdnn, sdnn, 1.0);
    EXPECT_NEAR(stats[0].rmssd, rmssd, 1.0);
    EXPECT_NEAR(stats[0].avgRR, mean, 1.0);
    // The variance is shared out over the bins.
    double total = 0.0;
    for (double v : spectrum[0].spectrum) {
        total += v;
    }
    // The bins add up to the variance divided by n, not n - 1: about 60 x 60 / 2 = 1800 for this
    // swing.
    EXPECT_NEAR(total, ss / static_cast<double>(block0.size()), 1.0);
    // The records stay writable, as the pass writes HF into them.
    spectrum[1].hf = 1.0;
    // Fetching again must give the same records, neither a fresh copy nor a new calculation.
    EXPECT_EQ(EcgDetect_GetHrvContext(detector.get(), &spectra)[1].hf, 1.0);
}

TEST(EcgDetectHrv, EctopicBeatsAndPoorlyCoveredBlocksAreLeftOut) {
    Rhythm rhythm;
    // The early beat comes at 100500 and the next at 102000, so the 500 and 1500 ms intervals
    // around it add up to two normal ones and the beats after it keep to whole seconds.
    rhythm.For(100, 60).Beats(1, 500, 2).Beats(1, 1500).For(190, 60).For(100, 60);
    std::vector<EcgRWave> waves = rhythm.Waves();
    // Second block: a gap of beats leaves less than half of it covered.
    std::vector<EcgRWave> kept;
    for (const EcgRWave& w : waves) {
        // The beats kept end at 319000, about 20 s into the second block of 300 s.
        if (w.position < 320000 || w.position > 480000) {
            kept.push_back(w);
        }
    }
    CEcgDetectorHandle detector;
    EcgDetect_SetSignal(detector.get(), 1, 250, 600);
    EcgDetect_SetRWaves(detector.get(), kept.data(), static_cast<int>(kept.size()));
    EcgDetect_AnalyzeHrv(detector.get());
    int count = 0;
    const HrvStatistics* stats = EcgDetect_GetHrvResult(detector.get(), &count);
    ASSERT_EQ(count, 2);
    // Both extremes at 1000 show that the early beat's 500 ms and the 1500 ms after it were left
    // out.
    EXPECT_EQ(stats[0].maxRR, 1000);
    EXPECT_EQ(stats[0].minRR, 1000);
    EXPECT_EQ(stats[0].sdnn, 0);
    // A block with too little coverage keeps its record, with its index and start but zero values,
    // so that block i stays at stats[i].
    EXPECT_EQ(stats[1].maxRR, 0);
    EXPECT_EQ(stats[1].block, 1);
    EXPECT_EQ(stats[1].startMs, 300000);
}

} // namespace
} // namespace QEL::EcgDetect::Test

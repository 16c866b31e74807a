// The ECG object through its exported interface: beats of an ECG built in
// the test and served through the data-supply callback, PTT and ST on the
// signals, and the contract of the calls. The rules and the HRV on R-wave
// arrays built in the test are in EcgRhythmTest.cpp.
#include "detection/ecgdetect/CEcgDetectorHandle.h"
#include "detection/ecgdetect/tests/CSyntheticEcg.h"
#include "detection/ecgdetect/tests/EcgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace QEL::EcgDetect::Test {
namespace {

std::vector<EcgRWave> Detect(CSyntheticEcg& ecg, CEcgDetectorHandle& detector) {
    ecg.Attach(detector.get());
    EXPECT_EQ(EcgDetect_DetectRWaves(detector.get()), 1);
    int count = 0;
    const EcgRWave* waves = EcgDetect_GetRWaves(detector.get(), &count);
    return std::vector<EcgRWave>(waves, waves + count);
}

// Each planned beat matched by one detected beat within `toleranceMs`.
void ExpectBeats(const std::vector<PlannedBeat>& planned, const std::vector<EcgRWave>& found,
                 double toleranceMs, int direction = 1) {
    ASSERT_EQ(found.size(), planned.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
        EXPECT_NEAR(found[i].position, planned[i].ms, toleranceMs) << "beat " << i;
        EXPECT_EQ(found[i].direction, direction) << "beat " << i;
    }
}

// Sinus rhythm with a breathing-like swing of the intervals.
std::vector<PlannedBeat> Sinus(double seconds, double meanRr = 900.0) {
    std::vector<PlannedBeat> beats;
    for (double t = 500.0; t < seconds * 1000.0 - 700.0;) {
        beats.push_back({t, 'N'});
        t += meanRr + 80.0 * std::sin(t / 4000.0);
    }
    return beats;
}

class RPeaksAtRate : public testing::TestWithParam<int> {};

TEST_P(RPeaksAtRate, EveryPeakWithinTenMilliseconds) {
    EcgShape shape;
    shape.rate = GetParam();
    shape.seconds = 150;
    const std::vector<PlannedBeat> planned = Sinus(shape.seconds);
    CSyntheticEcg ecg(planned, shape);
    CEcgDetectorHandle detector;
    const std::vector<EcgRWave> found = Detect(ecg, detector);
    ExpectBeats(planned, found, 10.0);
    for (const EcgRWave& w : found) {
        EXPECT_EQ(w.type, 0) << "at " << w.position;
        EXPECT_LT(w.qrsWidth, 120) << "at " << w.position;
    }
}

INSTANTIATE_TEST_SUITE_P(EcgDetect, RPeaksAtRate, testing::Values(200, 250, 500));

TEST(EcgDetectRWaves, InvertedQrsHasDirectionMinusOne) {
    EcgShape shape;
    shape.inverted = true;
    const std::vector<PlannedBeat> planned = Sinus(shape.seconds);
    CSyntheticEcg ecg(planned, shape);
    CEcgDetectorHandle detector;
    ExpectBeats(planned, Detect(ecg, detector), 10.0, -1);
}

TEST(EcgDetectRWaves, WanderAndMainsHumAddNoBeats) {
    EcgShape shape;
    shape.wanderUv = 1500.0;
    shape.humUv = 300.0;
    const std::vector<PlannedBeat> planned = Sinus(shape.seconds);
    CSyntheticEcg ecg(planned, shape);
    CEcgDetectorHandle detector;
    ExpectBeats(planned, Detect(ecg, detector), 10.0);
}

// A beat at each edge of the pass's one-minute read steps, from 8 ms to 2 ms
// before it in steps of 0.15 ms (its integrated peak lies a few ms after the
// R peak, so on either side of the edge), each read answered with its own
// rounding (so that the highest sample of a peak at the edge may lie on
// either side depending on the read): each beat is found once, and no
// interval spans two.
class BeatsAtReadStepEdges : public testing::TestWithParam<int> {};

TEST_P(BeatsAtReadStepEdges, EachFoundOnce) {
    constexpr int kEdges = 41;
    EcgShape shape;
    shape.rate = GetParam();
    shape.seconds = 60.0 * (kEdges + 1);
    shape.passFilter = true;
    shape.readJitterSteps = 1;
    std::vector<PlannedBeat> planned;
    double t = 500.0;
    for (int k = 1; k <= kEdges; ++k) {
        // Intervals of about 850 ms that land on the edge's beat.
        const double target = 60000.0 * k - 8.0 + 0.15 * (k - 1);
        const double count = std::round((target - t) / 850.0);
        const double rr = (target - t) / count;
        for (; t < target - 1.0; t += rr) {
            planned.push_back({t, 'N'});
        }
        t = target;
    }
    AddRegular(planned, t, shape.seconds * 1000.0 - 700.0, 850.0);
    CSyntheticEcg ecg(planned, shape);
    CEcgDetectorHandle detector;
    const std::vector<EcgRWave> found = Detect(ecg, detector);
    ExpectBeats(planned, found, 10.0);
    for (const EcgRWave& w : found) {
        EXPECT_LT(w.rr, 1000) << "at " << w.position;
    }
}

INSTANTIATE_TEST_SUITE_P(EcgDetect, BeatsAtReadStepEdges, testing::Values(250, 500));

// Complexes whose edges are lost in muscle noise as steep as a tenth of the
// QRS: no width is made of the search's limits or of another stretch's
// indices. Such a beat has width 0 (not measured) and is O; every width
// stored lies within the complex's own bounds.
TEST(EcgDetectRWaves, UnreadComplexHasNoWidth) {
    EcgShape shape;
    shape.seconds = 180;
    shape.noiseUv = 150.0;
    const std::vector<PlannedBeat> planned = Sinus(shape.seconds);
    CSyntheticEcg ecg(planned, shape);
    CEcgDetectorHandle detector;
    const std::vector<EcgRWave> found = Detect(ecg, detector);
    int count = 0;
    const EcgBeatInfo* beats = EcgDetect_GetBeatInfo(detector.get(), &count);
    ASSERT_EQ(count, static_cast<int>(found.size()));
    int unread = 0;
    for (int i = 0; i < count; ++i) {
        const EcgRWave& w = found[static_cast<std::size_t>(i)];
        EXPECT_GE(w.qrsWidth, 0) << "at " << w.position;
        EXPECT_LT(w.qrsWidth, 450) << "at " << w.position;
        EXPECT_NEAR(w.qrsWidth, beats[i].qrsOffset - beats[i].qrsOnset, 1) << "at " << w.position;
        // The search's limits, 200 ms before and 250 ms after, to a sample.
        EXPECT_GE(beats[i].qrsOnset, -204) << "at " << w.position;
        EXPECT_LE(beats[i].qrsOffset, 254) << "at " << w.position;
        if (w.qrsWidth == 0) {
            ++unread;
            EXPECT_EQ(w.type, 3) << "at " << w.position;
        }
    }
    EXPECT_GT(unread, 0) << "the noise hides no complex's edges: the case is not shown";
}

TEST(EcgDetectLabels, PrematureNarrowBeatIsSAndPrematureWideBeatIsV) {
    std::vector<PlannedBeat> planned;
    double t = AddRegular(planned, 500.0, 20000.0, 850.0);
    planned.push_back({t - 850.0 + 520.0, 'S'}); // premature, then the rhythm goes on
    t = AddRegular(planned, t - 850.0 + 520.0 + 900.0, 40000.0, 850.0);
    planned.push_back({t - 850.0 + 540.0, 'V'});
    AddRegular(planned, t - 850.0 + 540.0 + 1180.0, 59000.0, 850.0); // compensatory pause
    EcgShape shape;
    CSyntheticEcg ecg(planned, shape);
    CEcgDetectorHandle detector;
    const std::vector<EcgRWave> found = Detect(ecg, detector);
    ExpectBeats(planned, found, 10.0);
    for (std::size_t i = 0; i < planned.size() && i < found.size(); ++i) {
        const int expected = planned[i].label == 'S' ? 1 : planned[i].label == 'V' ? 2 : 0;
        EXPECT_EQ(found[i].type, expected) << "beat " << i << " at " << planned[i].ms;
    }
    int count = 0;
    const EcgBeatInfo* beats = EcgDetect_GetBeatInfo(detector.get(), &count);
    ASSERT_EQ(count, static_cast<int>(found.size()));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(beats[i].position, found[static_cast<std::size_t>(i)].position);
        EXPECT_EQ(beats[i].label, found[static_cast<std::size_t>(i)].type);
    }
}

// A rhythm built beat by beat: sinus intervals swinging with the breath,
// isolated premature beats, runs, and a sudden rise of the sinus rate (as
// after an apnea ends).
class Planner {
public:
    explicit Planner(double firstMs, double rrMs = 900.0) : m_t(firstMs), m_rr(rrMs) {}
    Planner& Sinus(double untilMs) {
        while (m_t < untilMs) {
            m_beats.push_back({m_t, 'N'});
            m_t += m_rr * (1.0 + 0.04 * std::sin(m_t / 650.0));
        }
        return *this;
    }
    // A narrow beat at 70 % of the interval, the rhythm going on after it.
    Planner& S() { return Premature('S', 0.7, 1.0); }
    // A wide beat at 65 %, then a compensatory pause.
    Planner& V() { return Premature('V', 0.65, 1.35); }
    Planner& Run(char label, int beats, double rrMs) {
        return Run(std::string(static_cast<std::size_t>(beats), label), rrMs);
    }
    // A run of these beats, one label each.
    Planner& Run(const std::string& labels, double rrMs) {
        m_t -= m_rr;
        for (const char label : labels) {
            m_t += rrMs;
            m_beats.push_back({m_t, label});
        }
        m_t += 1.1 * m_rr;
        return *this;
    }
    Planner& Rate(double rrMs) {
        m_rr = rrMs;
        return *this;
    }
    const std::vector<PlannedBeat>& Beats() const { return m_beats; }

private:
    Planner& Premature(char label, double early, double after) {
        m_t -= (1.0 - early) * m_rr;
        m_beats.push_back({m_t, label});
        m_t += after * m_rr;
        return *this;
    }
    double m_t;
    double m_rr;
    std::vector<PlannedBeat> m_beats;
};

struct LabelCase {
    std::string name;
    std::vector<PlannedBeat> beats;
    double stShiftUv;
    double stFromMs;
    double stToMs;
    // Mains hum through the whole recording, peak.
    double humUv = 0.0;
    double humHz = 50.0;
};

void PrintTo(const LabelCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelsHold : public testing::TestWithParam<LabelCase> {};

// Whatever the first beat, the ST level or the rate does, a narrow beat
// like the others is never V and every planted S and V beat is found.
TEST_P(LabelsHold, EveryBeatKeepsItsClass) {
    const LabelCase& c = GetParam();
    EcgShape shape;
    shape.seconds = 240;
    shape.noiseUv = 4.0;
    shape.stShiftUv = c.stShiftUv;
    shape.stShiftFromMs = c.stFromMs;
    shape.stShiftToMs = c.stToMs;
    shape.humUv = c.humUv;
    shape.humHz = c.humHz;
    CSyntheticEcg ecg(c.beats, shape);
    CEcgDetectorHandle detector;
    const std::vector<EcgRWave> found = Detect(ecg, detector);
    ExpectBeats(c.beats, found, 10.0);
    for (std::size_t i = 0; i < c.beats.size() && i < found.size(); ++i) {
        const int expected = c.beats[i].label == 'S' ? 1 : c.beats[i].label == 'V' ? 2 : 0;
        EXPECT_EQ(found[i].type, expected) << c.beats[i].label << " beat " << i << " at " << c.beats[i].ms
                                           << ", similarity " << found[i].similarity;
    }
}

// Isolated S and V beats and narrow and wide runs.
std::vector<PlannedBeat> RunsAndEctopics() {
    return Planner(500.0)
        .Sinus(20000.0)
        .S()
        .Sinus(40000.0)
        .V()
        .Sinus(70000.0)
        .Run('V', 10, 380.0)
        .Sinus(120000.0)
        .Run('S', 12, 340.0)
        .Sinus(170000.0)
        .S()
        .Sinus(200000.0)
        .Run('S', 8, 360.0)
        .Sinus(238000.0)
        .Beats();
}

// Premature beats every 20 s or so through the whole recording.
std::vector<PlannedBeat> Ectopics(double firstMs) {
    Planner p(firstMs);
    for (double t = 10000.0; t < 230000.0; t += 40000.0) {
        p.Sinus(t).S().Sinus(t + 20000.0).V();
    }
    return p.Sinus(238000.0).Beats();
}

INSTANTIATE_TEST_SUITE_P(
    EcgDetect, LabelsHold,
    testing::Values(
        // The first beat just after the analysed start: cut short and filtered from its middle.
        LabelCase{"first_beat_at_the_start", Ectopics(25.0), 0.0, 0.0, 0.0},
        LabelCase{"first_beat_at_half_a_second", Ectopics(500.0), 0.0, 0.0, 0.0},
        // A raised and a lowered ST segment for 160 s, beats before, in and
        // after it (310 uV on this R wave of 1 mV: 250 uV on one of 800 uV).
        LabelCase{"st_raised", Ectopics(500.0), 310.0, 40000.0, 200000.0},
        LabelCase{"st_lowered", Ectopics(500.0), -310.0, 40000.0, 200000.0},
        // The sinus rate jumping from 60 to 75 per minute inside an ST episode.
        LabelCase{"rate_rise_in_an_st_episode",
                  Planner(500.0, 1000.0)
                      .Sinus(90000.0)
                      .Rate(800.0)
                      .Sinus(120000.0)
                      .Rate(1000.0)
                      .Sinus(238000.0)
                      .Beats(),
                  310.0, 40000.0, 200000.0},
        // Narrow runs at 180 per minute: the T wave before each beat lies in its P-R stretch.
        LabelCase{"narrow_runs_at_180",
                  Planner(500.0)
                      .Sinus(30000.0)
                      .Run('S', 12, 333.0)
                      .Sinus(90000.0)
                      .Run('S', 20, 340.0)
                      .Sinus(150000.0)
                      .Run('V', 6, 380.0)
                      .Sinus(238000.0)
                      .Beats(),
                  0.0, 0.0, 0.0},
        // A narrow run opened by a wide beat: the beats after it are S by
        // their own intervals, not by the label of the one before.
        LabelCase{"narrow_runs_opened_by_a_wide_beat",
                  Planner(500.0)
                      .Sinus(30000.0)
                      .Run("VSSSSSSSSSSS", 340.0)
                      .Sinus(90000.0)
                      .Run("VSSSSSSSSSSSSSSSSSSS", 333.0)
                      .Sinus(238000.0)
                      .Beats(),
                  0.0, 0.0, 0.0},
        // Mains hum as steep as the QRS edges: the complexes are still read.
        LabelCase{"ectopics_and_runs_in_mains_hum",
                  Planner(500.0)
                      .Sinus(20000.0)
                      .S()
                      .Sinus(40000.0)
                      .V()
                      .Sinus(70000.0)
                      .Run('V', 10, 380.0)
                      .Sinus(120000.0)
                      .Run('S', 12, 340.0)
                      .Sinus(170000.0)
                      .V()
                      .Sinus(238000.0)
                      .Beats(),
                  0.0, 0.0, 0.0, 300.0},
        // Hum of 100 and 300 stored steps at 50 and at 60 Hz, far steeper
        // than the QRS: the narrow beats' shape is compared without it.
        LabelCase{"hum_50hz_100_steps", RunsAndEctopics(), 0.0, 0.0, 0.0, 800.0, 50.0},
        LabelCase{"hum_50hz_300_steps", RunsAndEctopics(), 0.0, 0.0, 0.0, 2400.0, 50.0},
        LabelCase{"hum_60hz_100_steps", RunsAndEctopics(), 0.0, 0.0, 0.0, 800.0, 60.0},
        LabelCase{"hum_60hz_300_steps", RunsAndEctopics(), 0.0, 0.0, 0.0, 2400.0, 60.0}),
    [](const testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

// Artefacts and changes of the signal: beats before and after are found,
// none inside, no interval is measured across an artefact (so no pause is
// made of it), and the detection never stops for the rest of the night.
struct ArtefactCase {
    std::string name;
    EcgShape::Artefact artefact;
    double fromMs;
    double toMs;
    double gainAfter;
    // Beats in [fromMs - lostBeforeMs, toMs + lostAfterMs) may be missed.
    double lostBeforeMs;
    double lostAfterMs;
};

void PrintTo(const ArtefactCase& c, std::ostream* os) {
    *os << c.name;
}

class ArtefactInTheNight : public testing::TestWithParam<ArtefactCase> {};

TEST_P(ArtefactInTheNight, BeatsAroundItAreFoundAndNoneInside) {
    const ArtefactCase& c = GetParam();
    EcgShape shape;
    shape.seconds = 300;
    shape.artefact = c.artefact;
    shape.artefactFromMs = c.fromMs;
    shape.artefactToMs = c.toMs;
    shape.gainAfter = c.gainAfter;
    const std::vector<PlannedBeat> planned = Sinus(shape.seconds);
    CSyntheticEcg ecg(planned, shape);
    CEcgDetectorHandle detector;
    const std::vector<EcgRWave> found = Detect(ecg, detector);
    // Every beat outside the stretch that may be lost is found, within 10 ms.
    std::size_t matched = 0;
    for (const PlannedBeat& b : planned) {
        const bool mayBeLost = b.ms >= c.fromMs - c.lostBeforeMs && b.ms < c.toMs + c.lostAfterMs;
        const auto near = std::find_if(found.begin(), found.end(), [&](const EcgRWave& w) {
            return std::fabs(w.position - b.ms) <= 10.0;
        });
        EXPECT_TRUE(near != found.end() || mayBeLost) << "beat at " << b.ms << " missed";
        matched += near != found.end() ? 1 : 0;
    }
    EXPECT_EQ(matched, found.size()) << "every beat found is a planted one";
    if (c.artefact != EcgShape::Artefact::Gain) {
        for (std::size_t i = 1; i < found.size(); ++i) {
            if (found[i - 1].position < c.fromMs && found[i].position >= c.toMs) {
                EXPECT_EQ(found[i].rr, 0) << "no interval across the artefact";
            }
        }
    }
    EcgDetect_AnalyzeArrhythmia(detector.get(), DefaultRules());
    EXPECT_EQ(EcgDetect_GetArrhythmiaResult(detector.get())->count, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EcgDetect, ArtefactInTheNight,
    testing::Values(ArtefactCase{"clipped_20s", EcgShape::Artefact::Clip, 100000, 120000, 1.0, 500, 500},
                    ArtefactCase{"clipped_at_the_start", EcgShape::Artefact::Clip, 0, 6000, 1.0, 0, 500},
                    ArtefactCase{"flat_30s", EcgShape::Artefact::Flat, 100000, 130000, 1.0, 500, 500},
                    // A third of the size: found again within the relearning time.
                    ArtefactCase{"qrs_shrinks_to_a_third", EcgShape::Artefact::Gain, 100000, 100000, 0.3, 0,
                                 10000},
                    ArtefactCase{"qrs_grows_threefold", EcgShape::Artefact::Gain, 100000, 100000, 3.0, 0, 0}),
    [](const testing::TestParamInfo<ArtefactCase>& info) { return info.param.name; });

// A stretch of bad ECG never decides what the clean beats after it are: the
// ECG served through the pass's filter (a clip then rings into the beats
// beside it), in a steady rhythm and long after the sinus rate has risen (as
// after an apnea: every beat since is early against the rate before).
struct RecoveryCase {
    std::string name;
    EcgShape::Artefact artefact;
    double fromMs;
    double toMs;
    std::vector<PlannedBeat> beats;
};

void PrintTo(const RecoveryCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelsAfterBadEcg : public testing::TestWithParam<RecoveryCase> {};

TEST_P(LabelsAfterBadEcg, NormalBeatsAreNAgainWithinTenBeats) {
    constexpr std::size_t kBeatsToRecover = 10;
    const RecoveryCase& c = GetParam();
    EcgShape shape;
    shape.seconds = 600;
    shape.passFilter = true;
    shape.artefact = c.artefact;
    shape.artefactFromMs = c.fromMs;
    shape.artefactToMs = c.toMs;
    CSyntheticEcg ecg(c.beats, shape);
    CEcgDetectorHandle detector;
    const std::vector<EcgRWave> found = Detect(ecg, detector);
    auto labelAt = [&](double ms) {
        const auto near = std::find_if(found.begin(), found.end(),
                                       [&](const EcgRWave& w) { return std::fabs(w.position - ms) <= 10.0; });
        return near == found.end() ? -1 : near->type;
    };
    std::size_t after = 0;
    for (const PlannedBeat& b : c.beats) {
        if (b.ms >= c.toMs && after++ >= kBeatsToRecover) {
            EXPECT_EQ(labelAt(b.ms), 0) << "beat at " << b.ms << ", " << after << " after the stretch";
        }
    }
    for (const EcgRWave& w : found) {
        EXPECT_TRUE(w.type == 0 || w.type == 3)
            << "a normal beat at " << w.position << " called " << (w.type == 1 ? 'S' : 'V');
    }
}

// The sinus rate rising from 57 to 75 per minute half a minute in.
std::vector<PlannedBeat> RateRise() {
    return Planner(500.0, 1050.0).Sinus(30000.0).Rate(800.0).Sinus(599000.0).Beats();
}

std::vector<PlannedBeat> Steady() {
    return Planner(500.0, 850.0).Sinus(599000.0).Beats();
}

INSTANTIATE_TEST_SUITE_P(
    EcgDetect, LabelsAfterBadEcg,
    testing::Values(
        RecoveryCase{"clip_20s", EcgShape::Artefact::Clip, 480000, 500000, Steady()},
        RecoveryCase{"clip_20s_after_a_rate_rise", EcgShape::Artefact::Clip, 480000, 500000, RateRise()},
        RecoveryCase{"flat_30s", EcgShape::Artefact::Flat, 480000, 510000, Steady()},
        RecoveryCase{"flat_30s_after_a_rate_rise", EcgShape::Artefact::Flat, 480000, 510000, RateRise()}),
    [](const testing::TestParamInfo<RecoveryCase>& info) { return info.param.name; });

// --- PTT and ST on the signals ---

class PttAtPulseRate : public testing::TestWithParam<int> {};

TEST_P(PttAtPulseRate, KnownDelayWithinTwoMilliseconds) {
    EcgShape shape;
    shape.pulseRate = GetParam();
    shape.pttMs = 183.0;
    shape.seconds = 60;
    CSyntheticEcg ecg(Sinus(shape.seconds), shape);
    CEcgDetectorHandle detector;
    Detect(ecg, detector);
    EcgDetect_SetPttParams(detector.get(), 130, 85);
    const PttResult* result = EcgDetect_AnalyzePtt(detector.get());
    ASSERT_NE(result, nullptr);
    int released = 5;
    EcgDetect_FreePttResult(detector.get(), &released);
    EXPECT_EQ(released, 0);
    // Still readable after the release.
    ASSERT_EQ(result->count, 12);
    EXPECT_NEAR(result->medianPtt, 183, 2);
    for (int i = 0; i < result->count; ++i) {
        EXPECT_NEAR(result->items[i].avgPtt, 183, 2) << "block " << i;
        EXPECT_NEAR(result->items[i].sbp, 130, 2) << "block " << i;
        EXPECT_NEAR(result->items[i].dbp, 85, 2) << "block " << i;
        EXPECT_NEAR(result->items[i].mbp, 85 + 45 / 3, 2) << "block " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EcgDetect, PttAtPulseRate, testing::Values(50, 250));

// Clean, and in mains hum as steep as the QRS edges (no ST level).
class StInHum : public testing::TestWithParam<double> {};

TEST_P(StInHum, KnownShiftWithinTenMicrovolts) {
    EcgShape shape;
    shape.seconds = 90;
    shape.humUv = GetParam();
    shape.stShiftUv = -160.0;
    shape.stShiftFromMs = 30000;
    shape.stShiftToMs = 90000;
    CSyntheticEcg ecg(Sinus(shape.seconds, 800.0), shape);
    CEcgDetectorHandle detector;
    Detect(ecg, detector);
    ASSERT_EQ(EcgDetect_AnalyzeSt(detector.get(), StAnalysisInput{250, 90, -75, 69, 132, 171, 8, 0, {0, 0}}),
              1);
    const StResult* result = EcgDetect_GetStResult(detector.get());
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->count, 18);
    for (int i = 0; i < result->count; ++i) {
        const EcgStItem& item = result->items[i];
        EXPECT_EQ(item.block, i);
        if (item.block < 5) {
            EXPECT_NEAR(item.value * CSyntheticEcg::kMicrovoltsPerStep, 0.0, 10.0) << "block " << i;
        } else if (item.block >= 8) { // all eight averaged beats shifted
            EXPECT_NEAR(item.value * CSyntheticEcg::kMicrovoltsPerStep, -160.0, 10.0) << "block " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EcgDetectSt, StInHum, testing::Values(0.0, 300.0));

// --- the contract of the calls ---

TEST(EcgDetectContract, CallbackStaysInsideTheToldLengthAndGapsAreTolerated) {
    EcgShape shape;
    shape.seconds = 200;
    const std::vector<PlannedBeat> planned = Sinus(shape.seconds);
    CSyntheticEcg ecg(planned, shape);
    ecg.SetGap(57000, 58000); // the window of the second minute, with its margin
    CEcgDetectorHandle detector;
    ecg.Attach(detector.get(), 185); // told less than there is
    ASSERT_EQ(EcgDetect_DetectRWaves(detector.get()), 1);
    int count = 0;
    const EcgRWave* waves = EcgDetect_GetRWaves(detector.get(), &count);
    int previous = -1;
    for (const CSyntheticEcg::Request& r : ecg.Requests()) {
        EXPECT_GE(r.timeMs, 0);
        EXPECT_LE(r.timeMs + r.lengthMs, 185000);
        EXPECT_LE(r.lengthMs, 66000);
        EXPECT_GT(r.timeMs, previous);
        previous = r.timeMs;
    }
    std::size_t expected = 0;
    for (const PlannedBeat& b : planned) {
        expected += (b.ms < 60000 || b.ms >= 120000) && b.ms < 185000 ? 1 : 0;
    }
    ASSERT_EQ(static_cast<std::size_t>(count), expected);
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(waves[i].position < 60000 || waves[i].position >= 120000) << waves[i].position;
        if (i > 0 && waves[i].position >= 120000 && waves[i - 1].position < 60000) {
            EXPECT_EQ(waves[i].rr, 0) << "no interval across the gap";
        }
    }
    // No pause made of the gap.
    EcgDetect_AnalyzeArrhythmia(detector.get(), DefaultRules());
    EXPECT_EQ(EcgDetect_GetArrhythmiaResult(detector.get())->count, 0);
}

TEST(EcgDetectContract, OwnArraysHandedBackAndResultsAskedTwice) {
    EcgShape shape;
    const std::vector<PlannedBeat> planned = Sinus(shape.seconds);
    CSyntheticEcg ecg(planned, shape);
    CEcgDetectorHandle detector;
    const std::vector<EcgRWave> first = Detect(ecg, detector);
    int count = 0;
    int beats = 0;
    EcgRWave* own = EcgDetect_GetRWaves(detector.get(), &count);
    EcgBeatInfo* info = EcgDetect_GetBeatInfo(detector.get(), &beats);
    ASSERT_EQ(EcgDetect_SetRWaves(detector.get(), own, count), 1);
    ASSERT_EQ(EcgDetect_SetBeatInfo(detector.get(), info, beats), 1);
    // The passes hand the view's arrays back once per pass, in between
    // also arrays of their own: what was returned stays readable.
    const std::vector<EcgRWave> other(first.begin(), first.begin() + 10);
    ASSERT_EQ(EcgDetect_SetRWaves(detector.get(), other.data(), static_cast<int>(other.size())), 1);
    ASSERT_EQ(EcgDetect_SetRWaves(detector.get(), own, count), 1);
    ASSERT_EQ(EcgDetect_SetBeatInfo(detector.get(), nullptr, 0), 1);
    ASSERT_EQ(EcgDetect_SetBeatInfo(detector.get(), info, beats), 1);
    EXPECT_EQ(own[count - 1].position, first.back().position);
    int again = 0;
    const EcgRWave* after = EcgDetect_GetRWaves(detector.get(), &again);
    ASSERT_EQ(again, static_cast<int>(first.size()));
    for (int i = 0; i < again; ++i) {
        EXPECT_EQ(after[i].position, first[static_cast<std::size_t>(i)].position);
    }
    EcgDetect_AnalyzeArrhythmia(detector.get(), DefaultRules());
    EcgDetect_AnalyzeArrhythmia(detector.get(), DefaultRules());
    EXPECT_EQ(EcgDetect_GetArrhythmiaResult(detector.get()), EcgDetect_GetArrhythmiaResult(detector.get()));
    EXPECT_EQ(EcgDetect_DetectRWaves(detector.get()), 1);
    EcgDetect_GetRWaves(detector.get(), &again);
    EXPECT_EQ(again, static_cast<int>(first.size()));
}

TEST(EcgDetectContract, CallsOutOfOrderGiveEmptyResults) {
    CEcgDetectorHandle detector;
    int count = -1;
    EXPECT_EQ(EcgDetect_GetRWaves(detector.get(), &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(EcgDetect_DetectRWaves(detector.get()), 0); // nothing told
    EXPECT_EQ(EcgDetect_AnalyzeHrv(detector.get()), 1);
    EXPECT_EQ(EcgDetect_GetHrvResult(detector.get(), &count), nullptr);
    EXPECT_EQ(count, 0);
    const StResult* st = EcgDetect_GetStResult(detector.get());
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->count, 0);
    EXPECT_EQ(EcgDetect_AnalyzePtt(detector.get()), nullptr); // no pulse told
    EXPECT_EQ(EcgDetect_GetArrhythmiaResult(detector.get())->count, 0);
    EXPECT_EQ(EcgDetect_SetSignal(detector.get(), 3, 250, 10), 0);
    EXPECT_EQ(EcgDetect_SetRWaves(detector.get(), nullptr, -1), 0);
    EXPECT_EQ(EcgDetect_SetSignal(nullptr, 1, 250, 10), 0);
    EXPECT_EQ(EcgDetect_GetStResult(nullptr), nullptr);
    EcgDetect_FreePttResult(nullptr, &count);
    EcgDetect_DestroyObject(nullptr);
    // Told, but the callback answers nothing: no beats, no crash.
    EcgDetect_SetSignal(detector.get(), 1, 250, 100);
    EXPECT_EQ(EcgDetect_DetectRWaves(detector.get()), 1);
    EcgDetect_GetRWaves(detector.get(), &count);
    EXPECT_EQ(count, 0);
}

TEST(EcgDetectContract, DestroyWithoutAnalysis) {
    EcgDetector* detector = EcgDetect_CreateObject();
    ASSERT_NE(detector, nullptr);
    EcgDetect_DestroyObject(detector);
}

} // namespace
} // namespace QEL::EcgDetect::Test

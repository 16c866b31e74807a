// Nights with cardiac events (--cardiac-events): the planted rates of each
// arrhythmia, the beat labels against the rendered ECG, the sinus rate
// outside the events, the ST episodes and PTT in the truth, ECG artefacts
// planted before the ectopy, mains hum laid over the runs, and nights without
// the option keeping their beats as before.
#include "tools/src/synth-night/CNightGenerator.h"
#include "tools/src/synth-night/CTruthWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace QEL::Tools::SynthNight::Test {
namespace {

constexpr std::uint32_t kEcg = 4882;

class CardiacNight : public testing::Test {
protected:
    // Renders the two hours once for the whole suite, as the tests only read the result. If an
    // ASSERT stops it early, s_ecg stays null, which the delete in TearDownTestSuite accepts.
    static void SetUpTestSuite() {
        SynthOptions options;
        options.hours = 2.0;
        options.seed = 5;
        options.cardiacEvents = true;
        s_generator = new CNightGenerator(options);
        ASSERT_TRUE(s_generator->Prepare());
        // The ECG channel's samples, converted back to microvolts.
        std::size_t index = 0;
        // The position in GetChannels is also the position in the samples that Render hands out.
        // Without an ECG channel the loop ends at the size and the ASSERT below stops before the
        // list is indexed.
        for (; index < s_generator->GetChannels().size() && s_generator->GetChannels()[index].code != kEcg;
             ++index) {
        }
        ASSERT_LT(index, s_generator->GetChannels().size());
        const SynthChannel& ch = s_generator->GetChannels()[index];
        s_rate = ch.rateHz;
        s_ecg = new std::vector<double>();
        s_generator->Render([&](int, const std::vector<std::vector<std::uint16_t>>& samples) {
            for (std::uint16_t v : samples[index]) {
                s_ecg->push_back((v - ch.baseValue) * ch.k);
            }
            return true;
        });
    }
    static void TearDownTestSuite() {
        delete s_generator;
        delete s_ecg;
    }

    static inline CNightGenerator* s_generator = nullptr;
    static inline std::vector<double>* s_ecg = nullptr;
    static inline int s_rate = 0;
};

TEST_F(CardiacNight, EachArrhythmiaOneToThreeAnHour) {
    std::map<int, int> counts;
    for (const SynthEvent& e : s_generator->GetPlan().events) {
        if (e.type == EventCodes::kEcg) {
            EXPECT_EQ(e.channel, kEcg);
            ++counts[e.subtype];
        }
    }
    // Walks a fixed list and not the map, so an arrhythmia that was not planted reads as 0 and
    // fails. One to three an hour over two hours gives the limits of 2 and 6.
    for (int subtype : {EventCodes::kBradycardia, EventCodes::kTachycardia, EventCodes::kWideComplex,
                        EventCodes::kNarrowComplex, EventCodes::kHeartPause}) {
        EXPECT_GE(counts[subtype], 2) << subtype;
        EXPECT_LE(counts[subtype], 6) << subtype;
    }
}

TEST_F(CardiacNight, LabelsMatchTheRenderedBeats) {
    // Samples within 100 ms of the R peak above half its height: a V beat's
    // wide QRS holds far more of them than a narrow one; S beats come early.
    const SynthPlan& plan = s_generator->GetPlan();
    // Indexed by the beat label, so ectopic may hold only 0 (normal), 1 (V) and 2 (S).
    int checked[3] = {0, 0, 0};
    for (std::size_t i = 1; i + 1 < plan.beats.size(); ++i) {
        const long r = std::lround(plan.beats[i] * s_rate);
        // Skips beats within a second of either end, which keeps the window of a tenth of a second
        // around the peak inside the signal.
        if (r < s_rate || r + s_rate >= static_cast<long>(s_ecg->size())) {
            continue;
        }
        const double peak = (*s_ecg)[static_cast<std::size_t>(r)];
        int above = 0;
        for (long j = r - s_rate / 10; j <= r + s_rate / 10; ++j) {
            above += (*s_ecg)[static_cast<std::size_t>(j)] > peak / 2 ? 1 : 0;
        }
        const int label = plan.ectopic[i];
        const double rr = plan.beats[i] - plan.beats[i - 1];
        const double before = i >= 2 ? plan.beats[i - 1] - plan.beats[i - 2] : rr;
        if (label == 1) {
            // The threshold is 28 ms worth of samples. At 500 Hz, for example, the window holds
            // 101 samples and the threshold is 14: a V beat needs at least 14 above half its peak,
            // a narrow beat at most 13.
            EXPECT_GE(above, s_rate * 28 / 1000) << "V beat at " << plan.beats[i];
        } else {
            EXPECT_LT(above, s_rate * 28 / 1000) << "narrow beat at " << plan.beats[i];
        }
        // Only an S beat straight after a normal one is compared, because within a run the
        // interval before is already short. After an interval of 1.0 s the S beat must come in
        // less than 0.8 s.
        if (label == 2 && plan.ectopic[i - 1] == 0) {
            EXPECT_LT(rr, 0.8 * before) << "S beat at " << plan.beats[i] << " is premature";
        }
        ++checked[label];
    }
    // Guards against a pass without evidence: with no V or S beats in the plan the loop would have
    // nothing to contradict.
    EXPECT_GT(checked[1], 5);
    EXPECT_GT(checked[2], 5);
}

TEST_F(CardiacNight, SinusRateStaysWithinBoundsOutsideTheEvents) {
    const SynthPlan& plan = s_generator->GetPlan();
    std::vector<std::pair<double, double>> spans;
    for (const SynthEvent& e : plan.events) {
        if (e.type == EventCodes::kEcg) {
            // Widens each event by 30 s on both sides, so an event from 600 to 660 s rules out
            // windows that overlap 570 to 690 s.
            spans.push_back({e.startS - 30.0, e.EndS() + 30.0});
        }
    }
    int windows = 0;
    // Each window is six beats, hence five intervals, and i starts at 5 so that i - 5 cannot wrap
    // below zero.
    for (std::size_t i = 5; i < plan.beats.size(); ++i) {
        bool normal = true;
        // One S or V beat in the window rules it out, even where no cardiac event covers that
        // beat.
        for (std::size_t k = i - 5; k <= i; ++k) {
            normal = normal && plan.ectopic[k] == 0;
        }
        const double from = plan.beats[i - 5];
        const double to = plan.beats[i];
        bool inside = false;
        for (const auto& [a, b] : spans) {
            inside = inside || (from < b && to > a);
        }
        if (!normal || inside) {
            continue;
        }
        // Five intervals over the window's length: 5 s gives 60 beats per minute. The limits of 45
        // and 85 leave some room around the 50 to 78 that the help text promises.
        const double bpm = 5 * 60.0 / (to - from);
        EXPECT_GE(bpm, 45.0) << "at " << from;
        EXPECT_LE(bpm, 85.0) << "at " << from;
        ++windows;
    }
    // At 60 beats per minute two hours hold about 7200 beats, so this count shows that the
    // exclusions left most of the night to be checked.
    EXPECT_GT(windows, 5000);
}

TEST_F(CardiacNight, TruthHoldsBeatsStAndShorterPttAfterEvents) {
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("synth-cardiac-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ASSERT_EQ(CTruthWriter::Write(folder, s_generator->GetPlan()), 1);
    std::ifstream beats(folder / CTruthWriter::kBeatsFile);
    std::string line;
    ASSERT_TRUE(std::getline(beats, line));
    EXPECT_EQ(line, "time_ms,label,rr_ms,ptt_ms");
    std::size_t rows = 0;
    int shorter = 0;
    while (std::getline(beats, line)) {
        ++rows;
        // The delay is the last column, so the text after the last comma is the number in ms.
        const int ptt = std::stoi(line.substr(line.rfind(',') + 1));
        EXPECT_GE(ptt, 180);
        EXPECT_LE(ptt, 220);
        // Counts the beats whose delay is clearly shortened. The help text gives a shortening of
        // 20 to 40 ms, and 220 less 40 is the lower limit of 180 checked above.
        shorter += ptt < 215 ? 1 : 0;
    }
    EXPECT_EQ(rows, s_generator->GetPlan().beats.size());
    EXPECT_GT(shorter, 100);
    std::ifstream st(folder / CTruthWriter::kStFile);
    ASSERT_TRUE(std::getline(st, line));
    EXPECT_EQ(line, "start_ms,duration_ms,shift_uv");
    int episodes = 0;
    while (std::getline(st, line)) {
        ++episodes;
    }
    EXPECT_GE(episodes, 1);
    std::filesystem::remove_all(folder);
}

// --ecg-artefacts-before-ectopy: a clip or flat stretch of 10 s on the ECG
// ends 0.2 to 2.6 s before each run and isolated S beat; the beats stay
// those of the night without it.
TEST(NightWithArtefactsBeforeEctopy, StretchEndsShortlyBeforeEachEctopyAndBeatsStay) {
    SynthOptions options;
    options.hours = 2.0;
    options.seed = 5;
    options.cardiacEvents = true;
    // Constructed before the flag is set, as the night to compare with; the later change to
    // options must not reach it.
    CNightGenerator plain(options);
    options.ecgArtefactsBeforeEctopy = true;
    CNightGenerator planted(options);
    ASSERT_TRUE(plain.Prepare());
    ASSERT_TRUE(planted.Prepare());
    const SynthPlan& plan = planted.GetPlan();
    // Compared exactly, without a tolerance: planting the stretches must not move or relabel a
    // single beat.
    EXPECT_EQ(plan.beats, plain.GetPlan().beats);
    EXPECT_EQ(plan.ectopic, plain.GetPlan().ectopic);
    std::vector<const SynthEvent*> stretches;
    for (const SynthEvent& e : plan.events) {
        if (e.type == EventCodes::kBadData) {
            EXPECT_EQ(e.channel, kEcg);
            EXPECT_TRUE(e.kind == SynthKind::BadClip || e.kind == SynthKind::BadFlat);
            EXPECT_DOUBLE_EQ(e.durationS, 10.0);
            stretches.push_back(&e);
        }
    }
    // Each ectopy's first beat: an S or V beat after a normal one.
    int ectopies = 0;
    bool clip = false;
    bool flat = false;
    for (std::size_t i = 1; i < plan.beats.size(); ++i) {
        // Takes only the first beat of each group, so labels 0, 1, 1, 1, 0 count as one ectopy.
        if (plan.ectopic[i] == 0 || plan.ectopic[i - 1] != 0) {
            continue;
        }
        ++ectopies;
        const auto before = std::find_if(stretches.begin(), stretches.end(), [&](const SynthEvent* e) {
            // For a beat at 100 s the stretch must end between 97.4 and 99.8 s. The 1e-9 absorbs
            // rounding in the subtraction at both limits.
            return plan.beats[i] - e->EndS() >= 0.2 - 1e-9 && plan.beats[i] - e->EndS() <= 2.6 + 1e-9;
        });
        ASSERT_NE(before, stretches.end()) << "no stretch before the ectopy at " << plan.beats[i] << " s";
        clip = clip || (*before)->kind == SynthKind::BadClip;
        flat = flat || (*before)->kind == SynthKind::BadFlat;
    }
    // The search above shows that each ectopy has a stretch; equal counts also rule out surplus
    // stretches that belong to none.
    EXPECT_EQ(ectopies, static_cast<int>(stretches.size()));
    EXPECT_TRUE(clip);
    EXPECT_TRUE(flat);
}

// The ECG in stored steps, second by second.
std::vector<int> RenderedEcg(const CNightGenerator& generator) {
    std::size_t index = 0;
    while (index < generator.GetChannels().size() && generator.GetChannels()[index].code != kEcg) {
        ++index;
    }
    std::vector<int> ecg;
    generator.Render([&](int, const std::vector<std::vector<std::uint16_t>>& samples) {
        ecg.insert(ecg.end(), samples[index].begin(), samples[index].end());
        return true;
    });
    return ecg;
}

// --ecg-hum-over-runs: the sine of the frequency and peak asked for lies on
// the ECG from 15 s before to 25 s after each run (rising and falling over a
// second at its ends) and nowhere else; the
// beats and the scored events stay those of the night without it.
TEST(NightWithHumOverRuns, SineOverEachRunOnly) {
    SynthOptions options;
    options.hours = 0.5;
    options.seed = 5;
    options.cardiacEvents = true;
    CNightGenerator plain(options);
    options.ecgRunHumHz = 60.0;
    options.ecgRunHumSteps = 300.0;
    CNightGenerator hummed(options);
    ASSERT_TRUE(plain.Prepare());
    ASSERT_TRUE(hummed.Prepare());
    const SynthPlan& plan = hummed.GetPlan();
    EXPECT_EQ(plan.beats, plain.GetPlan().beats);
    std::vector<std::pair<double, double>> spans;
    int scored = 0;
    for (const SynthEvent& e : plan.events) {
        scored += e.IsScored() ? 1 : 0;
        if (e.type == EventCodes::kEcg &&
            (e.subtype == EventCodes::kWideComplex || e.subtype == EventCodes::kNarrowComplex)) {
            spans.emplace_back(e.startS - 15.0, e.EndS() + 25.0);
        }
    }
    EXPECT_EQ(scored,
              static_cast<int>(std::count_if(plain.GetPlan().events.begin(), plain.GetPlan().events.end(),
                                             [](const SynthEvent& e) { return e.IsScored(); })));
    // Fatal, because the loop over the spans would check nothing if the list were empty.
    ASSERT_EQ(spans.size(), 2u) << "a wide and a narrow run in half an hour";

    const std::vector<int> without = RenderedEcg(plain);
    const std::vector<int> with = RenderedEcg(hummed);
    ASSERT_EQ(with.size(), without.size());
    const double rate = static_cast<double>(with.size()) / plan.seconds;
    for (const auto& [from, to] : spans) {
        // The difference is the sine: its projection on 60 Hz gives the
        // peak, past the second it rises and falls over at each end.
        double re = 0.0;
        double im = 0.0;
        int peak = 0;
        // Moves in by a second at each end, past the rise and fall. A run from 600 to 604 s has
        // the span 585 to 629 s and is measured from 586 to 628 s.
        const auto first = static_cast<std::size_t>(std::ceil((from + 1.0) * rate));
        const auto last = static_cast<std::size_t>(std::floor((to - 1.0) * rate));
        for (std::size_t i = first; i < last; ++i) {
            const double d = with[i] - without[i];
            re += d * std::cos(2.0 * M_PI * 60.0 * static_cast<double>(i) / rate);
            im += d * std::sin(2.0 * M_PI * 60.0 * static_cast<double>(i) / rate);
            peak = std::max(peak, std::abs(with[i] - without[i]));
        }
        // Over n samples a sine of peak A gives sums whose hypotenuse is about n * A / 2, whatever
        // its phase, so doubling and dividing by n returns A, here 300. The tolerance of 3 takes
        // up the rounding to stored steps.
        EXPECT_NEAR(2.0 * std::hypot(re, im) / static_cast<double>(last - first), 300.0, 3.0) << from;
        // Both nights are rounded to whole steps before the subtraction, which can add one step to
        // the peak of 300.
        EXPECT_LE(peak, 301) << from;
    }
    for (std::size_t i = 0; i < with.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const bool inside = std::any_of(spans.begin(), spans.end(), [&](const auto& span) {
            // The margin of 0.01 s keeps samples right at a span's edge out of the exact
            // comparison below.
            return t >= span.first - 0.01 && t < span.second + 0.01;
        });
        if (!inside) {
            // ASSERT stops at the first differing sample; EXPECT would report a failure for each
            // one.
            ASSERT_EQ(with[i], without[i]) << "hum outside the runs at " << t << " s";
        }
    }
}

TEST(NightWithoutCardiacEvents, KeepsItsBeatsAndWritesBeatsCsv) {
    SynthOptions options;
    options.hours = 0.2;
    options.seed = 3;
    CNightGenerator generator(options);
    ASSERT_TRUE(generator.Prepare());
    const SynthPlan& plan = generator.GetPlan();
    EXPECT_TRUE(plan.pulseDelayS.empty());
    EXPECT_TRUE(plan.stShiftUv.empty());
    EXPECT_TRUE(plan.stEpisodes.empty());
    for (const SynthEvent& e : plan.events) {
        EXPECT_NE(e.type, EventCodes::kEcg);
    }
    for (std::uint8_t v : plan.ectopic) {
        // Label 2 belongs to cardiac events alone; a plain night may still hold ectopic beats
        // marked 1.
        EXPECT_LE(v, 1);
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("synth-plain-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ASSERT_EQ(CTruthWriter::Write(folder, plan), 1);
    EXPECT_TRUE(std::filesystem::exists(folder / CTruthWriter::kBeatsFile));
    // The beats file is expected for a plain night too, while the ST file must appear only with
    // cardiac events.
    EXPECT_FALSE(std::filesystem::exists(folder / CTruthWriter::kStFile));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace QEL::Tools::SynthNight::Test

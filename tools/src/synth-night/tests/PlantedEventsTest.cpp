// The planted events as a scorer would measure them from what the tool
// writes: respiratory events at their AASM depth in the EDF, desaturations
// as the SpO2 channel stores them, probe dropouts, and breathing that varies
// breath by breath with the belts moving on their own.

#include "buffer/CKXBuffer.h"
#include "tools/src/synth-night/CBreathShape.h"
#include "tools/src/synth-night/CNightGenerator.h"

#include <edflib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace QEL::Tools::SynthNight::Test {
namespace {

namespace fs = std::filesystem;

// One event row of the truth file, with times already in seconds. Numeric parts of the eighth
// field collect in `detail` in their written order, and a part that does not start with a digit
// lands in `kind`.
struct TruthRow {
    int type = 0;
    int subtype = 0;
    std::uint32_t channel = 0;
    double startS = 0.0;
    double endS = 0.0;
    std::vector<int> detail;
    std::string kind;
};

std::vector<TruthRow> ReadTruth(const fs::path& file) {
    std::vector<TruthRow> rows;
    std::ifstream in(file);
    std::string line;
    // The first line is consumed before the loop, so a column heading never reaches `std::stoi`,
    // which would throw on it.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            f.push_back(field);
        // The eighth field is optional, so seven are enough. Shorter rows are dropped silently,
        // which is why the tests also demand minimum event counts.
        if (f.size() < 7)
            continue;
        TruthRow r;
        r.type = std::stoi(f[0]);
        r.subtype = std::stoi(f[1]);
        r.channel = static_cast<std::uint32_t>(std::stoul(f[3]));
        // Start and duration are stored in milliseconds: 90500 and 15000 become a start of 90.5 s
        // and an end of 105.5 s.
        r.startS = std::stod(f[4]) / 1000.0;
        r.endS = r.startS + std::stod(f[5]) / 1000.0;
        if (f.size() > 7) {
            std::stringstream parts(f[7]);
            for (std::string part; std::getline(parts, part, '|');) {
                // "95|88|94" fills `detail` with 95, 88 and 94, while "dropout" becomes `kind`. A
                // minus sign is no digit, so a negative number would end up in `kind` as text.
                if (!part.empty() && std::isdigit(static_cast<unsigned char>(part[0])))
                    r.detail.push_back(std::stoi(part));
                else
                    r.kind = part;
            }
        }
        rows.push_back(r);
    }
    return rows;
}

// These values must stay equal to the flags in the command of `SetUpTestSuite`. The tests compare
// the files written by the tool with the plan of a generator built from these options, and both
// describe the same night only while length, seed, event rate and bad data agree.
SynthOptions NightOptions() {
    SynthOptions options;
    options.hours = 2.0;
    options.seed = 5;
    options.ahi = 30.0;
    options.badData = true;
    return options;
}

// One night written by the tool as a recording folder and as EDF+.
class PlantedEvents : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // `mkdtemp` writes the unique suffix into its argument, so this has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/synth-night-planted-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_dir = pattern;
        const std::string command =
            std::string("'") + SYNTH_NIGHT_TOOL + "' --hours 2 --seed 5 --ahi 30 --bad-data --edf '" +
            (s_dir / "night.edf").string() + "' '" + (s_dir / "night").string() + "' >/dev/null 2>&1";
        // `std::system` returns a wait status, not an exit code. `WEXITSTATUS` means something
        // only after `WIFEXITED` has shown that the process ended normally.
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The suite shares one generator. It is prepared but not rendered, because the tests read
        // only its plan and take the signals from the tool's files.
        s_generator = new CNightGenerator(NightOptions());
        ASSERT_EQ(s_generator->Prepare(), 1);
    }
    static void TearDownTestSuite() {
        fs::remove_all(s_dir);
        delete s_generator;
        s_generator = nullptr;
    }

    static std::vector<TruthRow> Truth() { return ReadTruth(s_dir / "night" / "events.csv"); }
    static const SynthPlan& Plan() { return s_generator->GetPlan(); }

    // Physical samples of the EDF signal labelled `label`, and its rate.
    static std::vector<double> EdfSignal(const std::string& label, int& rate) {
        edf_hdr_struct header{};
        std::vector<double> out;
        if (edfopen_file_readonly((s_dir / "night.edf").c_str(), &header, EDFLIB_DO_NOT_READ_ANNOTATIONS) !=
            0)
            return out;
        for (int s = 0; s < header.edfsignals; ++s) {
            std::string name = header.signalparam[s].label;
            // EDF pads labels with spaces. For a label of spaces alone the search returns `npos`,
            // and adding 1 wraps to 0, so the whole name is erased.
            name.erase(name.find_last_not_of(' ') + 1);
            if (name != label)
                continue;
            // Samples per data record serve as the rate in Hz, which holds for data records one
            // second long.
            rate = header.signalparam[s].smp_in_datarecord;
            out.resize(static_cast<std::size_t>(header.signalparam[s].smp_in_file));
            edfread_physical_samples(header.handle, s, static_cast<int>(out.size()), out.data());
        }
        edfclose_file(header.handle);
        return out;
    }

    static inline fs::path s_dir;
    static inline CNightGenerator* s_generator = nullptr;
};

double PeakExcursion(const std::vector<double>& x, int rate, double from, double to) {
    // Both bounds are cut to the signal and the end is exclusive: at 25 Hz, 10 s to 14 s covers
    // samples 250 to 349. An empty range yields 0, since dereferencing the extremes of nothing
    // would be undefined.
    const auto a = static_cast<std::size_t>(std::max(0.0, from * rate));
    const auto b = std::min(x.size(), static_cast<std::size_t>(to * rate));
    if (b <= a)
        return 0.0;
    const auto [lo, hi] = std::minmax_element(x.begin() + static_cast<std::ptrdiff_t>(a),
                                              x.begin() + static_cast<std::ptrdiff_t>(b));
    return *hi - *lo;
}

TEST_F(PlantedEvents, RespiratoryEventsMeasureAtTheirAasmDepthInTheEdf) {
    int rate = 0;
    const std::vector<double> flow = EdfSignal("Flow", rate);
    ASSERT_GT(rate, 0);
    std::vector<TruthRow> respiratory;
    for (const TruthRow& r : Truth())
        if (r.type == 5)
            respiratory.push_back(r);
    ASSERT_GT(respiratory.size(), 30u);
    // Stable breathing: clear of every event and of its 10 s of recovery.
    const auto stable = [&](const SynthBreath& b) {
        // With an event from 100 s to 120 s, a breath that ends at 98.4 s or starts at 130 s still
        // counts as stable, and anything between does not. Every respiratory event is tested, not
        // just the one being measured.
        return std::none_of(respiratory.begin(), respiratory.end(), [&](const TruthRow& r) {
            return b.EndS() > r.startS - 1.5 && b.onsetS < r.endS + 10.0;
        });
    };
    int apneas = 0;
    int hypopneas = 0;
    for (const TruthRow& e : respiratory) {
        double baseline = 0.0;
        int stableCount = 0;
        double inside = 0.0;
        int insideCount = 0;
        for (const SynthBreath& b : Plan().breaths) {
            // The baseline comes from whole stable breaths in the two minutes before the event, so
            // it follows slow changes over the night.
            if (b.onsetS >= e.startS - 120.0 && b.EndS() <= e.startS && stable(b)) {
                baseline += PeakExcursion(flow, rate, b.onsetS, b.EndS());
                ++stableCount;
            }
            // The breaths of the event proper, clear of its ramps in (1.5 s) and out (1 s).
            if (b.onsetS >= e.startS + 1.5 && b.EndS() <= e.endS - 1.0) {
                inside += PeakExcursion(flow, rate, b.onsetS, b.EndS());
                ++insideCount;
            }
        }
        // Too few stable breaths give no dependable baseline, and an event without a whole inner
        // breath would divide by zero. The counts after the loop make sure that skipping does not
        // empty the test.
        if (stableCount < 5 || insideCount == 0)
            continue;
        // Mean excursions of 50 inside and 100 before give a depth of 0.5. The truth row then has
        // to state between 45 and 55 percent.
        const double depth = 1.0 - (inside / insideCount) / (baseline / stableCount);
        ASSERT_EQ(e.detail.size(), 2u);
        EXPECT_NEAR(100.0 * depth, e.detail[0], 5.0) << "event at " << e.startS << " s";
        if (e.subtype == 4) {
            EXPECT_GE(depth, 0.30) << "hypopnea at " << e.startS << " s";
            ++hypopneas;
        } else {
            EXPECT_GE(depth, 0.90) << "apnea at " << e.startS << " s";
            ++apneas;
        }
    }
    EXPECT_GT(apneas, 20);
    EXPECT_GT(hypopneas, 5);
}

TEST_F(PlantedEvents, DesaturationDetailIsWhatTheSpo2ChannelStores) {
    VY7::Buffer::CKXBuffer recording(7300, 0, 0);
    ASSERT_EQ(recording.Open(s_dir / "night", VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0), 1);
    int count = 0;
    const std::uint16_t* stored = recording.GetData(21, 0, 7200 * 1000, count);
    ASSERT_NE(stored, nullptr);
    // The samples are copied so that the checks below can use the bounds and iterators of a
    // vector.
    const std::vector<int> spo2(stored, stored + count);
    int checked = 0;
    for (const TruthRow& r : Truth()) {
        if (r.type != 4)
            continue;
        ASSERT_EQ(r.detail.size(), 3u);
        // The rounded second is used directly as an index, so this channel must hold one sample
        // per second.
        const auto start = static_cast<std::size_t>(std::lround(r.startS));
        const auto end = static_cast<std::size_t>(std::lround(r.endS));
        ASSERT_LT(end, spo2.size());
        EXPECT_EQ(spo2[start], r.detail[0]) << "initial at " << r.startS << " s";
        // The `+ 1` includes the final sample in the search. The assertion that `end` lies below
        // the size keeps that range valid.
        EXPECT_EQ(*std::min_element(spo2.begin() + static_cast<std::ptrdiff_t>(start),
                                    spo2.begin() + static_cast<std::ptrdiff_t>(end) + 1),
                  r.detail[1])
            << "the nadir is the lowest value, at " << r.startS << " s";
        EXPECT_EQ(spo2[end], r.detail[2]) << "last at " << r.startS << " s";
        EXPECT_GE(spo2[end], r.detail[0] - 1) << "ends back within 1 % of the baseline";
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

TEST_F(PlantedEvents, DropoutsAreBadDataOnSpo2WithNoDesaturationInside) {
    const std::vector<TruthRow> truth = Truth();
    int dropouts = 0;
    for (const TruthRow& d : truth) {
        if (d.type != 1 || d.kind != "dropout")
            continue;
        ++dropouts;
        EXPECT_EQ(d.channel, 21u);
        EXPECT_GE(d.endS - d.startS, 10.0);
        EXPECT_LE(d.endS - d.startS, 60.0);
        for (int s = static_cast<int>(d.startS); s < static_cast<int>(d.endS); ++s)
            EXPECT_EQ(Plan().spo2[static_cast<std::size_t>(s)], 0.0f) << "second " << s;
        for (const TruthRow& e : truth) {
            if (e.type == 4) {
                // Two stretches overlap when each starts before the other ends. A desaturation
                // that begins exactly where the dropout ends is allowed.
                EXPECT_FALSE(e.startS < d.endS && d.startS < e.endS)
                    << "desaturation at " << e.startS << " s";
            }
        }
    }
    EXPECT_GE(dropouts, 1);
    for (const TruthRow& r : truth) {
        if (r.type == 1) {
            EXPECT_FALSE(r.kind.empty()) << "bad data at " << r.startS << " s names its artefact";
        }
    }
}

TEST_F(PlantedEvents, BreathingVariesBreathByBreathWithShortInspirations) {
    std::vector<double> periods;
    std::vector<double> depths;
    for (const SynthBreath& b : Plan().breaths) {
        periods.push_back(b.periodS);
        depths.push_back(b.amplitude);
    }
    // Population standard deviation divided by the mean, so depth and period compare without
    // units: 90 and 110 give 10 / 100 = 0.1.
    const auto variation = [](const std::vector<double>& v) {
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / v.size();
        double squares = 0.0;
        for (double x : v)
            squares += (x - mean) * (x - mean);
        return std::sqrt(squares / v.size()) / mean;
    };
    // Depth varies by 10 to 20 % and breath length by 10 to 15 % (as spreads, not standard deviations).
    EXPECT_GT(variation(depths), 0.05);
    EXPECT_LT(variation(depths), 0.12);
    EXPECT_GT(variation(periods), 0.05);
    // Breathing in takes less of a breath than breathing out.
    int in = 0;
    // Samples one breath at a thousand evenly spaced phases and counts positive flow as breathing
    // in, so the limit of 450 means less than 45 % of the breath.
    for (int i = 0; i < 1000; ++i)
        in += CBreathShape::Flow(i / 1000.0) > 0.0 ? 1 : 0;
    EXPECT_LT(in, 450);
}

} // namespace
} // namespace QEL::Tools::SynthNight::Test

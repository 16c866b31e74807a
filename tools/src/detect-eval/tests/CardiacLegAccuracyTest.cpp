// detect-eval's leg and ECG families on a two-hour synthetic night with
// periodic leg movements (PLMI 25) and cardiac events, as the tool runs them
// on eight-hour nights, and the beat labels on an hour of another sleeper
// with apneas and on an hour of a hard night with mains hum over its runs: a
// regression of LegDetect or EcgDetect below the targets fails here.
#include "tools/src/detect-eval/CAnalysisTables.h"
#include "tools/src/detect-eval/CEcgFamily.h"
#include "tools/src/detect-eval/CLegFamily.h"
#include "tools/src/detect-eval/CRecordingSource.h"
#include "tools/src/detect-eval/CTruthSet.h"
#include "tools/src/synth-night/CNightGenerator.h"
#include "tools/src/synth-night/CRecordingWriter.h"
#include "tools/src/synth-night/CTruthWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace QEL::Tools::DetectEval {
namespace {

// A generated night in a folder of its own and the families run on it.
class GeneratedNight : public testing::Test {
protected:
    static bool Write(const std::filesystem::path& folder, const SynthNight::SynthOptions& options) {
        std::filesystem::remove_all(folder);
        SynthNight::CNightGenerator generator(options);
        SynthNight::CRecordingWriter writer;
        bool written = generator.Prepare() && writer.Open(folder, generator.GetChannels(), options) &&
                       generator.Render([&](int second, const auto& samples) {
                           return writer.WriteSecond(second, samples) != 0;
                       });
        writer.Close();
        return written && SynthNight::CTruthWriter::Write(folder, generator.GetPlan());
    }

    // A night of `hours` with cardiac events, 20 apneas and hypopneas and 15
    // leg movements an hour, drawn from `seed`.
    static SynthNight::SynthOptions ApneicCardiacNight(double hours, std::uint64_t seed) {
        SynthNight::SynthOptions options;
        options.hours = hours;
        options.seed = seed;
        options.ahi = 20.0;
        options.plmi = 15.0;
        options.cardiacEvents = true;
        return options;
    }

    static std::filesystem::path Folder(const std::string& name) {
        return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    }

    static FamilyReport Run(const std::filesystem::path& folder,
                            const std::function<int(EvalContext&, FamilyReport&, std::string&)>& family) {
        CRecordingSource source;
        CTruthSet truth;
        CAnalysisTables tables;
        std::string error;
        FamilyReport report;
        EXPECT_TRUE(source.Open(folder));
        EXPECT_TRUE(truth.Load(folder, error)) << error;
        EXPECT_TRUE(tables.Load(source.DeviceType(), error)) << error;
        EvalContext context{source, truth, tables, {}};
        EXPECT_TRUE(family(context, report, error)) << error;
        return report;
    }

    static const RowStats* Row(const FamilyReport& report, const std::string& kind) {
        for (const RowStats& row : report.rows) {
            if (row.kind == kind) {
                return &row;
            }
        }
        ADD_FAILURE() << "no row " << kind;
        return nullptr;
    }

    static void ExpectOnTarget(const FamilyReport& report, const std::string& kind, double target) {
        const RowStats* row = Row(report, kind);
        if (row == nullptr) {
            return;
        }
        EXPECT_GT(row->truth, 0) << kind << " planted";
        EXPECT_GE(row->sensitivity.value_or(0.0), target) << kind << "\n" << CReportTable::Text(report);
        EXPECT_GE(row->ppv.value_or(0.0), target) << kind << "\n" << CReportTable::Text(report);
    }
};

class CardiacLegAccuracy : public GeneratedNight {
protected:
    static void SetUpTestSuite() {
        s_folder = Folder("detect-eval-heart");
        SynthNight::SynthOptions options;
        options.hours = 2.0;
        options.plmi = 25.0;
        options.cardiacEvents = true;
        options.seed = 1;
        s_written = Write(s_folder, options);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_folder); }

    static FamilyReport Run(const std::function<int(EvalContext&, FamilyReport&, std::string&)>& family) {
        EXPECT_TRUE(s_written);
        return GeneratedNight::Run(s_folder, family);
    }

    static inline std::filesystem::path s_folder;
    static inline bool s_written = false;
};

TEST_F(CardiacLegAccuracy, LegMovementsAndSeriesMeetTheTargets) {
    const FamilyReport report = Run(CLegFamily::Run);
    ExpectOnTarget(report, "lm", 0.95);
    ExpectOnTarget(report, "plm", 0.95);
    EXPECT_NEAR(report.figures.at("plmi_found"), report.figures.at("plmi_truth"), 2.0)
        << CReportTable::Text(report);
}

TEST_F(CardiacLegAccuracy, BeatsArrhythmiasAndBlocksMeetTheTargets) {
    const std::filesystem::path nn = s_folder / "nn.csv";
    const std::filesystem::path beats = s_folder / "beats-found.csv";
    const FamilyReport report = Run([&](EvalContext& context, FamilyReport& r, std::string& error) {
        return CEcgFamily::Run(context, EcgEvalOptions{s_folder, nn, beats}, r, error);
    });
    ExpectOnTarget(report, "rpeak", 0.995);
    const RowStats* rpeak = Row(report, "rpeak");
    ASSERT_NE(rpeak, nullptr);
    // Without bias: a tolerance of 50 ms (and 10 ms for PTT blocks) would hide a one-sided error.
    EXPECT_LE(std::fabs(rpeak->onsetMs.value_or(1e9)), 2.0);
    EXPECT_LE(std::fabs(rpeak->meanOnsetMs.value_or(1e9)), 2.0);
    EXPECT_LE(std::fabs(report.figures.at("ptt_mean_ms")), 3.0) << CReportTable::Text(report);
    ExpectOnTarget(report, "vbeat", 0.9);
    ExpectOnTarget(report, "sbeat", 0.8);
    for (const char* kind : {"tachycardia", "bradycardia", "pause", "wide", "narrow"}) {
        ExpectOnTarget(report, kind, 0.9);
    }
    for (const char* share : {"hrv", "ptt", "st"}) {
        EXPECT_GE(report.figures.at(share), 0.95) << share << "\n" << CReportTable::Text(report);
    }
    EXPECT_GT(report.figures.at("st_blocks"), 100.0);
    EXPECT_EQ(report.figures.at("callback_past_end"), 0.0);
    // The NN series: one row per interval used, in the HRV blocks.
    std::ifstream in(nn);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "block,time_ms,nn_ms");
    int rows = 0;
    while (std::getline(in, line)) {
        ++rows;
    }
    EXPECT_GT(rows, 4000);
    // The beats found, one row each, with the labels the rows counted.
    std::ifstream list(beats);
    ASSERT_TRUE(std::getline(list, line));
    EXPECT_EQ(line, "time_ms,truth,label,qrs_ms,similarity,premature,rr_ms,rr_after_ms");
    int found = 0;
    int sFound = 0;
    int sRight = 0;
    while (std::getline(list, line)) {
        int time = 0;
        char truth = 0;
        char label = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%c,%c", &time, &truth, &label), 3) << line;
        ++found;
        sFound += label == 'S' ? 1 : 0;
        sRight += label == 'S' && truth == 'S' ? 1 : 0;
    }
    const RowStats* s = Row(report, "sbeat");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(found, rpeak->found);
    EXPECT_EQ(sFound, s->found);
    EXPECT_EQ(sRight, s->matched);
}

// Another sleeper (traits and background drawn from the seed) with 20
// apneas and hypopneas an hour: its narrow-complex run at 172 per minute
// carries each beat's T wave into the next beat's P-R stretch, which once
// made run beats V or, the run broken, N (S sensitivity 0.816).
TEST_F(GeneratedNight, BeatLabelsHoldOnAnotherSleepersNight) {
    const std::filesystem::path folder = Folder("detect-eval-sleeper");
    SynthNight::SynthOptions options = ApneicCardiacNight(1.0, 57);
    options.varySubject = true;
    options.richBackground = true;
    ASSERT_TRUE(Write(folder, options));
    // The night still holds what the test is about: a run faster than 170 per minute.
    std::ifstream beats(folder / "beats.csv");
    std::string line;
    int fastRunBeats = 0;
    while (std::getline(beats, line)) {
        int time = 0;
        char label = 0;
        int rr = 0;
        if (std::sscanf(line.c_str(), "%d,%c,%d", &time, &label, &rr) == 3 && label == 'S' && rr < 353) {
            ++fastRunBeats;
        }
    }
    EXPECT_GE(fastRunBeats, 6);
    const FamilyReport report = Run(folder, [&](EvalContext& context, FamilyReport& r, std::string& error) {
        return CEcgFamily::Run(context, EcgEvalOptions{folder, {}, {}}, r, error);
    });
    std::filesystem::remove_all(folder);
    ExpectOnTarget(report, "rpeak", 0.995);
    ExpectOnTarget(report, "sbeat", 0.9);
    ExpectOnTarget(report, "vbeat", 0.9);
    EXPECT_GE(report.figures.at("hrv"), 0.95) << CReportTable::Text(report);
}

// Clipped and flat ECG stretches of 10 s ending 0.2 to 2.6 s before every
// wide run, narrow run and isolated S beat: the filters' ringing reaches the
// first beats. Once a run's first beats were O there and the rest N by the
// chain of labels (S 0.29), and false R peaks on a clip's tail broke runs.
TEST_F(GeneratedNight, EctopicBeatsKeepTheirLabelsAfterClipsAndFlatStretches) {
    const std::filesystem::path folder = Folder("detect-eval-ectopy-after-artefacts");
    SynthNight::SynthOptions options = ApneicCardiacNight(2.0, 211);
    options.ecgArtefactsBeforeEctopy = true;
    ASSERT_TRUE(Write(folder, options));
    const std::filesystem::path found = folder / "beats-found.csv";
    CTruthSet truth;
    std::string error;
    ASSERT_TRUE(truth.Load(folder, error)) << error;
    const FamilyReport report = Run(folder, [&](EvalContext& context, FamilyReport& r, std::string& e) {
        return CEcgFamily::Run(context, EcgEvalOptions{folder, {}, found}, r, e);
    });
    // The runs themselves, a narrow one's abrupt start judged against the rhythm before the stretch.
    ExpectOnTarget(report, "wide", 0.95);
    ExpectOnTarget(report, "narrow", 0.95);

    struct Stretch {
        std::int64_t endMs;
        std::string kind;
    };
    std::vector<Stretch> stretches;
    for (const TruthEvent& e : truth.OfType(1)) {
        stretches.push_back({e.EndMs(), e.detail});
    }
    struct Beat {
        std::int64_t ms;
        char truth;
        char label;
    };
    auto read = [](const std::filesystem::path& file, const char* format, bool labelled) {
        std::vector<Beat> beats;
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            long long ms = 0;
            Beat b{0, '-', '-'};
            const int fields = labelled ? std::sscanf(line.c_str(), format, &ms, &b.truth, &b.label)
                                        : std::sscanf(line.c_str(), format, &ms, &b.truth);
            if (fields >= 2) {
                b.ms = ms;
                beats.push_back(b);
            }
        }
        return beats;
    };
    const std::vector<Beat> planted = read(folder / "beats.csv", "%lld,%c", false);
    const std::vector<Beat> detected = read(found, "%lld,%c,%c", true);
    std::filesystem::remove_all(folder);

    int clips = 0;
    int flats = 0;
    int ectopic = 0;
    int kept = 0;
    int runs = 0;
    std::vector<std::string> wrong;
    for (const Stretch& s : stretches) {
        clips += s.kind == "clip" ? 1 : 0;
        flats += s.kind == "flat" ? 1 : 0;
        // The ectopy the stretch comes before: its S and V beats.
        std::int64_t lastEctopic = -1;
        for (const Beat& b : planted) {
            if (b.ms <= s.endMs || b.ms > s.endMs + 15000 || b.truth == 'N') {
                continue;
            }
            lastEctopic = b.ms;
            if (b.ms - s.endMs <= 2500) {
                continue;
            }
            ++ectopic;
            const auto at = std::find_if(detected.begin(), detected.end(),
                                         [&](const Beat& d) { return std::llabs(d.ms - b.ms) < 50; });
            if (at != detected.end() && at->label == b.truth) {
                ++kept;
            } else {
                wrong.push_back(std::string(1, b.truth) + " at " + std::to_string(b.ms) + " labelled " +
                                (at == detected.end() ? '-' : at->label));
            }
        }
        runs += lastEctopic > 0 ? 1 : 0;
        // Every R peak found from the stretch's end through the ectopy is a beat of the night.
        for (const Beat& d : detected) {
            EXPECT_FALSE(d.ms > s.endMs && d.ms <= lastEctopic && d.truth == '-')
                << "R peak at " << d.ms << " after the " << s.kind << " ending at " << s.endMs;
        }
    }
    EXPECT_GT(clips, 0);
    EXPECT_GT(flats, 0);
    EXPECT_EQ(runs, static_cast<int>(stretches.size()));
    EXPECT_GE(ectopic, 40);
    EXPECT_GE(kept, 0.95 * ectopic) << kept << " of " << ectopic << " kept their labels; first wrong: "
                                    << (wrong.empty() ? std::string("none") : wrong.front());
}

// An hour of a hard night (bad data, 40 apneas and hypopneas and 30 leg
// movements an hour, another sleeper) with mains hum of 300 stored steps from
// 15 s before to 25 s after every run, at 50 and at 60 Hz: narrow beats whose
// shape still carried the hum were V (V PPV 0.59 at 50 Hz, 0.80 at 60 Hz).
class HumOverRuns : public GeneratedNight, public testing::WithParamInterface<double> {};

TEST_P(HumOverRuns, BeatLabelsHold) {
    const double hz = GetParam();
    const std::filesystem::path folder = Folder("detect-eval-hum-" + std::to_string(static_cast<int>(hz)));
    SynthNight::SynthOptions options = ApneicCardiacNight(1.0, 251);
    options.varySubject = true;
    options.richBackground = true;
    options.badData = true;
    options.ahi = 40.0;
    options.plmi = 30.0;
    options.ecgRunHumHz = hz;
    options.ecgRunHumSteps = 300.0;
    ASSERT_TRUE(Write(folder, options));
    const FamilyReport report = Run(folder, [&](EvalContext& context, FamilyReport& r, std::string& error) {
        return CEcgFamily::Run(context, EcgEvalOptions{folder, {}, {}}, r, error);
    });
    std::filesystem::remove_all(folder);
    ExpectOnTarget(report, "rpeak", 0.995);
    ExpectOnTarget(report, "sbeat", 0.95);
    ExpectOnTarget(report, "vbeat", 0.95);
    ExpectOnTarget(report, "narrow", 0.95);
}

INSTANTIATE_TEST_SUITE_P(DetectEval, HumOverRuns, testing::Values(50.0, 60.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

} // namespace
} // namespace QEL::Tools::DetectEval

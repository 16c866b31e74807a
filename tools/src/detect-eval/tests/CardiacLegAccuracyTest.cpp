// detect-eval's leg and ECG families on a two-hour synthetic night with
// periodic leg movements (PLMI 25) and cardiac events, as the tool runs them
// on eight-hour nights, and the beat labels on an hour of another sleeper
// with apneas: a regression of LegDetect or EcgDetect below the targets
// fails here.
#include "tools/src/detect-eval/CAnalysisTables.h"
#include "tools/src/detect-eval/CEcgFamily.h"
#include "tools/src/detect-eval/CLegFamily.h"
#include "tools/src/detect-eval/CRecordingSource.h"
#include "tools/src/detect-eval/CTruthSet.h"
#include "tools/src/synth-night/CNightGenerator.h"
#include "tools/src/synth-night/CRecordingWriter.h"
#include "tools/src/synth-night/CTruthWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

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
    SynthNight::SynthOptions options;
    options.hours = 1.0;
    options.seed = 57;
    options.ahi = 20.0;
    options.plmi = 15.0;
    options.cardiacEvents = true;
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

} // namespace
} // namespace QEL::Tools::DetectEval

// detect-eval's leg and ECG families on a two-hour synthetic night with
// periodic leg movements (PLMI 25) and cardiac events, as the tool runs them
// on eight-hour nights: a regression of LegDetect or EcgDetect below the
// targets fails here.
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
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace QEL::Tools::DetectEval {
namespace {

class CardiacLegAccuracy : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder =
            std::filesystem::temp_directory_path() / ("detect-eval-heart-" + std::to_string(::getpid()));
        std::filesystem::remove_all(s_folder);
        SynthNight::SynthOptions options;
        options.hours = 2.0;
        options.plmi = 25.0;
        options.cardiacEvents = true;
        options.seed = 1;
        SynthNight::CNightGenerator generator(options);
        SynthNight::CRecordingWriter writer;
        s_written = generator.Prepare() && writer.Open(s_folder, generator.GetChannels(), options) &&
                    generator.Render([&](int second, const auto& samples) {
                        return writer.WriteSecond(second, samples) != 0;
                    });
        writer.Close();
        s_written = s_written && SynthNight::CTruthWriter::Write(s_folder, generator.GetPlan());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_folder); }

    static FamilyReport Run(const std::function<int(EvalContext&, FamilyReport&, std::string&)>& family) {
        EXPECT_TRUE(s_written);
        CRecordingSource source;
        CTruthSet truth;
        CAnalysisTables tables;
        std::string error;
        FamilyReport report;
        EXPECT_TRUE(source.Open(s_folder));
        EXPECT_TRUE(truth.Load(s_folder, error)) << error;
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
    const FamilyReport report = Run([&](EvalContext& context, FamilyReport& r, std::string& error) {
        return CEcgFamily::Run(context, EcgEvalOptions{s_folder, nn}, r, error);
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
}

} // namespace
} // namespace QEL::Tools::DetectEval

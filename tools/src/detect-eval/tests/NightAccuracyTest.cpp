// detect-eval's core on a two-hour synthetic night (AHI 30, bad data), as
// the tool runs it on eight-hour nights: a regression of any detector below
// the targets fails here. The eight-hour figures come from the tool (see
// the README beside it).
#include "tools/src/detect-eval/CAnalysisTables.h"
#include "tools/src/detect-eval/CBadDataFamily.h"
#include "tools/src/detect-eval/CRecordingSource.h"
#include "tools/src/detect-eval/CRespFamily.h"
#include "tools/src/detect-eval/CSnoreFamily.h"
#include "tools/src/detect-eval/CSpo2Family.h"
#include "tools/src/detect-eval/CTruthSet.h"
#include "tools/src/synth-night/CNightGenerator.h"
#include "tools/src/synth-night/CRecordingWriter.h"
#include "tools/src/synth-night/CTruthWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace QEL::Tools::DetectEval {
namespace {

// The lowest sensitivity and the lowest ppv that a detector may reach, as fractions of 1.
constexpr double kTarget = 0.95;

// The night is generated once for the whole suite, as that is the slow part. Each test then opens
// the folder afresh through Run and shares no reader or report with the others.
class NightAccuracy : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder =
            std::filesystem::temp_directory_path() / ("detect-eval-night-" + std::to_string(::getpid()));
        std::filesystem::remove_all(s_folder);
        SynthNight::SynthOptions options;
        options.hours = 2.0;
        options.ahi = 30.0;
        options.badData = true;
        // The fixed seed gives the same night on every run, so a changed figure comes from changed
        // code and not from chance.
        options.seed = 1;
        SynthNight::CNightGenerator generator(options);
        SynthNight::CRecordingWriter writer;
        // The steps run in this order and stop at the first that fails, which leaves s_written
        // false; Run then reports it in each test.
        s_written = generator.Prepare() && writer.Open(s_folder, generator.GetChannels(), options) &&
                    generator.Render([&](int second, const auto& samples) {
                        return writer.WriteSecond(second, samples) != 0;
                    });
        writer.Close();
        // The truth is written from the generator's plan, not measured from the samples, so it is
        // independent of the detectors.
        s_written = s_written && SynthNight::CTruthWriter::Write(s_folder, generator.GetPlan());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_folder); }

    static FamilyReport Run(const std::function<int(EvalContext&, FamilyReport&, std::string&)>& family,
                            EvalOptions options = {}) {
        // These are EXPECTs because a googletest ASSERT returns without a value and cannot stand
        // in a function that returns a report.
        EXPECT_TRUE(s_written);
        CRecordingSource source;
        CTruthSet truth;
        CAnalysisTables tables;
        std::string error;
        FamilyReport report;
        EXPECT_TRUE(source.Open(s_folder));
        EXPECT_TRUE(truth.Load(s_folder, error)) << error;
        EXPECT_TRUE(tables.Load(source.DeviceType(), error)) << error;
        EvalContext context{source, truth, tables, options};
        // A family returns nonzero on success.
        EXPECT_TRUE(family(context, report, error)) << error;
        return report;
    }

    // Checks the first row of the given kind and returns; a report without such a row fails
    // instead of passing unchecked.
    static void ExpectOnTarget(const FamilyReport& report, const std::string& kind, bool checkOnset) {
        for (const RowStats& row : report.rows) {
            if (row.kind != kind) {
                continue;
            }
            EXPECT_GT(row.truth, 0) << kind << " planted";
            // A quotient without a value counts as 0 and so fails the target.
            EXPECT_GE(row.sensitivity.value_or(0.0), kTarget) << kind << "\n" << CReportTable::Text(report);
            EXPECT_GE(row.ppv.value_or(0.0), kTarget) << kind << "\n" << CReportTable::Text(report);
            if (checkOnset) {
                EXPECT_LE(std::fabs(row.onsetMs.value_or(1e9)), 2000.0) << kind;
            }
            return;
        }
        ADD_FAILURE() << "no row " << kind;
    }

    static inline std::filesystem::path s_folder;
    static inline bool s_written = false;
};

TEST_F(NightAccuracy, ApneasAndHypopneasMeetTheTargets) {
    const FamilyReport report = Run(CRespFamily::Run);
    ExpectOnTarget(report, "apnea", true);
    ExpectOnTarget(report, "hypopnea", true);
    // at() throws when the figure is absent, which fails the test as well.
    EXPECT_GE(report.figures.at("type_right"), 0.9) << CReportTable::Text(report);
    // The tolerance is absolute: a true index of 30 allows 28 to 32.
    EXPECT_NEAR(report.figures.at("ahi_found"), report.figures.at("ahi_truth"), 2.0);
}

TEST_F(NightAccuracy, DesaturationsMeetTheTargets) {
    ExpectOnTarget(Run(CSpo2Family::Run), "desaturation", true);
}

TEST_F(NightAccuracy, SnoresMeetTheTargets) {
    // Only sensitivity and ppv are checked for snores, not the onset.
    ExpectOnTarget(Run(CSnoreFamily::Run), "snore", false);
}

TEST_F(NightAccuracy, BadDataMeetsTheTargets) {
    const FamilyReport report = Run(CBadDataFamily::Run);
    for (const char* kind : {"pop", "flat", "clip", "dropout"}) {
        ExpectOnTarget(report, kind, false);
    }
}

} // namespace
} // namespace QEL::Tools::DetectEval

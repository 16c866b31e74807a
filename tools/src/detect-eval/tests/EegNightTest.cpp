// detect-eval's EEG families on a two-hour synthetic night with the
// sleeper's traits varied (--vary-subject), as the tool runs them on
// eight-hour nights: a regression of the stager or of an EEG detector below
// the targets fails here. The eight-hour figures come from the tool (see the
// README beside it).
#include "tools/src/detect-eval/CAnalysisTables.h"
#include "tools/src/detect-eval/CEegNight.h"
#include "tools/src/detect-eval/CRecordingSource.h"
#include "tools/src/detect-eval/CStageFamily.h"
#include "tools/src/detect-eval/CTruthSet.h"
#include "tools/src/detect-eval/CWaveFamily.h"
#include "tools/src/synth-night/CNightGenerator.h"
#include "tools/src/synth-night/CRecordingWriter.h"
#include "tools/src/synth-night/CTruthWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace QEL::Tools::DetectEval {
namespace {

// Renders one synthetic night to disk for the whole suite, then scores sleep stages and EEG events
// found in it against the truth written beside it. The folder and the write result are static, so
// both tests read the same recording, while the source, truth, tables and hypnogram are loaded
// afresh for each test. Rendering has to come first, and a failed render stops each test in SetUp.
// The tests then go through two helpers, one for stages and one for a single kind of wave, and
// compare the returned figures with fixed floors and limits.
class EegNight : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's folder;
        // the removal below clears what an earlier process with the same id may have left.
        s_folder = std::filesystem::temp_directory_path() / ("detect-eval-eeg-" + std::to_string(::getpid()));
        std::filesystem::remove_all(s_folder);
        SynthNight::SynthOptions options;
        options.hours = 2.0;
        options.seed = 2;
        options.varySubject = true;
        SynthNight::CNightGenerator generator(options);
        SynthNight::CRecordingWriter writer;
        // The chain stops at the first step that fails, so nothing is rendered into a writer that
        // did not open.
        s_written = generator.Prepare() && writer.Open(s_folder, generator.GetChannels(), options) &&
                    generator.Render([&](int second, const auto& samples) {
                        return writer.WriteSecond(second, samples) != 0;
                    });
        // Closed whether or not rendering succeeded, and before the truth is written; the truth is
        // added only to a complete recording.
        writer.Close();
        s_written = s_written && SynthNight::CTruthWriter::Write(s_folder, generator.GetPlan());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_folder); }

    void SetUp() override {
        ASSERT_TRUE(s_written);
        ASSERT_TRUE(m_source.Open(s_folder));
        std::string error;
        ASSERT_TRUE(m_truth.Load(s_folder, error)) << error;
        // Needs the opened source, whose device type selects the tables.
        ASSERT_TRUE(m_tables.Load(m_source.DeviceType(), error)) << error;
        ASSERT_TRUE(CEegNight::LoadHypnogram(s_folder, m_hypnogram, error)) << error;
    }

    RowStats Events(WaveKind kind) {
        EvalContext context{m_source, m_truth, m_tables, {}};
        FamilyReport report;
        std::string error;
        EXPECT_TRUE(CWaveFamily::Run(kind, context, m_hypnogram, 0, report, error)) << error;
        // Without rows the default one goes back, and its unset figures then miss the caller's
        // targets instead of front() reading an empty vector.
        return report.rows.empty() ? RowStats{} : report.rows.front();
    }

    // Feed runs the stager under the given options and Report turns its result into kappa,
    // accuracy and the rows per stage. A failed feed is recorded but does not stop the caller.
    FamilyReport Stages(const StageFeedOptions& options) {
        StageFeed feed;
        std::string error;
        EXPECT_TRUE(CStageFamily::Feed(m_source, m_tables, m_hypnogram, options, feed, error)) << error;
        FamilyReport report;
        CStageFamily::Report(feed, report);
        return report;
    }

    static inline std::filesystem::path s_folder;
    static inline bool s_written = false;
    CRecordingSource m_source;
    CTruthSet m_truth;
    CAnalysisTables m_tables;
    std::vector<int> m_hypnogram;
};

TEST_F(EegNight, StagingMeetsTheTargetsWithAndWithoutEogAndOnF4) {
    struct Case {
        const char* what;
        std::uint32_t eeg;
        bool noEog;
        double kappa;
    };
    // Kappa may be 0.10 lower once the EOG is left out or the EEG comes from F4.
    const Case cases[] = {
        {"C4-M1 with EOG", EegCodes::kC4M1, false, 0.85},
        {"C4-M1 without EOG", EegCodes::kC4M1, true, 0.75},
        {"F4-M1 with EOG", EegCodes::kF4M1, false, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StageFeedOptions options;
        options.eeg = c.eeg;
        options.noEog = c.noEog;
        const FamilyReport report = Stages(options);
        const std::string text = CReportTable::Text(report);
        EXPECT_GE(report.figures.at("kappa"), c.kappa) << text;
        for (const RowStats& row : report.rows) {
            // A stage the night never holds has no sensitivity, and the fallback of 0.0 would fail
            // it.
            if (row.truth > 0) {
                EXPECT_GE(row.sensitivity.value_or(0.0), 0.8) << "most epochs of " << row.kind << "\n"
                                                              << text;
            }
        }
        // Accuracy and N1 are held to a floor only in the first case, the full C4-M1 montage.
        if (!c.noEog && c.eeg == EegCodes::kC4M1) {
            EXPECT_GE(report.figures.at("accuracy"), 0.90) << text;
            EXPECT_GE(report.figures.at("f1_N1"), 0.6) << text;
        }
    }
}

TEST_F(EegNight, SpindlesKComplexesAndArousalsMeetTheTargets) {
    const RowStats spindle = Events(WaveKind::Spindle);
    EXPECT_GT(spindle.truth, 50);
    // F1 is stricter than the two floors below together: 0.75 and 0.75 give only 0.75, so with one
    // at 0.75 the other must reach about 0.86.
    EXPECT_GE(spindle.f1.value_or(0.0), 0.80);
    EXPECT_GE(spindle.sensitivity.value_or(0.0), 0.75);
    EXPECT_GE(spindle.ppv.value_or(0.0), 0.75);
    // The fallback of 1e9 makes a missing onset error fail an upper limit, as 0.0 does for a lower
    // one.
    EXPECT_LE(std::fabs(spindle.onsetMs.value_or(1e9)), 300.0);
    // Duration is a reported figure: the bounds on average within 0.1 s of the planted ones.
    EXPECT_LE(std::fabs(spindle.meanOnsetMs.value_or(1e9)), 100.0);
    EXPECT_LE(std::fabs(spindle.meanEndMs.value_or(1e9)), 100.0);

    const RowStats kcomplex = Events(WaveKind::KComplex);
    EXPECT_GT(kcomplex.truth, 10);
    EXPECT_GE(kcomplex.f1.value_or(0.0), 0.80);
    EXPECT_LE(std::fabs(kcomplex.onsetMs.value_or(1e9)), 300.0);

    const RowStats arousal = Events(WaveKind::Arousal);
    EXPECT_GT(arousal.truth, 5);
    EXPECT_GE(arousal.sensitivity.value_or(0.0), 0.85);
    EXPECT_GE(arousal.ppv.value_or(0.0), 0.85);
    // Arousal onsets get 1.5 s, five times the allowance of spindles and K-complexes.
    EXPECT_LE(std::fabs(arousal.onsetMs.value_or(1e9)), 1500.0);
}

} // namespace
} // namespace QEL::Tools::DetectEval

// detect-eval on recordings from elsewhere: channels chosen by label, the
// suite's codes given to them, a hypnogram scored by EDF+ annotations, and
// the stager fed at the EEG's own rate.
#include "tools/src/detect-eval/CAnalysisTables.h"
#include "tools/src/detect-eval/CEegNight.h"
#include "tools/src/detect-eval/CMappedSource.h"
#include "tools/src/detect-eval/CMemorySource.h"
#include "tools/src/detect-eval/CStageFamily.h"
#include "tools/src/detect-eval/CTruthSet.h"
#include "tools/src/detect-eval/CWaveFamily.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>

namespace QEL::Tools::DetectEval {
namespace {

// Two EEG channels at 100 Hz as an imported EDF file has them (codes 60000 on).
std::unique_ptr<CMemorySource> Imported(int seconds) {
    auto source = std::make_unique<CMemorySource>(0u, seconds);
    std::vector<std::uint16_t> fpz(static_cast<std::size_t>(seconds) * 100);
    std::vector<std::uint16_t> pz(fpz.size());
    for (std::size_t i = 0; i < fpz.size(); ++i) {
        const double t = static_cast<double>(i) / 100.0;
        // Samples are unsigned with their zero at 32768. The two channels differ in frequency and
        // size, so reading the wrong one shows when samples are compared.
        fpz[i] = static_cast<std::uint16_t>(32768 + std::lround(20.0 * std::sin(2.0 * M_PI * 10.0 * t)));
        pz[i] = static_cast<std::uint16_t>(32768 + std::lround(5.0 * std::sin(2.0 * M_PI * 3.0 * t)));
    }
    source->Add(60000, 100, fpz, "EEG Fpz-Cz");
    source->Add(60001, 100, pz, "EEG Pz-Oz");
    // This label does not contain "EEG", so a search for that text meets exactly two channels.
    source->Add(60002, 1, std::vector<std::uint16_t>(static_cast<std::size_t>(seconds), 0), "Resp oro-nasal");
    return source;
}

// A code of 0 means that no single channel could be chosen.
struct LabelCase {
    std::string name;
    std::string label;
    std::uint32_t code;
};

void PrintTo(const LabelCase& c, std::ostream* os) {
    *os << c.name;
}

class ChannelByLabel : public testing::TestWithParam<LabelCase> {};

TEST_P(ChannelByLabel, FindsOneChannelOrNone) {
    const auto source = Imported(60);
    EXPECT_EQ(source->CodeOfLabel(GetParam().label), GetParam().code);
}

// Case and outer blanks are ignored, and a part of a label is enough when just one channel has it.
// "Fpz" occurs in one label and gives 60000; "EEG" occurs in two and gives 0 rather than the first
// of them.
INSTANTIATE_TEST_SUITE_P(DetectEval, ChannelByLabel,
                         testing::Values(LabelCase{"exact", "EEG Pz-Oz", 60001},
                                         LabelCase{"case_and_blanks", "  eeg fpz-cz ", 60000},
                                         LabelCase{"part_of_one_label", "Fpz", 60000},
                                         LabelCase{"part_of_two_labels", "EEG", 0},
                                         LabelCase{"none", "C4-M1", 0}, LabelCase{"empty", "", 0}),
                         [](const testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

// Mapping adds a second code for a channel: 1025 must give the same rate and the same samples as
// 60000 does in the inner source.
TEST(MappedSource, ReadsTheLabelledChannelUnderTheSuitesCode) {
    const auto inner = Imported(60);
    CMappedSource source(*inner);
    std::string error;
    ASSERT_TRUE(source.Map(1025, "Fpz-Cz", error)) << error;
    // No label contains "Flow", so the mapping fails, the message names the label that was asked
    // for, and code 26 stays absent.
    EXPECT_FALSE(source.Map(26, "Flow", error));
    EXPECT_NE(error.find("Flow"), std::string::npos);
    EXPECT_EQ(source.RateOf(1025), 100);
    EXPECT_FALSE(source.Has(26));
    std::vector<std::uint16_t> mapped, direct;
    ASSERT_TRUE(source.Read(1025, 2000, 5000, mapped));
    ASSERT_TRUE(inner->Read(60000, 2000, 5000, direct));
    EXPECT_EQ(mapped, direct);
    // The channels themselves stay readable under their own codes.
    EXPECT_TRUE(source.Has(60000));
}

// Stages are held one per 30-s epoch, so index 0 is the first half minute of the recording.
TEST(ForeignTruth, SleepEdfHypnogramScoresEpochsFromTheRecordingStart) {
    std::vector<int> stages;
    std::string error;
    ASSERT_TRUE(CEegNight::LoadHypnogramFile(
        std::filesystem::path(SUITE_TESTDATA_DIR) / "edf" / "sleep-edf-SC4001-hypnogram.edf", stages, error))
        << error;
    // The first five minutes, the excerpt beside it, are wake; the night has every stage.
    ASSERT_GT(stages.size(), 10u);
    // Ten epochs of 30 s are the five minutes. The size check above must stay an ASSERT, as it
    // stops the test before this loop could index past the end.
    for (int e = 0; e < 10; ++e) {
        EXPECT_EQ(stages[static_cast<std::size_t>(e)], TruthStage::kWake) << "epoch " << e;
    }
    for (int stage : {TruthStage::kN1, TruthStage::kN2, TruthStage::kN3, TruthStage::kRem}) {
        EXPECT_NE(std::find(stages.begin(), stages.end(), stage), stages.end()) << "stage " << stage;
    }
    // A time that no epoch covers is unknown, not wake.
    EXPECT_EQ(CEegNight::StageAt({}, 1000), CEegNight::kUnknown);
}

TEST(ForeignTruth, FolderWithoutTruthFilesLoadsEmpty) {
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("detect-eval-no-truth-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    CTruthSet truth;
    std::string error;
    // A recording without truth is a normal case, so loading succeeds and leaves the set empty.
    // The checks are EXPECTs, so a failed one still reaches the removal of the folder below.
    EXPECT_TRUE(truth.Load(folder, error)) << error;
    EXPECT_FALSE(truth.HasEvents());
    EXPECT_TRUE(truth.Events().empty());
    std::filesystem::remove_all(folder);
}

TEST(ForeignStaging, EpochsAreThirtySecondsAtTheEegsOwnRate) {
    const auto inner = Imported(330);
    CMappedSource source(*inner);
    CAnalysisTables tables;
    std::string error;
    // LoadOrDefault accepts a device type without tables of its own; IsOwnModel then tells that
    // the defaults are in use.
    ASSERT_TRUE(tables.LoadOrDefault(source.DeviceType(), error)) << error;
    EXPECT_FALSE(tables.IsOwnModel());
    StageFeedOptions options;
    // The label is resolved straight to the channel's own code, 60000; no mapping is needed for
    // the stager.
    options.eeg = source.CodeOfLabel("Fpz-Cz");
    StageFeed feed;
    ASSERT_TRUE(CStageFamily::Feed(source, tables, {}, options, feed, error)) << error;
    EXPECT_EQ(feed.eegRate, 100);
    EXPECT_FALSE(feed.withEog);
    // The default range runs from the third stored second: 327 s, ten epochs and a short one.
    ASSERT_EQ(feed.codes.size(), 11u);
    EXPECT_EQ(feed.lengthMs.front(), 30000);
    // The last epoch keeps its real length: 327 s less ten epochs of 30 s leaves 27 s.
    EXPECT_EQ(feed.lengthMs.back(), 27000);
    FamilyReport report;
    CStageFamily::Report(feed, report);
    // The epochs are summed over all rows, so the test holds whichever stage the model gives to
    // each of them.
    int called = 0;
    for (const RowStats& row : report.rows) {
        EXPECT_EQ(row.truth, 0);
        called += row.found;
    }
    EXPECT_EQ(called, 11) << "without truth every epoch counts as called";
}

// A recording shorter than one 30-s piece leaves the EEG event detectors
// nothing to analyse: refused with a word, never "0 found".
class TooShort : public testing::TestWithParam<WaveKind> {};

// The 25 s here are less than one piece. The tables load first, so the refusal can only come from
// the run itself.
TEST_P(TooShort, RecordingIsRefusedAsTooShortToAnalyse) {
    const auto inner = Imported(25);
    CMappedSource source(*inner);
    CAnalysisTables tables;
    CTruthSet truth;
    std::string error;
    ASSERT_TRUE(tables.LoadOrDefault(source.DeviceType(), error)) << error;
    EvalContext context{source, truth, tables, {}};
    FamilyReport report;
    // A result of 0 is failure, with the reason in error. The report must stay without rows, as a
    // row with zero counts would read like a finished analysis.
    EXPECT_EQ(CWaveFamily::Run(GetParam(), context, {}, source.CodeOfLabel("Fpz-Cz"), report, error), 0);
    EXPECT_NE(error.find("too short to analyse"), std::string::npos) << error;
    EXPECT_TRUE(report.rows.empty());
}

INSTANTIATE_TEST_SUITE_P(DetectEval, TooShort,
                         testing::Values(WaveKind::Spindle, WaveKind::KComplex, WaveKind::Arousal),
                         [](const testing::TestParamInfo<WaveKind>& info) {
                             // Arousal is the fallback of this choice, so a further kind needs its
                             // own branch: two cases with the same name are rejected by
                             // googletest.
                             return std::string(info.param == WaveKind::Spindle    ? "spindle"
                                                : info.param == WaveKind::KComplex ? "kcomplex"
                                                                                   : "arousal");
                         });

} // namespace
} // namespace QEL::Tools::DetectEval

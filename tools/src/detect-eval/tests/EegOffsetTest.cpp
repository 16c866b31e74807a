// The EEG families on a night whose EEG and EOG carry a DC offset or a slow
// drift, as a recorded night does (electrode potentials), or went through
// the recorder path (sent at a recorder's 0.0447 uV a step, through the
// acquisition's DC removal and 16-bit conversion): the K-complexes,
// spindles, arousals and stages are those of the same night without it.
// Two hours of a varied sleeper with the rich background (--vary-subject
// --rich-background), fed as the passes feed them.
#include "tools/src/detect-eval/CAnalysisTables.h"
#include "tools/src/detect-eval/CEegNight.h"
#include "tools/src/detect-eval/CMemorySource.h"
#include "tools/src/detect-eval/CStageFamily.h"
#include "tools/src/detect-eval/CWaveFamily.h"
#include "signalprep/CDealParaHandle.h"
#include "signalprep/SignalPrep.h"
#include "tools/src/synth-night/SynthPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace QEL::Tools::DetectEval {
namespace {

constexpr int kRate = 250;
// Every EEG derivation and both EOG channels take the shift; the chin EMG
// (3083), which the arousals read beside the EEG, does not.
constexpr std::uint32_t kShifted[] = {770, 1025, 1282, 1537, 1794, 2049, EegCodes::kEog1, EegCodes::kEog2};
constexpr std::uint32_t kChin = 3083;
constexpr WaveKind kKinds[] = {WaveKind::KComplex, WaveKind::Spindle, WaveKind::Arousal};

const char* KindName(WaveKind kind) {
    return kind == WaveKind::KComplex ? "K-complexes" : kind == WaveKind::Spindle ? "spindles" : "arousals";
}

struct Shift {
    const char* name;
    double microvolts;
    // A drift on top: microvolts per 10 minutes, from 0 at the start.
    double driftPerTenMinutes;
    // Then sent through the recorder path and stored as it stores them.
    bool recorded = false;
};

// What a recording of the night holds of a channel (1 uV a stored step):
// each sample sent at a recorder's 0.0447 uV a step on its offset, through
// the DC removal in the live channels' 0.6-s blocks and the 16-bit
// conversion, 0.0447 uV a stored step.
void Record(std::uint32_t code, std::vector<std::uint16_t>& samples) {
    constexpr double kStep = 0.0447;
    std::vector<int> sent(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        sent[i] = 300000 + static_cast<int>(std::lround((samples[i] - 32768.0) / kStep));
    std::vector<int> removed(sent.size());
    SignalPrep::CDealParaHandle state;
    for (std::size_t at = 0; at < sent.size(); at += 150) {
        const int n = static_cast<int>(std::min<std::size_t>(150, sent.size() - at));
        DataPrep_RemoveDCNew(static_cast<int>(code), sent.data() + at, removed.data() + at, n, state.get());
        DataPrep_IntConvertUnShort(static_cast<int>(code), removed.data() + at, samples.data() + at, n);
    }
}

struct Found {
    std::vector<Interval> events[3];
    std::vector<int> stages;
};

Found Analyse(CMemorySource& night, const CAnalysisTables& tables) {
    Found found;
    std::string error;
    for (std::size_t k = 0; k < 3; ++k) {
        std::vector<int> chinRise;
        EXPECT_TRUE(CWaveFamily::Detect(kKinds[k], night, tables, 0, 50, found.events[k], chinRise, error))
            << error;
    }
    StageFeed feed;
    EXPECT_TRUE(CStageFamily::Feed(night, tables, {}, StageFeedOptions{}, feed, error)) << error;
    found.stages = feed.codes;
    return found;
}

// Each event of `reference` matched once by an event of `found` starting
// within 0.2 s of it: how many were matched, how many of `found` were not.
// Arousals are decided second by second against a median, where the
// 1-uV steps of a drift stored in whole microvolts move a borderline
// second: one that overlaps is the same arousal.
void Match(WaveKind kind, const std::vector<Interval>& reference, const std::vector<Interval>& found,
           int& matched, int& extra) {
    const auto same = [kind](const Interval& a, const Interval& b) {
        return kind == WaveKind::Arousal ? a.startMs < b.endMs && b.startMs < a.endMs
                                         : std::llabs(a.startMs - b.startMs) <= 200;
    };
    std::vector<bool> used(found.size(), false);
    matched = 0;
    for (const Interval& r : reference) {
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (!used[i] && same(found[i], r)) {
                used[i] = true;
                ++matched;
                break;
            }
        }
    }
    extra = static_cast<int>(found.size()) - matched;
}

class EegOffset : public testing::TestWithParam<Shift> {
protected:
    static void SetUpTestSuite() {
        SynthNight::SynthOptions options;
        options.hours = 2.0;
        options.seed = 87;
        options.varySubject = true;
        options.richBackground = true;
        std::vector<std::uint32_t> codes(std::begin(kShifted), std::end(kShifted));
        codes.push_back(kChin);
        SynthNight::SynthPlan plan;
        s_night = CEegNight::Render(options, codes, plan);
        std::string error;
        s_tables = std::make_unique<CAnalysisTables>();
        if (s_night && s_tables->Load(s_night->DeviceType(), error))
            s_plain = Analyse(*s_night, *s_tables);
    }
    static void TearDownTestSuite() {
        s_night.reset();
        s_tables.reset();
    }

    static inline std::unique_ptr<CMemorySource> s_night;
    static inline std::unique_ptr<CAnalysisTables> s_tables;
    static inline Found s_plain;
};

TEST_P(EegOffset, FindsTheEventsAndStagesOfTheNightWithoutIt) {
    ASSERT_TRUE(s_night);
    ASSERT_GT(s_plain.events[0].size(), 50u) << "K-complexes to compare";
    ASSERT_GT(s_plain.events[1].size(), 200u) << "spindles to compare";
    ASSERT_GT(s_plain.events[2].size(), 5u) << "arousals to compare";
    const Shift shift = GetParam();
    CMemorySource night = *s_night;
    for (std::uint32_t code : kShifted) {
        std::vector<std::uint16_t>& samples = *night.Samples(code);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double seconds = static_cast<double>(i) / kRate;
            const double v = samples[i] + shift.microvolts + shift.driftPerTenMinutes * seconds / 600.0;
            samples[i] = static_cast<std::uint16_t>(std::clamp(std::lround(v), 0L, 65535L));
        }
        if (shift.recorded) {
            Record(code, samples);
            night.MarkRecorded(code, 0.0447);
        }
    }
    const Found shifted = Analyse(night, *s_tables);
    for (std::size_t k = 0; k < 3; ++k) {
        int matched = 0, extra = 0;
        Match(kKinds[k], s_plain.events[k], shifted.events[k], matched, extra);
        const double all = static_cast<double>(s_plain.events[k].size());
        EXPECT_GE(matched, 0.98 * all)
            << KindName(kKinds[k]) << ": " << matched << " of " << all << " matched";
        EXPECT_LE(extra, 0.02 * all) << KindName(kKinds[k]) << ": " << extra << " more than " << all;
    }
    ASSERT_EQ(shifted.stages.size(), s_plain.stages.size());
    int same = 0;
    for (std::size_t e = 0; e < shifted.stages.size(); ++e)
        same += shifted.stages[e] == s_plain.stages[e] ? 1 : 0;
    EXPECT_GE(same, 0.98 * static_cast<double>(s_plain.stages.size())) << "epochs staged alike";
}

INSTANTIATE_TEST_SUITE_P(Shifts, EegOffset,
                         testing::Values(Shift{"Minus50uV", -50.0, 0.0}, Shift{"Minus15uV", -15.0, 0.0},
                                         Shift{"None", 0.0, 0.0}, Shift{"Plus15uV", 15.0, 0.0},
                                         Shift{"Plus50uV", 50.0, 0.0},
                                         Shift{"Drift20uVIn10Minutes", 0.0, 20.0},
                                         Shift{"ThroughTheRecorderPath", 0.0, 0.0, true}),
                         [](const testing::TestParamInfo<Shift>& info) { return info.param.name; });

} // namespace
} // namespace QEL::Tools::DetectEval

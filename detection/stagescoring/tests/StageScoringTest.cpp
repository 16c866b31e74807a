// The stager through its exported interface, on signals built in the test:
// the count and the codes it gives, whatever it is fed.
#include "detection/stagescoring/CStageScorerHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace QEL::StageScoring {
namespace {

constexpr int kRate = 250;
// One 30-s epoch is 7500 samples at 250 Hz.
constexpr int kEpoch = 30 * kRate;

// A night of `epochs` epochs: alternating stretches of 10 Hz alpha (wake-like)
// and 1 Hz delta (deep-sleep-like), with EOG.
struct Night {
    // The EOG vectors take their size from eeg, so eeg must stay declared before them: members are
    // initialised in declaration order.
    explicit Night(int epochs)
        : eeg(static_cast<std::size_t>(epochs) * kEpoch), eog1(eeg.size()), eog2(eeg.size()) {
        for (std::size_t i = 0; i < eeg.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The pattern switches every 600 s, which is 20 epochs: epochs 0 to 19 are alpha, 20
            // to 39 delta, and epoch 40 is alpha again.
            const bool deep = static_cast<int>(t / 600.0) % 2 == 1;
            const double noise = 4.0 * std::sin(t * 37.3) * std::sin(t * 3.1);
            const double v =
                deep ? 60.0 * std::sin(2 * M_PI * 1.0 * t) : 20.0 * std::sin(2 * M_PI * 10.0 * t);
            eeg[i] = static_cast<unsigned short>(32768 + std::lround(v + noise));
            // Both EOG channels carry the same 30% share of the EEG, while the slow eye component
            // has opposite signs in the two.
            eog1[i] = static_cast<unsigned short>(32768 + std::lround(0.3 * v + 3.0 * std::sin(t * 0.7)));
            eog2[i] = static_cast<unsigned short>(32768 + std::lround(0.3 * v - 3.0 * std::sin(t * 0.7)));
        }
    }
    // The pointers refer into this night, which must outlive the input. A count below kEpoch gives
    // a short epoch that still starts at the regular place of epoch k.
    StageEpochInput Epoch(int k, int count, bool withEog = true) const {
        StageEpochInput e{};
        e.eegCount = count;
        e.eogCount = withEog ? count : 0;
        e.eeg = eeg.data() + static_cast<std::size_t>(k) * kEpoch;
        e.eog1 = withEog ? eog1.data() + static_cast<std::size_t>(k) * kEpoch : nullptr;
        e.eog2 = withEog ? eog2.data() + static_cast<std::size_t>(k) * kEpoch : nullptr;
        return e;
    }
    std::vector<unsigned short> eeg, eog1, eog2;
};

// Returns a copy, so the codes stay usable after the scorer is destroyed; a null result becomes an
// empty vector.
std::vector<int> Codes(StageScorer* scorer) {
    int count = -1;
    const int* codes = StageScoring_GetResult(scorer, &count);
    return codes == nullptr ? std::vector<int>{} : std::vector<int>(codes, codes + count);
}

TEST(StageScoringInterface, NullObjectAndBadArgumentsAreRefused) {
    // Starts at 5 so that the check for 0 proves the call wrote to it.
    int count = 5;
    EXPECT_EQ(StageScoring_GetResult(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(StageScoring_SetSampleRate(nullptr, 250, 250, 10), 0);
    EXPECT_EQ(StageScoring_GoAnalyze(nullptr, StageEpochInput{}), 0);
    StageScoring_DestroyObject(nullptr);

    CStageScorerHandle scorer;
    ASSERT_TRUE(scorer);
    EXPECT_EQ(StageScoring_SetSampleRate(scorer.get(), 0, 250, 10), 0);
    EXPECT_EQ(StageScoring_SetSampleRate(scorer.get(), 250, 5000, 10), 0);
    EXPECT_EQ(StageScoring_SetSampleRate(scorer.get(), 250, 250, -1), 0);
    EXPECT_EQ(StageScoring_GetResult(scorer.get(), &count), nullptr) << "nothing fed yet";
    StageEpochInput tooLong{};
    // One sample more than 30 s. The count alone causes the refusal, because a null EEG pointer
    // with a full epoch is accepted in a later test.
    tooLong.eegCount = kEpoch + 1;
    EXPECT_EQ(StageScoring_GoAnalyze(scorer.get(), tooLong), 0);
    EXPECT_EQ(StageScoring_GetResult(scorer.get(), &count), nullptr);
}

TEST(StageScoringInterface, OneCodePerAcceptedEpochWithShortAndExtraEpochs) {
    const Night night(41);
    CStageScorerHandle scorer;
    // 39 is passed here and 41 epochs are fed below, so the number does not cap what is accepted.
    ASSERT_EQ(StageScoring_SetSampleRate(scorer.get(), kRate, kRate, 39), 1);
    for (int k = 0; k < 40; ++k) {
        ASSERT_EQ(StageScoring_GoAnalyze(scorer.get(), night.Epoch(k, kEpoch)), 1);
    }
    // One call more than told, and a short 10-s last epoch.
    ASSERT_EQ(StageScoring_GoAnalyze(scorer.get(), night.Epoch(40, 10 * kRate)), 1);
    const std::vector<int> codes = Codes(scorer.get());
    ASSERT_EQ(codes.size(), 41u);
    const std::set<int> allowed = {0, 1, 2, 3, 6};
    for (int code : codes) {
        EXPECT_TRUE(allowed.count(code)) << code;
    }
    EXPECT_EQ(Codes(scorer.get()), codes) << "asked twice";
}

TEST(StageScoringInterface, AnEpochUnderTenSecondsRepeatsTheOneBefore) {
    const Night night(30);
    CStageScorerHandle scorer;
    // Fed without a SetSampleRate call, so this test runs on the scorer's defaults.
    ASSERT_EQ(StageScoring_GoAnalyze(scorer.get(), night.Epoch(0, 5 * kRate)), 1);
    for (int k = 1; k < 25; ++k) {
        ASSERT_EQ(StageScoring_GoAnalyze(scorer.get(), night.Epoch(k, kEpoch)), 1);
    }
    StageEpochInput nullEeg = night.Epoch(25, kEpoch);
    nullEeg.eeg = nullptr;
    ASSERT_EQ(StageScoring_GoAnalyze(scorer.get(), nullEeg), 1);
    // 9 s is 2250 samples, just under the 2500 that make ten seconds.
    ASSERT_EQ(StageScoring_GoAnalyze(scorer.get(), night.Epoch(26, 9 * kRate)), 1);
    const std::vector<int> codes = Codes(scorer.get());
    ASSERT_EQ(codes.size(), 27u);
    EXPECT_EQ(codes[0], StageWake) << "the first epoch has no epoch before it";
    EXPECT_EQ(codes[25], codes[24]);
    // Epoch 25 is itself a repeat, so the code of epoch 24 is carried over two epochs.
    EXPECT_EQ(codes[26], codes[24]);
}

TEST(StageScoringInterface, MissingEogIsStagedFromTheEegAndTheSameNightGivesTheSameCodes) {
    const Night night(60);
    // Mode 0 feeds both EOG channels, mode 1 none, and mode 2 drops only the second pointer. Each
    // run uses a new scorer, so equal codes cannot come from carried-over state.
    auto run = [&](int eogMode) {
        CStageScorerHandle scorer;
        StageScoring_SetSampleRate(scorer.get(), kRate, kRate, 60);
        for (int k = 0; k < 60; ++k) {
            StageEpochInput e = night.Epoch(k, kEpoch, eogMode != 1);
            if (eogMode == 2) {
                e.eog2 = nullptr; // one channel missing: the count says there are samples
            }
            // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
            // returns a vector.
            EXPECT_EQ(StageScoring_GoAnalyze(scorer.get(), e), 1);
        }
        return Codes(scorer.get());
    };
    const std::vector<int> with = run(0);
    EXPECT_EQ(with.size(), 60u);
    EXPECT_EQ(run(0), with);
    // Only the count is checked against the run with EOG, since the stages themselves may differ
    // without it.
    EXPECT_EQ(run(1).size(), 60u);
    EXPECT_EQ(run(2), run(1)) << "a single EOG channel stages like none";
}

TEST(StageScoringInterface, MoreThanADayOfEpochsIsRefused) {
    // Epochs without EEG: counted, and cheap to feed.
    StageEpochInput e{};
    CStageScorerHandle scorer;
    int accepted = 0;
    // A day holds 24 * 120 = 2880 epochs of 30 s. The loop makes 2885 calls, of which 2881 are
    // accepted and four return 0.
    for (int k = 0; k < 24 * 120 + 5; ++k) {
        accepted += StageScoring_GoAnalyze(scorer.get(), e);
    }
    EXPECT_EQ(accepted, 24 * 120 + 1);
    EXPECT_EQ(Codes(scorer.get()).size(), static_cast<std::size_t>(accepted));
}

} // namespace
} // namespace QEL::StageScoring

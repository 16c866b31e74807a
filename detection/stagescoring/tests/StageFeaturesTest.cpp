// The stager's features and model inputs as the trainer sees them: buffers
// kept from epoch to epoch change nothing, the per-epoch features read the
// same at 100 and 250 Hz, and a short recording leans on the population.
#include "detection/stagescoring/StageTraining.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace QEL::StageScoring {
namespace {

// 30 s of a mixed EEG (delta, theta, alpha, sigma, beta) at `rate`, scaled by
// `gain`, stored as the pass stores it.
std::vector<unsigned short> Epoch(int rate, double gain, double alpha) {
    std::vector<unsigned short> x(static_cast<std::size_t>(30 * rate));
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double v = 30.0 * std::sin(2 * M_PI * 1.3 * t) + 12.0 * std::sin(2 * M_PI * 6.1 * t) +
                         alpha * std::sin(2 * M_PI * 10.2 * t) + 6.0 * std::sin(2 * M_PI * 13.7 * t) +
                         4.0 * std::sin(2 * M_PI * 21.9 * t + 0.4);
        x[i] = static_cast<unsigned short>(32768 + std::lround(gain * v));
    }
    return x;
}

StageEpochInput Input(const std::vector<unsigned short>& eeg, const std::vector<unsigned short>* eog) {
    StageEpochInput e{};
    e.eegCount = static_cast<int32_t>(eeg.size());
    e.eeg = eeg.data();
    if (eog != nullptr) {
        e.eogCount = static_cast<int32_t>(eog->size());
        e.eog1 = eog->data();
        e.eog2 = eeg.data();
    }
    return e;
}

TEST(StageFeatures, KeptBuffersGiveTheOneOffFeaturesAcrossRatesAndEog) {
    const std::vector<unsigned short> a250 = Epoch(250, 1.0, 20.0), b100 = Epoch(100, 1.5, 5.0);
    const std::vector<unsigned short> short250(a250.begin(), a250.begin() + 12 * 250);
    struct Step {
        const std::vector<unsigned short>* eeg;
        bool eog;
        int rate;
    };
    const Step steps[] = {{&a250, true, 250},
                          {&b100, false, 100},
                          {&short250, true, 250},
                          {&a250, false, 250},
                          {&b100, true, 100}};
    CEpochFeatureExtractor extractor;
    for (const Step& s : steps) {
        const StageEpochInput in = Input(*s.eeg, s.eog ? s.eeg : nullptr);
        const EpochFeatures kept = extractor.Compute(in, s.rate, s.rate);
        const EpochFeatures once = ComputeEpochFeatures(in, s.rate, s.rate);
        ASSERT_TRUE(kept.usable);
        EXPECT_EQ(kept.hasEog, s.eog);
        for (int f = 0; f < kFeatures; ++f)
            EXPECT_EQ(kept.values[f], once.values[f]) << "feature " << f << " at " << s.rate << " Hz";
    }
}

TEST(StageFeatures, ScaleFreeFeaturesReadTheSameAt100And250HzAndAnyGain) {
    const EpochFeatures at250 = ComputeEpochFeatures(Input(Epoch(250, 1.0, 20.0), nullptr), 250, 250);
    const EpochFeatures at100 = ComputeEpochFeatures(Input(Epoch(100, 3.0, 20.0), nullptr), 100, 100);
    for (int f = 0; f < kEegFeatures; ++f) {
        if (!IsScaleFree(f))
            continue;
        // Permutation entropy reads a sum of sines at a delay of 10 or 12 ms.
        const double tolerance = 0.06 * std::max(1.0, std::abs(static_cast<double>(at250.values[f])));
        EXPECT_NEAR(at100.values[f], at250.values[f], tolerance) << "feature " << f;
    }
}

TEST(StageFeatures, AShortRecordingLeansOnThePopulationALongOneOnItself) {
    const EpochFeatures epoch = ComputeEpochFeatures(Input(Epoch(250, 1.0, 20.0), nullptr), 250, 250);
    const EpochFeatures other = ComputeEpochFeatures(Input(Epoch(250, 1.0, 5.0), nullptr), 250, 250);
    // A population whose scale is the two epochs' difference, its median
    // two such scales below the first.
    Population population;
    for (int f = 0; f < kFeatures; ++f) {
        population.scale[f] =
            std::max(1e-3, std::abs(static_cast<double>(epoch.values[f] - other.values[f])));
        population.median[f] = epoch.values[f] - 2.0 * population.scale[f];
    }
    const int feature = 9; // relative alpha: scale-free
    ASSERT_TRUE(IsScaleFree(feature));
    // Every epoch alike: against itself an epoch is at the median (0);
    // against the population it is 2 scales above it.
    auto firstInput = [&](int epochs, const Population* p) {
        const std::vector<EpochFeatures> night(static_cast<std::size_t>(epochs), epoch);
        return ModelInputs(night, false, p).front()[3 * feature];
    };
    EXPECT_DOUBLE_EQ(firstInput(10, nullptr), 0.0);
    EXPECT_NEAR(firstInput(10, &population), 2.0, 0.3);
    // A night of two kinds of epochs says what its own are like: the
    // population moves its inputs little.
    std::vector<EpochFeatures> night;
    for (int i = 0; i < 1000; ++i)
        night.push_back(i % 2 == 0 ? epoch : other);
    const double own = ModelInputs(night, false).front()[3 * feature];
    const double leaning = ModelInputs(night, false, &population).front()[3 * feature];
    EXPECT_GT(own, 0.5);
    EXPECT_NEAR(leaning, own, 0.25 * own);
}

} // namespace
} // namespace QEL::StageScoring

// The restorer of stored samples that went through the recorder path's DC
// removal: what the recorder sent comes back, slow waves at their size, over
// reads that go back over each other as a filter's read-ahead makes them.
#include "signalprep/CDcRestorer.h"
#include "signalprep/CDealParaHandle.h"
#include "signalprep/SignalPrep.h"
#include "signalprep/tests/CProgramFolderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace QEL::SignalPrep::Test {
namespace {

constexpr int kEeg = 1025;
constexpr int kEog = 2306;
constexpr int kRate = 250;
constexpr double kMicrovoltsPerStep = 0.0447;

// `microvolts` as a recorder sends it (an offset, steps of 0.0447 uV), through
// the removal and the 16-bit conversion as the live channels run them.
std::vector<std::uint16_t> Recorded(int code, const std::vector<double>& microvolts) {
    CDealParaHandle state;
    std::vector<int> sent(microvolts.size());
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = 250000 + static_cast<int>(std::lround(microvolts[i] / kMicrovoltsPerStep));
    std::vector<int> removed(sent.size());
    std::vector<std::uint16_t> stored(sent.size());
    for (std::size_t at = 0; at < sent.size(); at += 150) {
        const int n = static_cast<int>(std::min<std::size_t>(150, sent.size() - at));
        DataPrep_RemoveDCNew(code, sent.data() + at, removed.data() + at, n, state.get());
        DataPrep_IntConvertUnShort(code, removed.data() + at, stored.data() + at, n);
    }
    return stored;
}

double Microvolts(std::uint16_t stored) {
    return (stored - 32768.0) * kMicrovoltsPerStep;
}

class DcRestorer : public testing::Test {
protected:
    void SetUp() override { m_folder.Use(ProductWork::NoFile); }
    CProgramFolderFixture m_folder;
};

struct SlowWave {
    const char* name;
    int code;
    double hz;
    double microvolts;
};

class DcRestorerWave : public DcRestorer, public testing::WithParamInterface<SlowWave> {};

// A slow eye movement and a K-complex's slow wave on noise: the removal
// leaves a fraction of the slow one and reshapes the other; restored, each
// is the wave it was to within 2 % of its size, sample for sample.
TEST_P(DcRestorerWave, ComesBackAtItsSize) {
    const SlowWave& w = GetParam();
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 2.0);
    std::vector<double> wave(kRate * 180);
    std::vector<double> sent(wave.size());
    for (std::size_t i = 0; i < wave.size(); ++i) {
        wave[i] = w.microvolts * std::sin(2.0 * std::numbers::pi * w.hz * static_cast<double>(i) / kRate);
        sent[i] = wave[i] + noise(random);
    }
    const std::vector<std::uint16_t> stored = Recorded(w.code, sent);
    std::vector<std::uint16_t> restored;
    CDcRestorer restorer(w.code, kRate);
    restorer.Restore(0, stored.data(), static_cast<int>(stored.size()), restored);
    ASSERT_EQ(restored.size(), stored.size());
    // What was sent less its level as the restorer takes it off: the same
    // first-order high-pass.
    const double pole = std::exp(-1.0 / (CDcRestorer::kLevelSeconds * kRate));
    std::vector<double> levelFree(sent.size());
    for (std::size_t i = 1; i < sent.size(); ++i)
        levelFree[i] = pole * levelFree[i - 1] + 0.5 * (1.0 + pole) * (sent[i] - sent[i - 1]);
    // Past the level's first minute, where it settles.
    double storedPower = 0.0, restoredPower = 0.0, error = 0.0, power = 0.0;
    const std::size_t from = kRate * 60;
    for (std::size_t i = from; i < stored.size(); ++i) {
        storedPower += Microvolts(stored[i]) * Microvolts(stored[i]);
        restoredPower += Microvolts(restored[i]) * Microvolts(restored[i]);
        const double d = Microvolts(restored[i]) - levelFree[i];
        error += d * d;
        power += sent[i] * sent[i];
    }
    if (w.hz < 0.3) {
        EXPECT_LT(std::sqrt(storedPower / power), 0.6) << "the removal no longer takes the wave away";
    }
    EXPECT_NEAR(std::sqrt(restoredPower / power), 1.0, 0.02);
    EXPECT_LT(std::sqrt(error / power), 0.02);
}

INSTANTIATE_TEST_SUITE_P(Waves, DcRestorerWave,
                         testing::Values(SlowWave{"SlowEyeMovement", kEog, 0.15, 100.0},
                                         SlowWave{"KComplex", kEeg, 1.0, 80.0}),
                         [](const testing::TestParamInfo<SlowWave>& info) { return info.param.name; });

// Reads of an hour's blocks each going back over the last 3 s of the one
// before (a filter's read-ahead) get what one read of it all gets; a read
// after a gap starts afresh.
TEST_F(DcRestorer, ReadsThatGoBackGetTheSamplesAgain) {
    std::mt19937 random(4);
    std::normal_distribution<double> noise(0.0, 20.0);
    std::vector<double> sent(kRate * 120);
    for (double& v : sent)
        v = noise(random);
    const std::vector<std::uint16_t> stored = Recorded(kEeg, sent);
    std::vector<std::uint16_t> whole;
    CDcRestorer once(kEeg, kRate);
    once.Restore(0, stored.data(), static_cast<int>(stored.size()), whole);

    CDcRestorer pieces(kEeg, kRate);
    std::vector<std::uint16_t> joined, read;
    constexpr int kPiece = kRate * 20;
    constexpr int kBack = kRate * 3;
    constexpr int kRead = kRate * 60;
    for (int at = 0; at < kRead; at += kPiece) {
        const int first = std::max(0, at - kBack);
        const int end = at + kPiece;
        pieces.Restore(first, stored.data() + first, end - first, read);
        ASSERT_EQ(read.size(), static_cast<std::size_t>(end - first));
        joined.insert(joined.end(), read.begin() + (at - first), read.end());
        // What it gave again is what it gave before.
        EXPECT_TRUE(std::equal(read.begin(), read.begin() + (at - first), whole.begin() + first));
    }
    EXPECT_EQ(joined, std::vector<std::uint16_t>(whole.begin(), whole.begin() + kRead));

    const int gap = kRead + kRate * 40;
    pieces.Restore(gap, stored.data() + gap, kRate * 10, read);
    CDcRestorer fresh(kEeg, kRate);
    std::vector<std::uint16_t> alone;
    fresh.Restore(0, stored.data() + gap, kRate * 10, alone);
    EXPECT_EQ(read, alone);
}

} // namespace
} // namespace QEL::SignalPrep::Test

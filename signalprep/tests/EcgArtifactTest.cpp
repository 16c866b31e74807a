#include "signalprep/SignalPrep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

// Ten seconds of 250 Hz EEG with an R wave of +3000 every 200 samples.
struct ContaminatedEeg {
    std::vector<unsigned short> samples;
    std::vector<int> rPeaks;
};

ContaminatedEeg MakeContaminatedEeg() {
    ContaminatedEeg eeg;
    for (int i = 0; i < 2500; ++i) {
        eeg.samples.push_back(static_cast<unsigned short>(
            32768 + std::lround(40.0 * std::sin(2.0 * std::numbers::pi * 8.0 * i / 250.0))));
    }
    for (int r = 100; r < 2500; r += 200) {
        eeg.rPeaks.push_back(r);
        for (int k = -2; k <= 2; ++k) {
            eeg.samples[r + k] += static_cast<unsigned short>(3000 - 1000 * std::abs(k));
        }
    }
    return eeg;
}

TEST(EcgArtifact, BlanksTheBeatsAndLeavesTheRestAlone) {
    const ContaminatedEeg eeg = MakeContaminatedEeg();
    const int n = static_cast<int>(eeg.samples.size());
    std::vector<unsigned short> out(n);
    std::srand(1);
    ASSERT_TRUE(DataPrep_RemoveECGArtifact(eeg.samples.data(), n, eeg.rPeaks.data(),
                                           static_cast<int>(eeg.rPeaks.size()), out.data()));
    for (int i = 0; i < n; ++i) {
        const bool nearBeat = std::any_of(eeg.rPeaks.begin(), eeg.rPeaks.end(),
                                          [i](int r) { return i >= r - 5 && i <= r + 9; });
        if (nearBeat) {
            // Noise between the neighbours, widened to at least 200.
            EXPECT_LT(std::abs(out[i] - 32768), 250) << "sample " << i;
        } else {
            EXPECT_EQ(out[i], eeg.samples[i]) << "sample " << i;
        }
    }
}

TEST(EcgArtifact, PeakNearTheStartReplacesOnlySamplesInsideTheBlock) {
    std::vector<unsigned short> in(100, 20000);
    in[0] = 21000;
    std::vector<unsigned short> out(100, 0);
    const int peak = 2;
    ASSERT_TRUE(DataPrep_RemoveECGArtifact(in.data(), 100, &peak, 1, out.data()));
    // a = in[0] = 21000, b = in[11] = 20000: noise from 21000 down towards 20000.
    for (int k = 0; k <= 11; ++k) {
        EXPECT_LE(out[k], 21000) << k;
        EXPECT_GT(out[k], 20000) << k;
    }
    for (int k = 12; k < 100; ++k) {
        EXPECT_EQ(out[k], 20000) << k;
    }
}

TEST(EcgArtifact, SmallDifferencesAreWidenedToTwoHundred) {
    const std::vector<unsigned short> in(50, 30000);
    std::vector<unsigned short> out(50);
    const int peak = 20;
    ASSERT_TRUE(DataPrep_RemoveECGArtifact(in.data(), 50, &peak, 1, out.data()));
    int lowest = 65535;
    for (int k = 15; k <= 29; ++k) {
        EXPECT_LE(out[k], 30000);
        EXPECT_GE(out[k], 30000 - 198);
        lowest = std::min<int>(lowest, out[k]);
    }
    EXPECT_LT(lowest, 30000); // 15 draws are not all zero
}

TEST(EcgArtifact, SaturatedStartOrPeaksOutsideTheBlockLeaveItUnchanged) {
    std::vector<unsigned short> in(100);
    for (int i = 0; i < 100; ++i) {
        in[i] = static_cast<unsigned short>(30000 + i);
    }
    in[45] = 65535;
    const int peaks[] = {50, 105, 500, -10, -100000};
    std::vector<unsigned short> out(100, 0);
    ASSERT_TRUE(DataPrep_RemoveECGArtifact(in.data(), 100, peaks, 5, out.data()));
    EXPECT_EQ(out, in);
}

TEST(EcgArtifact, RefusesMissingPeaksWithoutWriting) {
    const std::vector<unsigned short> in(10, 5);
    std::vector<unsigned short> out(10, 9);
    const int peak = 3;
    EXPECT_FALSE(DataPrep_RemoveECGArtifact(in.data(), 10, nullptr, 1, out.data()));
    EXPECT_FALSE(DataPrep_RemoveECGArtifact(in.data(), 10, &peak, 0, out.data()));
    EXPECT_EQ(std::count(out.begin(), out.end(), 9), 10);
}

} // namespace

#include "signalprep/CDealParaHandle.h"
#include "signalprep/SignalPrep.h"
#include "signalprep/tests/CProgramFolderFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace QEL::SignalPrep::Test {
namespace {

constexpr int kEeg = 1025;
constexpr int kEog = 2562;
constexpr int kEcg = 5650;
constexpr int kEmg = 5912;
constexpr int kLegEmg = 3856;
constexpr int kSensor = 7;

struct WindowCase {
    std::string name;
    int code;
    ProductWork productWork;
    int window1;
    int shift1;
    int window2;
    int shift2;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class RemoveDcNewWindows : public testing::TestWithParam<WindowCase> {
protected:
    CProgramFolderFixture m_folder;
};

TEST_P(RemoveDcNewWindows, AreChosenByGroupAndProductWork) {
    const WindowCase& c = GetParam();
    m_folder.Use(c.productWork);
    CDealParaHandle state;
    const int in[3] = {10, 20, 30};
    int out[3];
    ASSERT_TRUE(DataPrep_RemoveDCNew(c.code, in, out, 3, state.get()));
    EXPECT_EQ(state.get()->window1, c.window1);
    EXPECT_EQ(state.get()->shift1, c.shift1);
    EXPECT_EQ(state.get()->window2, c.window2);
    EXPECT_EQ(state.get()->shift2, c.shift2);
}

INSTANTIATE_TEST_SUITE_P(Groups, RemoveDcNewWindows,
                         testing::Values(WindowCase{"Eeg", kEeg, ProductWork::NoFile, 64, 6, 32, 5},
                                         WindowCase{"Emg", kEmg, ProductWork::Off, 64, 6, 32, 5},
                                         WindowCase{"LegEmg", kLegEmg, ProductWork::Off, 64, 6, 32, 5},
                                         WindowCase{"Eog", kEog, ProductWork::Off, 32, 5, 32, 5},
                                         WindowCase{"Ecg", kEcg, ProductWork::Off, 64, 6, 64, 6},
                                         WindowCase{"Other", kSensor, ProductWork::Off, 64, 6, 64, 6},
                                         WindowCase{"EegProductWork", kEeg, ProductWork::On, 128, 7, 64, 6},
                                         WindowCase{"EogProductWork", kEog, ProductWork::On, 128, 7, 64, 6},
                                         WindowCase{"EcgProductWork", kEcg, ProductWork::On, 512, 9, 512, 9},
                                         WindowCase{"OtherProductWork", kSensor, ProductWork::On, 64, 6, 64,
                                                    6}),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

class RemoveDcNew : public testing::Test {
protected:
    void SetUp() override { m_folder.Use(ProductWork::Off); }
    CProgramFolderFixture m_folder;
    CDealParaHandle m_state;
};

TEST_F(RemoveDcNew, SubtractsTheMeanOfTheStartSoFar) {
    const std::vector<int> in = {100, 110, 120, 130, 140, 150, 160, 170, 180, 190};
    std::vector<int> out(10);
    ASSERT_TRUE(DataPrep_RemoveDCNew(kEog, in.data(), out.data(), 10, m_state.get()));
    EXPECT_EQ(m_state.get()->phase, 1);
    EXPECT_EQ(m_state.get()->taken, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(out[i], in[i] - 145);
    }
}

TEST_F(RemoveDcNew, TheBlockThatCompletesTheStartRunsEntirelyOnTheRunningAverage) {
    std::vector<int> in(25);
    std::vector<int> out(25);
    for (int block = 0; block < 2; ++block) {
        std::iota(in.begin(), in.end(), 1000 + 25 * block);
        DataPrep_RemoveDCNew(kEeg, in.data(), out.data(), 25, m_state.get());
        EXPECT_EQ(m_state.get()->phase, 1);
    }
    std::iota(in.begin(), in.end(), 1050);
    DataPrep_RemoveDCNew(kEeg, in.data(), out.data(), 25, m_state.get());
    EXPECT_EQ(m_state.get()->phase, 2);
    EXPECT_EQ(m_state.get()->taken, 64);

    // The 64 samples 1000..1063 start the averages at their mean, 1031; then
    // each of the 25 samples updates both stages.
    int64_t sum = 64 * 1000 + 63 * 64 / 2;
    int64_t baseline1 = sum / 64;
    int64_t baseline2 = baseline1;
    for (int i = 0; i < 25; ++i) {
        sum = sum - baseline1 + in[i];
        baseline1 = sum >> 6;
        baseline2 = (31 * baseline2 + baseline1) >> 5;
        EXPECT_EQ(out[i], in[i] - baseline2) << "sample " << i;
    }
}

TEST_F(RemoveDcNew, CentresAnOffsetSignalOnZero) {
    // A 10 Hz wave riding on a large, slowly drifting recorder offset.
    const int blockSize = 25;
    std::vector<int> in(blockSize);
    std::vector<int> out(blockSize);
    double meanOfLastSecond = 0.0;
    for (int block = 0; block < 400; ++block) {
        for (int i = 0; i < blockSize; ++i) {
            const int t = block * blockSize + i;
            in[i] = 3000000 + t / 100 +
                    static_cast<int>(500.0 * std::sin(2.0 * std::numbers::pi * 10.0 * t / 250.0));
        }
        ASSERT_TRUE(DataPrep_RemoveDCNew(kEeg, in.data(), out.data(), blockSize, m_state.get()));
        if (block >= 390) {
            meanOfLastSecond += std::accumulate(out.begin(), out.end(), 0.0) / 250.0;
        }
    }
    // The integer second stage stops moving once it is within window2 - 1 of
    // the first, so the centre may sit up to 31 above zero.
    EXPECT_GE(meanOfLastSecond, -2.0);
    EXPECT_LT(meanOfLastSecond, 32.0);
}

TEST_F(RemoveDcNew, RefusesANullState) {
    const int in[1] = {1};
    int out[1] = {0};
    EXPECT_FALSE(DataPrep_RemoveDCNew(kEeg, in, out, 1, nullptr));
}

class RemoveDc : public testing::Test {
protected:
    void TearDown() override { DataPrep_RemoveDCSetMethod(1); }
    void Start(int value) {
        std::vector<int> in(256, value);
        std::vector<int> out(256);
        DataPrep_RemoveDC(in.data(), out.data(), 256, m_state.get());
        DataPrep_RemoveDC(in.data(), out.data(), 0, m_state.get()); // nothing left to take
        ASSERT_EQ(m_state.get()->phase, 1);
        DataPrep_RemoveDC(in.data(), out.data(), 1, m_state.get()); // ends the start, sample dropped
        ASSERT_EQ(m_state.get()->phase, 2);
    }
    CDealParaHandle m_state;
};

TEST_F(RemoveDc, GivesNoOutputUntilTheStartIsComplete) {
    std::vector<int> in(100, 5000);
    std::vector<int> out(100, -1);
    EXPECT_FALSE(DataPrep_RemoveDC(in.data(), out.data(), 100, m_state.get()));
    EXPECT_FALSE(DataPrep_RemoveDC(in.data(), out.data(), 100, m_state.get()));
    EXPECT_FALSE(DataPrep_RemoveDC(in.data(), out.data(), 100, m_state.get()));
    EXPECT_EQ(m_state.get()->taken, 256);
    EXPECT_EQ(m_state.get()->phase, 2);
    EXPECT_EQ(std::count(out.begin(), out.end(), -1), 100);
    EXPECT_TRUE(DataPrep_RemoveDC(in.data(), out.data(), 100, m_state.get()));
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 100);
}

TEST_F(RemoveDc, ExponentialMethodStartsFromTheMeanOfTheStart) {
    Start(1000);
    const int in[2] = {1000, 1256};
    int out[2];
    ASSERT_TRUE(DataPrep_RemoveDC(in, out, 2, m_state.get()));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255); // the average moved by 256 / 256
}

TEST_F(RemoveDc, TrackingMethodIgnoresSmallDifferences) {
    Start(1000);
    EXPECT_EQ(DataPrep_RemoveDCSetMethod(0), 0);
    const int in[3] = {1100, 2000, 2000};
    int out[3];
    ASSERT_TRUE(DataPrep_RemoveDC(in, out, 3, m_state.get()));
    EXPECT_EQ(out[0], 100); // 0.4 % of 100 truncates to 0
    EXPECT_EQ(out[1], 996); // baseline moved by 4
    EXPECT_EQ(out[2], 993); // 3.984 truncates to 3
}

TEST_F(RemoveDc, LeavesAnUnknownPhaseAlone) {
    m_state.get()->phase = 7;
    const int in[1] = {1};
    int out[1] = {-5};
    EXPECT_TRUE(DataPrep_RemoveDC(in, out, 1, m_state.get()));
    EXPECT_EQ(out[0], -5);
}

} // namespace
} // namespace QEL::SignalPrep::Test

/*
 * Checks the two ways of removing the slow level from raw samples, and the call that undoes the
 * newer one. A state object carries the averages from block to block, so each test feeds its
 * blocks in order through one state and starts from a fresh one. The newer removal picks its
 * windows by channel group and ProductWork, which is why those tests set the switch before the
 * first block. The older one has a process-wide method setting that its fixture restores.
 */
#include "signalprep/CDealParaHandle.h"
#include "signalprep/SignalPrep.h"
#include "signalprep/tests/CProgramFolderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <numbers>
#include <numeric>
#include <random>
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
// Listed in no zoom group, so it stands for group Other.
constexpr int kSensor = 7;

// Each shift is the base-2 logarithm of its window, 64 with 6 or 512 with 9, so that dividing by
// the window can be done by shifting.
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
    // Three samples do not complete any start, yet the windows must already be in the state after
    // this first block.
    const int in[3] = {10, 20, 30};
    int out[3];
    ASSERT_TRUE(DataPrep_RemoveDCNew(c.code, in, out, 3, state.get()));
    EXPECT_EQ(state.get()->window1, c.window1);
    EXPECT_EQ(state.get()->shift1, c.shift1);
    EXPECT_EQ(state.get()->window2, c.window2);
    EXPECT_EQ(state.get()->shift2, c.shift2);
}

// NoFile counts as the switch being off. Group Other expects 64 and 64 both ways, the one group
// here that the switch does not change.
const WindowCase kWindowCases[] = {
    {"Eeg", kEeg, ProductWork::NoFile, 64, 6, 32, 5},
    {"Emg", kEmg, ProductWork::Off, 64, 6, 32, 5},
    {"LegEmg", kLegEmg, ProductWork::Off, 64, 6, 32, 5},
    {"Eog", kEog, ProductWork::Off, 32, 5, 32, 5},
    {"Ecg", kEcg, ProductWork::Off, 64, 6, 64, 6},
    {"Other", kSensor, ProductWork::Off, 64, 6, 64, 6},
    {"EegProductWork", kEeg, ProductWork::On, 128, 7, 64, 6},
    {"EogProductWork", kEog, ProductWork::On, 128, 7, 64, 6},
    {"EcgProductWork", kEcg, ProductWork::On, 512, 9, 512, 9},
    {"OtherProductWork", kSensor, ProductWork::On, 64, 6, 64, 6},
};

std::string WindowCaseName(const testing::TestParamInfo<WindowCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Groups, RemoveDcNewWindows, testing::ValuesIn(kWindowCases), WindowCaseName);

// What a recorder sends: its large offset drifting, a wandering slow level,
// a slow wave and noise, in whole raw steps.
std::vector<int> RecorderStream(int count, double stepsPerMicrovolt) {
    // The fixed seed gives the same stream on every run, so the limits checked later do not depend
    // on chance.
    std::mt19937 random(5);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<int> out(static_cast<std::size_t>(count));
    double walk = 0.0;
    for (int i = 0; i < count; ++i) {
        walk += 0.15 * normal(random);
        const double microvolts = walk + 40.0 * std::sin(i * 0.02) + 10.0 * normal(random);
        // The offset and its drift are in raw steps and do not scale; the rest does. i / 50 is an
        // integer division, one step every 50 samples or 3000 over 150000. At 1 / 0.0447 steps per
        // microvolt the slow wave of 40 reaches about 895 steps.
        out[static_cast<std::size_t>(i)] =
            3000000 + i / 50 + static_cast<int>(std::lround(microvolts * stepsPerMicrovolt));
    }
    return out;
}

// Through the removal as the live channels run it: blocks of 0.6 s.
std::vector<int> Removed(int code, const std::vector<int>& sent) {
    // One state for the whole stream: the blocks continue each other, and a new state per block
    // would begin the start again each time.
    CDealParaHandle state;
    std::vector<int> out(sent.size());
    for (std::size_t at = 0; at < sent.size(); at += 150) {
        const int n = static_cast<int>(std::min<std::size_t>(150, sent.size() - at));
        DataPrep_RemoveDCNew(code, sent.data() + at, out.data() + at, n, state.get());
    }
    return out;
}

// Reuses the fixture and the cases under a suite name of its own, which the separate instantiation
// below needs.
class RestoreDcNew : public RemoveDcNewWindows {};

// Ten minutes at 250 Hz, taken up at its start and in its middle, in reads
// of any length: what the removal was given comes back up to one constant,
// the baseline it held there. Where two samples give the same output the
// integer steps cannot tell which came, so the constant moves by a raw step
// now and then: by at most 4 within any 10 s, 16 over the ten minutes (at
// 1 uV and at 0.0447 uV a step).
TEST_P(RestoreDcNew, GivesBackWhatTheRemovalWasGivenUpToOneConstant) {
    const WindowCase& c = GetParam();
    m_folder.Use(c.productWork);
    constexpr int kCount = 250 * 600;
    // Used twice: as the time after taking up the stream that is left unchecked, and as the length
    // of each checked stretch.
    constexpr int kSettle = 250 * 10;
    std::mt19937 random(9);
    // Read lengths unrelated to the removal's blocks of 150, so the restoring cannot lean on the
    // same block borders.
    std::uniform_int_distribution<int> length(1, 700);
    for (const double stepsPerMicrovolt : {1.0, 1.0 / 0.0447}) {
        const std::vector<int> sent = RecorderStream(kCount, stepsPerMicrovolt);
        const std::vector<int> stored = Removed(c.code, sent);
        // 77777 is no multiple of 150, so the second pass begins inside a block of the removal,
        // with a fresh state that has seen nothing of the earlier samples.
        for (const int takenUp : {0, 77777}) {
            SCOPED_TRACE(testing::Message() << stepsPerMicrovolt << " steps a uV, from sample " << takenUp);
            CDealParaHandle state;
            std::vector<int> restored(stored.size());
            for (int at = takenUp; at < kCount;) {
                const int n = std::min(kCount - at, length(random));
                ASSERT_TRUE(
                    DataPrep_RestoreDCNew(c.code, stored.data() + at, restored.data() + at, n, state.get()));
                at += n;
            }
            // The restoring call picks the windows itself from code and switch; they must be the
            // ones the removal used.
            EXPECT_EQ(state.get()->window1, c.window1);
            EXPECT_EQ(state.get()->window2, c.window2);
            // Within every 10 s, and over the whole stream.
            long long widest = 0, lowest = LLONG_MAX, highest = LLONG_MIN;
            // Stretches overlap by half, so a change of the constant near the border of one lies
            // well inside its neighbour.
            for (int from = takenUp + kSettle; from + kSettle <= kCount; from += kSettle / 2) {
                long long low = LLONG_MAX, high = LLONG_MIN;
                for (int i = from; i < from + kSettle; ++i) {
                    // The constant itself is unknown and not checked, just how far it spreads:
                    // differences running from -3000000 to -2999997 count as 3.
                    const long long d = static_cast<long long>(restored[i]) - sent[i];
                    low = std::min(low, d);
                    high = std::max(high, d);
                }
                widest = std::max(widest, high - low);
                lowest = std::min(lowest, low);
                highest = std::max(highest, high);
            }
            EXPECT_LE(widest, 4);
            EXPECT_LE(highest - lowest, 16);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, RestoreDcNew, testing::ValuesIn(kWindowCases), WindowCaseName);

TEST(RestoreDcNewState, IsRefusedWhenNullAndTakesNothingFromAnEmptyBlock) {
    const int in[1] = {1};
    int out[1] = {-5};
    EXPECT_FALSE(DataPrep_RestoreDCNew(kEeg, in, out, 1, nullptr));
    CDealParaHandle state;
    EXPECT_TRUE(DataPrep_RestoreDCNew(kEeg, in, out, 0, state.get()));
    // Covers both calls, since neither the refused one nor the empty one may write.
    EXPECT_EQ(out[0], -5);
}

// googletest builds a new fixture for each test, so m_state starts fresh. With the switch off the
// EEG windows are 64 and 32, the EOG ones 32 and 32.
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
        // The mean is that of the whole block, 1450 / 10 = 145, and is applied to its first
        // samples too: out[0] is 100 - 145 = -45.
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
    // The third block holds samples 51 to 75. Its first 14 complete the 64 of the start, and all
    // 25 are then run through the averages, so those 14 count twice.
    std::iota(in.begin(), in.end(), 1050);
    DataPrep_RemoveDCNew(kEeg, in.data(), out.data(), 25, m_state.get());
    EXPECT_EQ(m_state.get()->phase, 2);
    EXPECT_EQ(m_state.get()->taken, 64);

    // The 64 samples 1000..1063 start the averages at their mean, 1031; then
    // each of the 25 samples updates both stages.
    int64_t sum = 64 * 1000 + 63 * 64 / 2;
    // 66016 / 64 = 1031.5, truncated to 1031.
    int64_t baseline1 = sum / 64;
    int64_t baseline2 = baseline1;
    for (int i = 0; i < 25; ++i) {
        // Taking off the old average in place of the oldest sample needs no history. For the first
        // sample, 66016 - 1031 + 1050 = 66035, which gives baseline1 = 1031 and an output of 1050
        // - 1031 = 19.
        sum = sum - baseline1 + in[i];
        baseline1 = sum >> 6;
        // The shift rounds down, so this stage rises only when the first is at least 32 above it,
        // but falls as soon as the first is 1 below.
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
            // Counted across blocks, so the wave and the drift run on without a jump at the
            // borders.
            const int t = block * blockSize + i;
            in[i] = 3000000 + t / 100 +
                    static_cast<int>(500.0 * std::sin(2.0 * std::numbers::pi * 10.0 * t / 250.0));
        }
        ASSERT_TRUE(DataPrep_RemoveDCNew(kEeg, in.data(), out.data(), blockSize, m_state.get()));
        // The last ten blocks are 250 samples, ten full periods of the wave, so the wave itself
        // adds next to nothing to the mean.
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
    // The method is process-wide and would outlast the test that selects 0.
    void TearDown() override { DataPrep_RemoveDCSetMethod(1); }
    // Brings the state to the point where output begins, with the average at value. Exactly 256
    // samples fill the start but leave phase at 1; it takes one more sample to move on, and an
    // empty block does not do it.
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
    // Only 56 of these 100 samples are needed to reach 256. The other 44 are dropped without
    // output, and phase moves on within this call because samples were left over.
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
    // The average is updated before it is subtracted: 1000 + 256 / 256 = 1001, and 1256 - 1001 =
    // 255.
    EXPECT_EQ(out[1], 255); // the average moved by 256 / 256
}

TEST_F(RemoveDc, TrackingMethodIgnoresSmallDifferences) {
    Start(1000);
    EXPECT_EQ(DataPrep_RemoveDCSetMethod(0), 0);
    // The baseline runs 1000, 1004, 1007, each move made before the subtraction: 2000 - 1004 =
    // 996, then 2000 - 1007 = 993.
    const int in[3] = {1100, 2000, 2000};
    int out[3];
    ASSERT_TRUE(DataPrep_RemoveDC(in, out, 3, m_state.get()));
    EXPECT_EQ(out[0], 100); // 0.4 % of 100 truncates to 0
    EXPECT_EQ(out[1], 996); // baseline moved by 4
    EXPECT_EQ(out[2], 993); // 3.984 truncates to 3
}

TEST_F(RemoveDc, LeavesAnUnknownPhaseAlone) {
    // Neither 1 nor 2, the phases the other tests see. The call still reports success, so the
    // preset -5 is what shows that no output was written.
    m_state.get()->phase = 7;
    const int in[1] = {1};
    int out[1] = {-5};
    EXPECT_TRUE(DataPrep_RemoveDC(in, out, 1, m_state.get()));
    EXPECT_EQ(out[0], -5);
}

} // namespace
} // namespace QEL::SignalPrep::Test

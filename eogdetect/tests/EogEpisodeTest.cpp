// The detection steps on hand-made filtered signals.
#include "eogdetect/internal/CEogEpisodeScanner.h"
#include "eogdetect/internal/CEogEventMerger.h"
#include "eogdetect/internal/CEogSignalStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Found by argument lookup: EogEvent lives in the global namespace.
static bool operator==(const EogEvent& a, const EogEvent& b) {
    // Lets whole event lists be compared in one EXPECT_EQ. The braced events below give the fields
    // in this order: subtype, channel, start, duration, with both times in milliseconds.
    return a.subtype == b.subtype && a.channel == b.channel && a.start == b.start && a.duration == b.duration;
}

[[maybe_unused]] static void PrintTo(const EogEvent& e, std::ostream* os) {
    *os << "{subtype " << e.subtype << ", channel " << e.channel << ", " << e.start << " ms, " << e.duration
        << " ms}";
}

namespace QEL::EogDetect::Test {
namespace {

// Three signals of equal length that start at zero. The scanner is given bare pointers into the
// vectors, so a test fills them before it calls Scanner and leaves them alive and unresized while
// the scanner is in use.
struct Signals {
    explicit Signals(int samples) : f1(samples, 0.0), f2(samples, 0.0), baseline(samples, 0.0) {}
    CEogEpisodeScanner Scanner() const {
        return CEogEpisodeScanner(f1.data(), f2.data(), baseline.data(), static_cast<int>(f1.size()));
    }
    std::vector<double> f1;
    std::vector<double> f2;
    std::vector<double> baseline;
};

TEST(EogCandidateWindows, NeedChannelsMovingAgainstEachOther) {
    Signals s(2000);
    for (int i = 0; i < 500; ++i) { // window 0: mirrored
        // A sawtooth from 0 to 600. Its exact negative on the other channel gives a correlation of
        // -1, the identical copy in the next window +1.
        s.f1[i] = (i % 7) * 100.0;
        s.f2[i] = -s.f1[i];
    }
    for (int i = 500; i < 1000; ++i) { // window 1: identical
        s.f1[i] = s.f2[i] = (i % 7) * 100.0;
    }
    // A flat channel has no variance, so a correlation coefficient is undefined here, and the
    // window must still be rejected. The same holds for samples 1500 to 1999, where both channels
    // are flat.
    for (int i = 1000; i < 1500; ++i) { // window 2: one channel flat
        s.f1[i] = (i % 7) * 100.0;
    }
    const auto windows = s.Scanner().CandidateWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].start, 0);
    // The end is the last sample of the window, not the one after it.
    EXPECT_EQ(windows[0].end, 499);
}

TEST(EogEpisodes, ADeepTroughEndsTheEpisodeAtItsMinimum) {
    // Mirrored window [0, 499]: EOG1 just above its baseline, one 40-sample
    // excursion 1200 below it with the minimum at 320, then above again.
    Signals s(1000);
    for (int i = 0; i < 500; ++i) {
        s.f1[i] = 10.0;
    }
    for (int k = 0; k < 40; ++k) {
        // Runs from 0 at sample 300 down to -1200 at 320 and back up to -60 at 339.
        s.f1[300 + k] = -1200.0 + 60.0 * std::abs(k - 20);
    }
    // Mirrored only after the trough is in place, so that the window stays perfectly opposed and
    // remains a candidate.
    for (int i = 0; i < 500; ++i) {
        s.f2[i] = -s.f1[i];
    }
    CEogEpisodeScanner scanner = s.Scanner();
    scanner.Run();
    // Episode [0, 320]: no peak, 320 samples, so a slow movement; the rest of
    // the window [321, 499] is a short episode of its own.
    const std::vector<EogEvent> expected = {{2, 1, 0, 1280}, {1, 1, 1284, 712}};
    // Durations are last sample minus first, times 4 ms: 320 - 0 gives 1280, and 499 - 321 = 178
    // gives 712. Samples 500 to 999 are flat and add nothing.
    EXPECT_EQ(scanner.Channel1(), expected);
    EXPECT_TRUE(scanner.Channel2().empty());
}

// The episode runs from start to end in samples. The channel of the expected event also selects
// which of the scanner's two lists must hold it.
struct EpisodeCase {
    std::string name;
    int start;
    int end;
    bool tallPeak;
    EogEvent expected;
};

void PrintTo(const EpisodeCase& c, std::ostream* os) {
    *os << c.name;
}

class EogEpisodeWithoutPeaks : public testing::TestWithParam<EpisodeCase> {};

TEST_P(EogEpisodeWithoutPeaks, IsClassifiedByItsLength) {
    const EpisodeCase& c = GetParam();
    Signals s(3000);
    if (c.tallPeak) {
        // A sharp rise to 2000 at 1100 that sinks slowly to 1200: clearly
        // above its left foot but not above its right one, so only "tall".
        for (int k = 1100; k < 3000; ++k) {
            // Jumps from 0 to 2000 on the left but falls by only 800 on the right, at 8 per
            // sample. The level of 1200 lasts to the end of the signal, so no lower right foot
            // follows after the episode's end at 1400 either.
            s.f1[k] = k <= 1200 ? 2000.0 - 8.0 * (k - 1100) : 1200.0;
        }
    }
    CEogEpisodeScanner scanner = s.Scanner();
    // Called directly, without the search for candidate windows, so it does not matter that the
    // channels are not opposed here.
    scanner.EvaluateEpisode(c.start, c.end);
    const auto& list = c.expected.channel == 1 ? scanner.Channel1() : scanner.Channel2();
    const auto& other = c.expected.channel == 1 ? scanner.Channel2() : scanner.Channel1();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], c.expected);
    EXPECT_TRUE(other.empty());
}

// The lengths of 200, 300 and 400 samples give 800, 1200 and 1600 ms. The limit between rapid and
// slow lies somewhere between the first two cases; they do not fix it exactly. The third event is
// listed under channel 2 although its peak is on the first signal.
INSTANTIATE_TEST_SUITE_P(
    Lengths, EogEpisodeWithoutPeaks,
    testing::Values(EpisodeCase{"TwoHundredSamplesIsRapid", 1000, 1200, false, {1, 1, 4000, 800}},
                    EpisodeCase{"ThreeHundredSamplesIsSlow", 1000, 1300, false, {2, 1, 4000, 1200}},
                    EpisodeCase{"TallPeakMakesItOther", 1000, 1400, true, {3, 2, 4000, 1600}}),
    [](const testing::TestParamInfo<EpisodeCase>& info) { return info.param.name; });

TEST(EogEpisodes, FiftySamplesOrLessGiveNoEvent) {
    Signals s(2000);
    CEogEpisodeScanner scanner = s.Scanner();
    // The length counts as end minus start, so this episode is 50 long although it touches 51
    // samples.
    scanner.EvaluateEpisode(1000, 1050);
    EXPECT_TRUE(scanner.Channel1().empty());
    EXPECT_TRUE(scanner.Channel2().empty());
}

TEST(EogPeaks, AClearPeakIsARapidMovementFromFootToFoot) {
    // Up 3000 in 60 samples and down again, then a short undershoot, on the
    // second channel.
    Signals s(2000);
    for (int k = 0; k <= 120; ++k) {
        // A triangle that is 0 at sample 1000, 3000 at 1060 and 0 again at 1120.
        s.f2[1000 + k] = 3000.0 - 50.0 * std::abs(k - 60);
    }
    for (int k = 1121; k < 1180; ++k) {
        s.f2[k] = -300.0;
    }
    CEogEpisodeScanner scanner = s.Scanner();
    scanner.EvaluateEpisode(900, 1300);
    ASSERT_EQ(scanner.Channel2().size(), 1u);
    const EogEvent& e = scanner.Channel2()[0];
    EXPECT_EQ(e.subtype, 1);
    EXPECT_EQ(e.channel, 2);
    // The tolerance of 60 ms is 15 samples around each foot. An event for the whole episode would
    // start at 3600 ms and fail here.
    EXPECT_NEAR(e.start, 1000 * 4, 60);
    EXPECT_NEAR(e.start + e.duration, 1121 * 4, 60);
    EXPECT_TRUE(scanner.Channel1().empty()); // a recorded peak replaces the episode event
}

TEST(EogMerging, JoinsRapidEventsLessThanHalfASecondApart) {
    // The first event ends at 1800 and the next rapid one starts at 2200, a gap of 400 ms, so they
    // become one that ends at 2800. The slow event between them neither prevents this nor changes.
    const std::vector<EogEvent> near = {{1, 1, 1000, 800}, {2, 1, 1900, 300}, {1, 1, 2200, 600}};
    const std::vector<EogEvent> joined = {{1, 1, 1000, 1800}, {2, 1, 1900, 300}};
    EXPECT_EQ(CEogEventMerger::Compact(near), joined);

    // The gap is exactly 500 ms, from 1800 to 2300, which is no longer close enough.
    const std::vector<EogEvent> apart = {{1, 1, 1000, 800}, {1, 1, 2300, 600}};
    EXPECT_EQ(CEogEventMerger::Compact(apart), apart);

    // A later event inside the earlier one never shortens it.
    const std::vector<EogEvent> inside = {{1, 1, 1000, 2000}, {1, 1, 1500, 200}};
    const std::vector<EogEvent> kept = {{1, 1, 1000, 2000}};
    EXPECT_EQ(CEogEventMerger::Compact(inside), kept);
}

TEST(EogMerging, MergesTheChannelsByStartWithChannelOneFirst) {
    const std::vector<EogEvent> one = {{1, 1, 1000, 100}, {2, 1, 5000, 100}};
    const std::vector<EogEvent> two = {{1, 2, 1000, 100}, {3, 2, 3000, 100}};
    // Both inputs are already in order of start. The two events at 1000 ms are both kept, with
    // channel one first.
    const std::vector<EogEvent> expected = {
        {1, 1, 1000, 100}, {1, 2, 1000, 100}, {3, 2, 3000, 100}, {2, 1, 5000, 100}};
    EXPECT_EQ(CEogEventMerger::Merge(one, two), expected);
}

TEST(EogSignalStore, FiltersBlocksAndRefusesPastItsCapacity) {
    CEogSignalStore store(10000);
    // Must live as long as the store is fed, because the store keeps only the pointer to the taps.
    const double taps[3] = {0.25, 0.5, 0.25};
    store.SetFilter(taps, 3);
    std::vector<unsigned short> block(7500, 32768);
    // A single spike of 400 shows the taps themselves: 0.25 * 400 = 100 on either side and 0.5 *
    // 400 = 200 in the middle.
    block[100] = 32768 + 400;
    ASSERT_TRUE(store.Feed(block.data(), block.data(), 7500));
    EXPECT_DOUBLE_EQ(store.F1()[99], 100.0);
    EXPECT_DOUBLE_EQ(store.F1()[100], 200.0);
    EXPECT_DOUBLE_EQ(store.F2()[101], 100.0);
    EXPECT_FALSE(store.Feed(block.data(), block.data(), 7500)); // 15000 > 10000
    // The refused block leaves no trace, so the next 2500 samples fill the night to exactly 10000
    // and are accepted. The block count covers accepted blocks only.
    EXPECT_EQ(store.Total(), 7500);
    EXPECT_TRUE(store.Feed(block.data(), block.data(), 2500));
    EXPECT_EQ(store.Total(), 10000);
    EXPECT_EQ(store.Blocks(), 2);
}

TEST(EogSignalStore, KeepsBlockEdgesUnfilteredAndRestartsTheBaselineEachBlock) {
    CEogSignalStore store;
    const std::vector<double> taps(101, 1.0 / 101.0);
    store.SetFilter(taps.data(), 101);
    std::vector<unsigned short> block(2000);
    for (int i = 0; i < 2000; ++i) {
        block[i] = static_cast<unsigned short>(32768 + (i % 2 == 0 ? 1000 : -1000));
    }
    ASSERT_TRUE(store.Feed(block.data(), block.data(), 2000));
    ASSERT_TRUE(store.Feed(block.data(), block.data(), 2000));
    EXPECT_EQ(store.F1()[49], -1000.0); // within 50 of the start: copied
    // The 101 samples from 0 to 100 hold 51 values of +1000 and 50 of -1000, which leaves 1000 /
    // 101.
    EXPECT_NEAR(store.F1()[50], 1000.0 / 101.0, 1e-9);
    EXPECT_EQ(store.F1()[1950], 1000.0);          // within 50 of the end: copied
    EXPECT_EQ(store.B()[2000], store.F1()[2000]); // the baseline starts again
    // The baseline is the mean of the block so far, here of +1000 and -1000.
    EXPECT_NEAR(store.B()[1], (store.F1()[0] + store.F1()[1]) / 2.0, 1e-9);
}

} // namespace
// Symmetric taps are folded; asymmetric ones are not. Both must match sums
// that add every tap in order, on random samples, for odd and even counts.
TEST(EogSignalStore, FilteredValuesMatchTapByTapSums) {
    // The fixed seed repeats the same samples and taps on every run, so a failure can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sample(0, 65535);
    std::uniform_real_distribution<double> tap(-0.5, 0.5);
    std::vector<unsigned short> block(1500);
    for (auto& v : block) {
        v = static_cast<unsigned short>(sample(rng));
    }
    for (int taps : {1, 2, 9, 70, 71, 101}) {
        for (bool symmetric : {true, false}) {
            std::vector<double> coeffs(taps);
            for (auto& c : coeffs) {
                c = tap(rng);
            }
            if (symmetric) {
                // Mirrors the first half onto the second. With an odd count the middle tap keeps
                // its own random value.
                for (int t = 0; t < taps / 2; ++t) {
                    coeffs[taps - 1 - t] = coeffs[t];
                }
            }
            CEogSignalStore store(2000);
            store.SetFilter(coeffs.data(), taps);
            ASSERT_TRUE(store.Feed(block.data(), block.data(), 1500));
            // Offset of the first sample under the taps. 101 taps reach from i - 50 to i + 50; 70
            // taps reach from i - 34 to i + 35, one further to the right. So end is 1465 for 70
            // taps, and the last window stops at sample 1499.
            const int lo = -((taps - 1) / 2);
            const int end = 1500 - taps / 2; // windows past it would leave the block
            for (int i = -lo; i < end; ++i) {
                double sum = 0.0;
                for (int t = 0; t < taps; ++t) {
                    // Tap t goes with sample i + lo + t, without reversal. Only asymmetric taps
                    // would reveal a reversed order.
                    sum += coeffs[t] * (block[i + lo + t] - 32768.0);
                }
                // Folding adds the terms in another order and so rounds differently; the tolerance
                // therefore grows with the size of the sum.
                ASSERT_NEAR(store.F1()[i], sum, 1e-9 * (1.0 + std::abs(sum)))
                    << "taps " << taps << (symmetric ? " symmetric" : "") << ", sample " << i;
            }
            // Samples whose window would leave the block are the centred input, bit for bit. With
            // one tap there are none and the loop does not run.
            for (int i = end; i < 1500; ++i) {
                ASSERT_EQ(store.F1()[i], block[i] - 32768.0) << "taps " << taps << ", sample " << i;
            }
        }
    }
}

} // namespace QEL::EogDetect::Test

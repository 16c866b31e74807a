/*
 * Checks that the ways of computing one FIR sum agree to the last bit. Each case draws repeatable
 * random taps and samples, computes the sums with a separate scalar reference, then compares
 * CFirKernel's Run and RunPlain and the vector variants the processor offers. The order of the
 * additions decides the last bits, so the reference must follow the same form, folded or in tap
 * order, that the kernel chose. Two further tests fix the meaning of the tap order and the
 * behaviour without taps or outputs.
 */
#include "detection/analysiscore/CFirKernel.h"
#include "detection/analysiscore/internal/CFirVariants.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace QEL::AnalysisCore {
namespace {

using Variant = CFirVariants::Variant;

// OneTapOffItsMirror is symmetric but for the last bit of one tap, the smallest difference that
// must still prevent folding.
enum class Taps { Symmetric, Asymmetric, OneTapOffItsMirror };

// `outputs` is the block length and picks the path through the vector code; `folding` lets a
// symmetric set be kept in tap order.
struct SumsCase {
    std::string name;
    int count;
    Taps taps;
    FirTapOrder order;
    int outputs;
    FirFolding folding = FirFolding::WhereSymmetric;
};

void PrintTo(const SumsCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<double> MakeTaps(const SumsCase& c, std::mt19937& rng) {
    std::uniform_real_distribution<double> tap(-0.7, 0.7);
    std::vector<double> taps(c.count);
    for (double& t : taps) {
        t = tap(rng);
    }
    if (c.taps != Taps::Asymmetric) {
        // Copies the first half onto the second in reverse; for an odd count the middle tap keeps
        // its own random value.
        for (int t = 0; t < c.count / 2; ++t) {
            taps[c.count - 1 - t] = taps[t];
        }
    }
    if (c.taps == Taps::OneTapOffItsMirror) {
        // The last tap equals taps[0] at this point, and all taps are below 1.0, so this moves it
        // up by exactly one representable step.
        taps[c.count - 1] = std::nextafter(taps[0], 1.0);
    }
    return taps;
}

// The sums in the order CFirKernel.h gives them, written independently of it.
std::vector<double> ReferenceSums(const std::vector<double>& taps, bool folded, FirTapOrder order,
                                  const std::vector<double>& x, int outputs) {
    const int count = static_cast<int>(taps.size());
    std::vector<double> out(outputs);
    for (int m = 0; m < outputs; ++m) {
        double s = 0.0;
        if (folded) {
            if (count % 2 != 0) {
                // The middle product starts the sum instead of being added at the end; moving it
                // would change the rounding.
                s = taps[count / 2] * x[m + count / 2];
            }
            for (int t = 0; t < count / 2; ++t) {
                // The two samples are added before the multiplication. Adding them in either order
                // gives the same bits, so the folded form needs no tap order.
                s += taps[t] * (x[m + t] + x[m + count - 1 - t]);
            }
        } else {
            for (int t = 0; t < count; ++t) {
                s += taps[t] * x[order == FirTapOrder::OldestFirst ? m + t : m + count - 1 - t];
            }
        }
        out[m] = s;
    }
    return out;
}

// Differences in the last bit, or in the sign of a zero, count.
void ExpectSameBits(const std::vector<double>& expected, const std::vector<double>& actual,
                    const std::string& what) {
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t m = 0; m < expected.size(); ++m) {
        // Comparing the doubles themselves would accept 0.0 for -0.0, hence the integer view of
        // the bits.
        ASSERT_EQ(std::bit_cast<uint64_t>(expected[m]), std::bit_cast<uint64_t>(actual[m]))
            << what << ", output " << m << ": " << expected[m] << " against " << actual[m];
    }
}

class FirKernelSums : public testing::TestWithParam<SumsCase> {};

TEST_P(FirKernelSums, EveryBuildGivesTheReferenceBitForBit) {
    const SumsCase& c = GetParam();
    // The seed depends only on the case's sizes, so a failing case repeats with the same data.
    std::mt19937 rng(static_cast<unsigned>(c.count * 131 + c.outputs));
    const std::vector<double> taps = MakeTaps(c, rng);
    // Sample sizes far apart, so the order of the additions shows in the bits.
    std::uniform_real_distribution<double> sample(-30000.0, 30000.0);
    std::vector<double> x(c.outputs + c.count - 1); // exact size: a read past the window is caught
    for (double& v : x) {
        v = sample(rng) * (rng() % 4 == 0 ? 1e-3 : 1.0);
    }
    const CFirKernel kernel(taps.data(), c.count, c.order, c.folding);
    // Folding needs both exact symmetry and permission from the case. The reference below takes
    // its form from the kernel, so this line is what catches a wrong choice.
    EXPECT_EQ(kernel.IsFolded(), c.taps == Taps::Symmetric && c.folding == FirFolding::WhereSymmetric);
    const std::vector<double> expected = ReferenceSums(taps, kernel.IsFolded(), c.order, x, c.outputs);

    std::vector<double> out(c.outputs);
    kernel.Run(x.data(), c.outputs, out.data());
    ExpectSameBits(expected, out, "Run");
    kernel.RunPlain(x.data(), c.outputs, out.data());
    ExpectSameBits(expected, out, "RunPlain");

    // CFirVariants is called directly below and takes the form as given, so the kernel's choice is
    // repeated here.
    const FirForm form = kernel.IsFolded()                     ? FirForm::Folded
                         : c.order == FirTapOrder::OldestFirst ? FirForm::OldestFirst
                                                               : FirForm::NewestFirst;
    for (const auto& [variant, name] :
         {std::pair{Variant::Baseline, "baseline vectors"}, std::pair{Variant::Avx2, "AVX2 vectors"}}) {
        // An unavailable variant runs as Plain, so without this skip the comparison would pass
        // without any AVX2 code having run.
        if (!CFirVariants::IsAvailable(variant)) {
            continue;
        }
        // The -1.0 fill makes an output that the variant fails to write stand out.
        std::vector<double> built(c.outputs, -1.0);
        CFirVariants::Run(variant, form, taps.data(), c.count, x.data(), c.outputs, built.data());
        ExpectSameBits(expected, built, name);
    }
}

// The block lengths steer the paths in CFirVariants. AVX2 takes 32 outputs per full block and the
// baseline 16. With 35 outputs AVX2 runs one block at 0 and a second at 3, recomputing 29 outputs.
// With 13 it falls back to single vectors of 4 at 0, 4 and 8, then one at 9. With 3 AVX2 has to
// use the scalar sums while the baseline still fits vectors of 2, and with 1 both are scalar.
INSTANTIATE_TEST_SUITE_P(
    TapsAndBlocks, FirKernelSums,
    testing::Values(SumsCase{"Odd33LongBlock", 33, Taps::Symmetric, FirTapOrder::NewestFirst, 1000},
                    SumsCase{"Odd101PageBlock", 101, Taps::Symmetric, FirTapOrder::OldestFirst, 7500},
                    SumsCase{"Odd71OneSecond", 71, Taps::Symmetric, FirTapOrder::NewestFirst, 250},
                    SumsCase{"Even70", 70, Taps::Symmetric, FirTapOrder::OldestFirst, 333},
                    SumsCase{"Even2", 2, Taps::Symmetric, FirTapOrder::NewestFirst, 37},
                    SumsCase{"SingleTap", 1, Taps::Symmetric, FirTapOrder::OldestFirst, 19},
                    SumsCase{"ShortBlockOfOne", 33, Taps::Symmetric, FirTapOrder::NewestFirst, 1},
                    SumsCase{"ShortBlockBelowOneVector", 33, Taps::Symmetric, FirTapOrder::NewestFirst, 3},
                    SumsCase{"ShortBlockOfFewVectors", 33, Taps::Symmetric, FirTapOrder::NewestFirst, 13},
                    SumsCase{"BlockJustPastWholeRuns", 33, Taps::Symmetric, FirTapOrder::NewestFirst, 35},
                    SumsCase{"AsymmetricOldestFirst", 31, Taps::Asymmetric, FirTapOrder::OldestFirst, 301},
                    SumsCase{"AsymmetricNewestFirst", 31, Taps::Asymmetric, FirTapOrder::NewestFirst, 301},
                    SumsCase{"AsymmetricEvenShort", 6, Taps::Asymmetric, FirTapOrder::NewestFirst, 5},
                    SumsCase{"OneTapOffItsMirror", 33, Taps::OneTapOffItsMirror, FirTapOrder::NewestFirst,
                             260},
                    SumsCase{"SymmetricKeptInTapOrder", 33, Taps::Symmetric, FirTapOrder::NewestFirst, 77,
                             FirFolding::Never}),
    [](const testing::TestParamInfo<SumsCase>& info) { return info.param.name; });

// Output 2 covers samples 2 to 4, so the impulse is the newest sample in its window. OldestFirst
// meets it with the last tap, 3, and NewestFirst with the first, 1. By output 4 the impulse is the
// oldest sample and the two swap.
TEST(FirKernel, TapOrderDecidesWhichEndOfTheWindowMeetsTheFirstTap) {
    const std::vector<double> taps = {1.0, 2.0, 3.0};
    // An impulse at sample 4: each output shows which tap met it.
    std::vector<double> x(8 + 2, 0.0);
    x[4] = 1.0;
    std::vector<double> oldest(8);
    std::vector<double> newest(8);
    CFirKernel(taps.data(), 3, FirTapOrder::OldestFirst).Run(x.data(), 8, oldest.data());
    CFirKernel(taps.data(), 3, FirTapOrder::NewestFirst).Run(x.data(), 8, newest.data());
    EXPECT_EQ(oldest, (std::vector<double>{0, 0, 3, 2, 1, 0, 0, 0}));
    EXPECT_EQ(newest, (std::vector<double>{0, 0, 1, 2, 3, 0, 0, 0}));
}

// Three ways to have nothing to do: null taps, a count of 0, and 0 outputs. The 38 outputs are
// what 40 samples allow with 3 taps. Null taps must also reset the count, so Count() gives 0
// although 3 was passed.
TEST(FirKernel, WithoutTapsOrOutputsWritesNothing) {
    const std::vector<double> x(40, 5.0);
    std::vector<double> out(40, -1.0);
    const std::vector<double> taps(3, 1.0);
    CFirKernel(nullptr, 3, FirTapOrder::OldestFirst).Run(x.data(), 38, out.data());
    CFirKernel(taps.data(), 0, FirTapOrder::OldestFirst).Run(x.data(), 38, out.data());
    CFirKernel(taps.data(), 3, FirTapOrder::OldestFirst).Run(x.data(), 0, out.data());
    EXPECT_EQ(out, std::vector<double>(40, -1.0));
    EXPECT_EQ(CFirKernel(nullptr, 3, FirTapOrder::OldestFirst).Count(), 0);
}

} // namespace
} // namespace QEL::AnalysisCore

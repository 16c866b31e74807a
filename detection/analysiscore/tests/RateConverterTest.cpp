// Rate conversion: a tone in the band keeps its amplitude and its time at
// every rate an imported channel may have, what lies above the new Nyquist
// frequency does not fold back, stored samples keep their zero, and the
// vector builds give the plain filter's outputs.
#include "detection/analysiscore/CRateConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace QEL::AnalysisCore {
namespace {

std::vector<double> Tone(int rate, double hz, double seconds) {
    std::vector<double> x(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 1000.0 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    return x;
}

// Largest deviation from the tone at the output instants, away from both ends.
double WorstError(const std::vector<double>& y, int rate, double hz) {
    double worst = 0.0;
    for (std::size_t k = rate; k + rate < y.size(); ++k)
        worst = std::max(worst, std::abs(y[k] - 1000.0 * std::sin(2.0 * std::numbers::pi * hz *
                                                                  static_cast<double>(k) / rate)));
    return worst;
}

struct RateCase {
    std::string name;
    int from;
    int to;
};

std::ostream& operator<<(std::ostream& os, const RateCase& c) {
    return os << c.name;
}

class RateConverterTest : public testing::TestWithParam<RateCase> {};

TEST_P(RateConverterTest, ToneInTheBandKeepsItsAmplitudeAndTime) {
    const RateCase& c = GetParam();
    const CRateConverter converter(c.from, c.to);
    ASSERT_TRUE(converter.IsUsable());
    for (const double hz : {0.5, 5.0, 30.0}) {
        std::vector<double> y;
        converter.Run(Tone(c.from, hz, 10.0).data(), static_cast<std::size_t>(c.from * 10), y);
        EXPECT_EQ(y.size(), converter.OutputCount(static_cast<std::size_t>(c.from * 10)));
        EXPECT_EQ(y.size(), static_cast<std::size_t>(c.to * 10));
        // 1 % of the amplitude; a shift of one output sample would be far more at 30 Hz.
        EXPECT_LT(WorstError(y, c.to, hz), 10.0) << hz << " Hz";
    }
}

TEST_P(RateConverterTest, ToneAboveTheNewNyquistDoesNotFoldBack) {
    const RateCase& c = GetParam();
    // Upsampling: no tone of the input lies above the new Nyquist frequency.
    if (c.from <= c.to)
        return;
    // Halfway between the two Nyquist frequencies, at most 10 % above the new one.
    const double hz = std::min(0.25 * (c.from + c.to), 0.55 * c.to);
    const CRateConverter converter(c.from, c.to);
    std::vector<double> y;
    converter.Run(Tone(c.from, hz, 10.0).data(), static_cast<std::size_t>(c.from * 10), y);
    double peak = 0.0;
    for (std::size_t k = c.to; k + c.to < y.size(); ++k)
        peak = std::max(peak, std::abs(y[k]));
    EXPECT_LT(peak, 10.0);
}

// Broadband input, so every tap and every phase counts: whole blocks, a block
// longer than one stretch of outputs with an odd tail, and blocks shorter than
// the filter, whose every output holds both ends.
TEST_P(RateConverterTest, VectorBuildsGiveThePlainFilterOfTheSameTapsAtEveryLength) {
    const RateCase& c = GetParam();
    const CRateConverter converter(c.from, c.to);
    std::mt19937 rng(static_cast<unsigned>(c.from * 7919 + c.to));
    std::uniform_real_distribution<double> value(-3000.0, 3000.0);
    std::uniform_int_distribution<int> stored(0, 65535);
    for (const std::size_t count : {std::size_t{1}, std::size_t{5}, static_cast<std::size_t>(c.from),
                                    static_cast<std::size_t>(c.from) * 10 + 7}) {
        std::vector<double> x(count);
        std::vector<std::uint16_t> s(count);
        for (std::size_t i = 0; i < count; ++i) {
            x[i] = value(rng);
            s[i] = static_cast<std::uint16_t>(stored(rng));
        }
        std::vector<double> plain;
        std::vector<double> widest;
        std::vector<double> baseline;
        converter.Run(x.data(), count, plain, RateSums::Plain);
        converter.Run(x.data(), count, widest);
        converter.Run(x.data(), count, baseline, RateSums::Baseline);
        ASSERT_EQ(plain.size(), converter.OutputCount(count)) << count;
        ASSERT_EQ(widest.size(), plain.size()) << count;
        for (std::size_t k = 0; k < plain.size(); ++k)
            ASSERT_NEAR(widest[k], plain[k], 1e-8) << count << " samples, output " << k;
        // The same order of sums on every processor.
        EXPECT_EQ(baseline, widest) << count;

        std::vector<std::uint16_t> plainStored;
        std::vector<std::uint16_t> widestStored;
        std::vector<std::uint16_t> baselineStored;
        converter.Run(s.data(), count, plainStored, RateSums::Plain);
        converter.Run(s.data(), count, widestStored);
        converter.Run(s.data(), count, baselineStored, RateSums::Baseline);
        EXPECT_EQ(widestStored, plainStored) << count;
        EXPECT_EQ(baselineStored, plainStored) << count;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, RateConverterTest,
    testing::Values(RateCase{"From256To250", 256, 250}, RateCase{"From250To256", 250, 256},
                    RateCase{"From200To250", 200, 250}, RateCase{"From500To200", 500, 200},
                    RateCase{"From512To250", 512, 250}, RateCase{"From4000To250", 4000, 250},
                    RateCase{"From4000To2000", 4000, 2000}, RateCase{"From100To250", 100, 250},
                    RateCase{"From1000To333", 1000, 333}),
    [](const testing::TestParamInfo<RateCase>& info) { return info.param.name; });

TEST(RateConverterEdgesTest, StoredSamplesKeepTheirLevelUpToBothEndsAndTheSameRateCopies) {
    const std::vector<std::uint16_t> level(2560, 30000);
    std::vector<std::uint16_t> y;
    CRateConverter(256, 250).Run(level.data(), level.size(), y);
    ASSERT_EQ(y.size(), 2500u);
    EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](std::uint16_t v) { return v == 30000; }));

    const std::vector<std::uint16_t> rails{0, 65535, 0, 65535, 0, 65535, 0, 65535};
    CRateConverter(8, 7).Run(rails.data(), rails.size(), y);
    EXPECT_EQ(y.size(), 7u); // every value held within the stored range

    CRateConverter(250, 250).Run(rails.data(), rails.size(), y);
    EXPECT_EQ(y, rails);

    const CRateConverter none(0, 250);
    EXPECT_FALSE(none.IsUsable());
    none.Run(rails.data(), rails.size(), y);
    EXPECT_TRUE(y.empty());
    EXPECT_EQ(CRateConverter(256, 250).OutputCount(921600), 900000u);
}

} // namespace
} // namespace QEL::AnalysisCore

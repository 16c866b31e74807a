// The passes' filter chain at every rate: the stages and delays it builds and
// where its notch sits.

#include "tools/src/detect-eval/CPassFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using QEL::Tools::DetectEval::ChannelFilter;
using QEL::Tools::DetectEval::CPassFilter;

namespace {

// Amplitude out of the chain for a sine of `hz` (8000 around 32768, six
// seconds), over the middle half of the output.
double Gain(const CPassFilter& filter, int rate, double hz) {
    std::vector<std::uint16_t> in(static_cast<std::size_t>(6 * rate));
    for (std::size_t k = 0; k < in.size(); ++k)
        in[k] = static_cast<std::uint16_t>(
            std::lround(32768.0 + 8000.0 * std::sin(2.0 * std::numbers::pi * hz * k / rate)));
    std::vector<std::uint16_t> out;
    if (!filter.Handle(in, out) || out.size() < 8)
        return -1.0;
    const std::size_t from = out.size() / 4;
    const std::size_t to = out.size() * 3 / 4;
    double mean = 0.0;
    for (std::size_t k = from; k < to; ++k)
        mean += out[k];
    mean /= static_cast<double>(to - from);
    double power = 0.0;
    for (std::size_t k = from; k < to; ++k)
        power += (out[k] - mean) * (out[k] - mean);
    return std::sqrt(2.0 * power / static_cast<double>(to - from)) / 8000.0;
}

struct PassCase {
    int rate;
    int mains;
    double lowPassHz;
    int delay;
    std::size_t warnings;
    bool notched; // a notch at the mains frequency
};

class PassFilterRateTest : public testing::TestWithParam<PassCase> {};

TEST_P(PassFilterRateTest, StagesDelayAndNotchFollowTheRate) {
    const PassCase& c = GetParam();
    ChannelFilter channel;
    channel.notch = true;
    channel.highPassHz = 0.3;
    channel.lowPassHz = c.lowPassHz;
    const CPassFilter filter(channel, c.rate, c.mains);
    EXPECT_EQ(filter.Delay(), c.delay);
    EXPECT_EQ(filter.Warnings().size(), c.warnings);
    EXPECT_EQ(filter.ReadAheadMs(), (c.delay + c.rate - 1) / c.rate * 1000);
    if (c.notched) {
        ChannelFilter notchOnly;
        notchOnly.notch = true;
        const CPassFilter notch(notchOnly, c.rate, c.mains);
        EXPECT_LT(Gain(notch, c.rate, c.mains), 0.1);
        EXPECT_NEAR(Gain(notch, c.rate, c.mains - 12.0), 1.0, 0.06);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, PassFilterRateTest,
                         testing::Values(PassCase{250, 50, 35.0, 71 + 101, 0, true},
                                         PassCase{256, 50, 35.0, 73 + 103, 0, true},
                                         PassCase{500, 60, 35.0, 143 + 203, 0, true},
                                         PassCase{4000, 50, 100.0, 1137 + 1617, 0, true},
                                         // 60 + 4 Hz above 62, a 70 Hz low-pass above half of 124 Hz.
                                         PassCase{124, 60, 70.0, 51, 2, false},
                                         // The fixed notch, no band at 25 Hz: a read-ahead passes refuse.
                                         PassCase{25, 50, 5.0, 71, 0, false}),
                         [](const testing::TestParamInfo<PassCase>& info) {
                             return std::to_string(info.param.rate) + "Hz";
                         });

} // namespace

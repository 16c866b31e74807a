// The detectors' time base: samples over rate, and missing blocks that keep
// the rest of the night in place.
#include "detection/analysiscore/CChannelClock.h"

#include <gtest/gtest.h>

namespace QEL::AnalysisCore {
namespace {

TEST(ChannelClock, CountsSamplesOverTheRateAndJumpsOverMissingStretches) {
    CChannelClock clock(50.0);
    EXPECT_DOUBLE_EQ(clock.Now(), 0.0);
    clock.AdvanceSamples(180000);
    EXPECT_DOUBLE_EQ(clock.Now(), 3600.0);
    EXPECT_DOUBLE_EQ(clock.TimeOf(25), 3600.5);
    clock.AdvanceSeconds(3600.0);
    clock.AdvanceSamples(-5); // ignored
    clock.AdvanceSamples(100);
    EXPECT_DOUBLE_EQ(clock.Now(), 7202.0);
    clock.Reset();
    EXPECT_DOUBLE_EQ(clock.Now(), 0.0);
    EXPECT_DOUBLE_EQ(CChannelClock(-1.0).Rate(), 1.0);
}

TEST(ChannelClock, ACallLastsAsLongAsItsLongestRecordOrOneBlockWhenAllAreEmpty) {
    const double some[] = {0.0, 3600.0, 3599.0};
    EXPECT_DOUBLE_EQ(CChannelClock::CallSeconds(some, 3), 3600.0);
    const double none[] = {0.0, 0.0};
    EXPECT_DOUBLE_EQ(CChannelClock::CallSeconds(none, 2), 3600.0);
    EXPECT_DOUBLE_EQ(CChannelClock::CallSeconds(nullptr, 0), 3600.0);
    const double lastBlock[] = {1234.5};
    EXPECT_DOUBLE_EQ(CChannelClock::CallSeconds(lastBlock, 1), 1234.5);
}

} // namespace
} // namespace QEL::AnalysisCore

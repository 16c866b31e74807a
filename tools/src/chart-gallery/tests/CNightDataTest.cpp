// The made-up night of the chart gallery: its runs cover the whole night.

#include "tools/src/chart-gallery/CNightData.h"

#include <gtest/gtest.h>

namespace {

using QEL::VY7::ReportCharts::_ReportChartsVirtualInfo;

// Runs that follow each other without gap or overlap from 0 to the end.
void ExpectCoverage(const std::vector<_ReportChartsVirtualInfo>& runs, int durationMs) {
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().startMs, 0.0);
    for (std::size_t i = 1; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].startMs, runs[i - 1].endMs) << "run " << i;
        EXPECT_LT(runs[i].startMs, runs[i].endMs) << "run " << i;
    }
    EXPECT_EQ(runs.back().endMs, static_cast<double>(durationMs));
}

TEST(CNightData, StageAndBodyPositionRunsCoverTheWholeNight) {
    for (const int hours : {1, 8, 12}) {
        SCOPED_TRACE(hours);
        const CNightData night(hours, 20240305);
        ASSERT_EQ(night.DurationMs(), hours * 3600 * 1000);
        ExpectCoverage(night.StageRuns(), night.DurationMs());
        ExpectCoverage(night.PositionRuns(), night.DurationMs());
        EXPECT_EQ(night.SpO2().size(), static_cast<std::size_t>(hours) * 3600);
    }
}

} // namespace

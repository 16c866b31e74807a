/*
 * Checks two table-like rules: the time span a report covers, computed from range rows and lights
 * markers, and the list of panes each device model gets.
 */
#include "analysis/app/PaneSpecs.h"
#include "analysis/shell/ReportWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::App;

namespace {
constexpr std::uint32_t kTenHoursMs = 10u * 3600u * 1000u;
}

TEST(ReportWindow, NarrowedByTheOneRangeRow) {
    struct Case {
        const char* name;
        std::vector<ReportRangeRow> rows;
        std::optional<std::int64_t> off;
        std::optional<std::int64_t> on;
        std::uint32_t recordEnd;
        std::uint32_t start;
        std::uint32_t end;
    };
    // An epoch lasts 30000 ms. With "1" in the first column the row's epochs count and markers are
    // ignored: 1 to 100 gives 0 to 3000000, and 3 to 2000 starts at 60000 and is cut at the record
    // end. With "0" the markers count, widened to whole epochs: 95500 gives 90000 as start and
    // 120000 as end. Without markers, or with no row or two rows, the full span from 1000 stays.
    const Case cases[] = {
        {"user epochs", {{"1", "1", "100"}}, 95500, 95500, kTenHoursMs, 0, 3000000},
        {"user epochs past the end", {{"1", "3", "2000"}}, {}, {}, 1000000, 60000, 1000000},
        {"user epoch 0 starts at 0", {{"1", "0", "2"}}, {}, {}, kTenHoursMs, 0, 60000},
        {"lights markers", {{"0", "0", "0"}}, 95500, 95500, kTenHoursMs, 90000, 120000},
        {"lights on after the end", {{"0", "", ""}}, 95500, 95500, 100000, 90000, 100000},
        {"no markers", {{"0", "", ""}}, {}, {}, kTenHoursMs, 1000, kTenHoursMs},
        {"no row", {}, 95500, 95500, kTenHoursMs, 1000, kTenHoursMs},
        {"two rows", {{"1", "1", "2"}, {"1", "3", "4"}}, {}, {}, kTenHoursMs, 1000, kTenHoursMs},
    };
    for (const Case& c : cases) {
        const ReportWindowSpan span = ComputeReportWindow(1000, c.recordEnd, c.rows, c.off, c.on);
        EXPECT_EQ(span.startMs, c.start) << c.name;
        EXPECT_EQ(span.endMs, c.end) << c.name;
    }
}

TEST(PaneSpecs, ModelsGetTheirPanes) {
    auto ids = [](const std::string& model) {
        std::vector<UINT> out;
        for (const PaneSpec& pane : PanesOfModel(model))
            out.push_back(pane.paneId);
        return out;
    };
    // The order of the ids is compared too, not just which panes are present.
    EXPECT_EQ(ids("J8 Pro"), (std::vector<UINT>{PANE_PROPERTIES, PANE_VIDEO, PANE_EVENT, PANE_MARKER,
                                                PANE_TREND, PANE_HRV}));
    EXPECT_EQ(ids("RQ-600A"), (std::vector<UINT>{PANE_PROPERTIES, PANE_EVENT, PANE_MARKER, PANE_TREND}));
    EXPECT_EQ(ids("J8"),
              (std::vector<UINT>{PANE_PROPERTIES, PANE_VIDEO, PANE_EVENT, PANE_MARKER, PANE_TREND}));
    EXPECT_EQ(ids("J8 Plus").back(), PANE_HRV);
}

// The one-to-one matching and the report rows of detect-eval.
#include "tools/src/detect-eval/CEventMatcher.h"
#include "tools/src/detect-eval/CReportTable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace QEL::Tools::DetectEval {
namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Intervals are written {start, end, channel}, and an expected pair is (index in truth, index in
// found). In LongDetectionTakesItsLargestOverlap the pair {1, 0} is therefore the second planted
// event with the first detection.
struct MatchCase {
    std::string name;
    std::vector<Interval> truth;
    std::vector<Interval> found;
    Pairs expected;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

class EventMatching : public testing::TestWithParam<MatchCase> {};

// The pair lists are compared as vectors, so their order counts too: FoundEventsInAnyOrder expects
// them by rising truth index although the detections come the other way round.
TEST_P(EventMatching, PairsEachEventWithAtMostOneOther) {
    EXPECT_EQ(CEventMatcher::Match(GetParam().truth, GetParam().found), GetParam().expected);
}

// The sizes behind two cases: the long detection 5-30 covers 5 of the first event and 18 of the
// second, so it takes index 1. For the equal overlaps both detections share 5 with 10-20, but
// their onsets lie 10 and 5 away, so the second wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventMatching,
    testing::Values(
        MatchCase{"OverlapMatches", {{0, 10, 0}}, {{5, 20, 0}}, {{0, 0}}},
        MatchCase{"ContactIsNoOverlap", {{0, 10, 0}}, {{10, 20, 0}}, {}},
        // One long detection over two planted events takes the one it covers most.
        MatchCase{"LongDetectionTakesItsLargestOverlap", {{0, 10, 0}, {12, 40, 0}}, {{5, 30, 0}}, {{1, 0}}},
        // Two detections in one planted event: the larger overlap wins, the other is false.
        MatchCase{"SplitDetectionMatchesOnce", {{0, 30, 0}}, {{0, 10, 0}, {12, 30, 0}}, {{0, 1}}},
        // Equal overlaps: the closer onset wins.
        MatchCase{"EqualOverlapsGoToTheCloserOnset", {{10, 20, 0}}, {{0, 15, 0}, {15, 40, 0}}, {{0, 1}}},
        MatchCase{"OnlyWithinTheSameChannel", {{0, 10, 770}}, {{0, 10, 1025}, {2, 8, 770}}, {{0, 1}}},
        MatchCase{"FoundEventsInAnyOrder",
                  {{0, 10, 0}, {100, 110, 0}},
                  {{101, 109, 0}, {1, 9, 0}},
                  {{0, 1}, {1, 0}}}),
    [](const testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

// Three pairs match here. The planted event at 300 is missed, and the detections at 500 and 600
// are false.
TEST(EventReport, SummarisesCountsQuotientsTheOnsetErrorsAndTheMeanEndError) {
    const RowStats row =
        CEventMatcher::Compare("apnea", {{0, 10, 0}, {100, 110, 0}, {200, 210, 0}, {300, 310, 0}},
                               {{2, 9, 0}, {99, 112, 0}, {209, 220, 0}, {500, 510, 0}, {600, 610, 0}});
    EXPECT_EQ(row.truth, 4);
    EXPECT_EQ(row.found, 5);
    EXPECT_EQ(row.matched, 3);
    EXPECT_DOUBLE_EQ(*row.sensitivity, 0.75);
    EXPECT_DOUBLE_EQ(*row.ppv, 0.6);
    // F1 is twice the matches over all events on both sides: 2 x 3 / (4 + 5).
    EXPECT_DOUBLE_EQ(*row.f1, 6.0 / 9.0);
    // Errors 2, -1, 9: the median hides the late one, the mean does not.
    EXPECT_DOUBLE_EQ(*row.onsetMs, 2.0);
    EXPECT_DOUBLE_EQ(*row.meanOnsetMs, 10.0 / 3.0);
    // End errors -1, 2, 10: a detection smeared past the end shows there.
    EXPECT_DOUBLE_EQ(*row.meanEndMs, 11.0 / 3.0);
    // The last two columns are the median and the mean onset error. The mean end error of 3.67 has
    // no column.
    EXPECT_EQ(CReportTable::Line(row), "apnea 4 5 3 0.750 0.600 0.667 2 3.3");
}

TEST(EventReport, ListsMissedAndFalseEventsWhenAsked) {
    std::vector<std::string> listing;
    CEventMatcher::Compare("snore", {{0, 10, 0}, {50, 60, 0}}, {{1, 9, 0}, {80, 85, 0}}, &listing);
    // Each entry gives the onset and then the length, not the end: 50-60 is listed as "50 10".
    EXPECT_EQ(listing, (std::vector<std::string>{"missed snore 50 10", "false snore 80 5"}));
}

TEST(EventReport, LeavesQuotientsWithoutEventsEmpty) {
    const RowStats none = CEventMatcher::Compare("dropout", {}, {});
    // Without events a quotient has no value, which keeps it apart from a real 0; the report
    // prints a dash for it.
    EXPECT_FALSE(none.sensitivity.has_value());
    EXPECT_FALSE(none.ppv.has_value());
    EXPECT_FALSE(none.onsetMs.has_value());
    EXPECT_FALSE(none.meanOnsetMs.has_value());
    EXPECT_FALSE(none.meanEndMs.has_value());
    EXPECT_EQ(CReportTable::Line(none), "dropout 0 0 0 - - - - -");
    FamilyReport report;
    report.rows.push_back(none);
    // Preface lines go out unchanged ahead of the column header.
    report.preface.push_back("limits CODE:UPPER:LOWER 21:100:0");
    EXPECT_EQ(
        CReportTable::Text(report),
        "limits CODE:UPPER:LOWER 21:100:0\nkind truth found matched sensitivity ppv f1 onset_ms mean_ms\n"
        "dropout 0 0 0 - - - - -\n");
}

} // namespace
} // namespace QEL::Tools::DetectEval

// Event spans: order, merging, plausible lengths, overlap tests.
#include "detection/analysiscore/CEventList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace QEL::AnalysisCore {
namespace {

std::vector<Span> Spans(const CEventList& list) {
    return list.Items();
}

TEST(EventList, KeepsStartOrderWhateverTheOrderOfAdding) {
    CEventList list;
    list.Add(10, 12, 1);
    list.Add(2, 3, 2);
    list.Add(5, 9, 4);
    list.Add(7, 6); // ends before it starts
    list.Add(std::nan(""), 4);
    EXPECT_EQ(Spans(list), (std::vector<Span>{{2, 3, 2}, {5, 9, 4}, {10, 12, 1}}));
}

TEST(EventList, MergesSpansCloserThanTheGapAndCombinesTheirFlags) {
    CEventList list;
    list.Add(0, 2, 1);
    list.Add(2.5, 3, 2);   // 0.5 after: joins at gap 1
    list.Add(4, 5, 4);     // exactly 1 after: stays apart
    list.Add(4.5, 4.6, 8); // inside the one before
    list.Merge(1.0);
    EXPECT_EQ(Spans(list), (std::vector<Span>{{0, 3, 3}, {4, 5, 12}}));
}

TEST(EventList, KeepsOnlyPlausibleDurationsAndDropsTheFinishedHistory) {
    CEventList list;
    list.Add(0, 0.2);
    list.Add(1, 2);
    list.Add(3, 9);
    list.Add(10, 15);
    list.KeepDurations(0.3, 5.0);
    EXPECT_EQ(Spans(list), (std::vector<Span>{{1, 2, 0}, {10, 15, 0}}));
    list.DropEndingBy(2.0);
    EXPECT_EQ(Spans(list), (std::vector<Span>{{10, 15, 0}}));
}

TEST(EventList, TellsOverlapButNotMereContact) {
    CEventList list;
    list.Add(0, 100); // a long span found from far after its start
    list.Add(200, 210);
    EXPECT_TRUE(list.Overlaps(99, 101));
    EXPECT_TRUE(list.Overlaps(205, 206));
    EXPECT_FALSE(list.Overlaps(100, 200)); // touches both ends only
    EXPECT_FALSE(list.Overlaps(300, 400));
    EXPECT_DOUBLE_EQ(list.OverlapWith(90, 205), 15.0);
    EXPECT_DOUBLE_EQ(CEventList::Overlap({0, 10, 0}, {5, 20, 0}), 5.0);
    EXPECT_DOUBLE_EQ(CEventList::Overlap({0, 10, 0}, {11, 20, 0}), 0.0);
}

} // namespace
} // namespace QEL::AnalysisCore

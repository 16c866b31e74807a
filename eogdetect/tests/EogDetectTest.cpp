// The detector through its exported interface, on synthetic nights.
#include "eogdetect/CEogDetectorHandle.h"
#include "eogdetect/tests/CSyntheticEog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace QEL::EogDetect::Test {
namespace {

// One 30 s block at 250 samples per second. It equals the step in which Detect feeds the night and
// the largest count one call accepts, so kBlock + 1 serves below as the first refused size.
constexpr int kBlock = 7500;

// What was drawn into a night. The tests compare it with the events, which are in milliseconds, so
// positions are multiplied by 4 (one sample at 250 Hz lasts 4 ms).
struct Movement {
    enum Kind { Rapid, Slow } kind;
    int onset;   // sample
    int samples; // length
};

// The event that reports a movement: a rapid one starts within 100 ms of the
// onset; a slow one is reported for the 2-s analysis windows it falls into, so
// its event starts up to one window before the onset and overlaps it.
bool Reports(const EogEvent& event, const Movement& movement) {
    const int onsetMs = movement.onset * 4;
    const int endMs = (movement.onset + movement.samples) * 4;
    if (movement.kind == Movement::Rapid) {
        // Only the start is checked for a rapid movement. An onset at sample 2250 is 9000 ms, so
        // starts from 8900 to 9100 ms pass.
        return event.subtype == 1 && std::abs(event.start - onsetMs) <= 100;
    }
    // Overlap with open ends: an event that stops exactly at the onset, or starts exactly at the
    // end, does not count.
    return event.subtype == 2 && event.start + event.duration > onsetMs && event.start < endMs;
}

// Any event must lie in the analysis windows around a movement (2 s either
// side), and rapid events only around rapid movements.
bool Explained(const EogEvent& event, const Movement& movement) {
    const int fromMs = movement.onset * 4 - 2000;
    const int toMs = (movement.onset + movement.samples) * 4 + 2000;
    // The whole event must fit. The movement at sample 2250 with 140 samples allows 7000 to 11560
    // ms.
    const bool near = event.start >= fromMs && event.start + event.duration <= toMs;
    // One-sided on purpose: a slow or other event near a rapid movement is tolerated, a rapid
    // event near a slow one is not.
    return near && (event.subtype != 1 || movement.kind == Movement::Rapid);
}

TEST(EogDetection, FindsRapidAndSlowMovementsAtTheirTimesAndNothingElse) {
    // A rapid movement covers 140 samples: 50 of swing, a gap of 10 and 80 of undershoot. The
    // movements lie far enough apart that their 2 s margins do not overlap, so an event can be
    // explained by one movement at most.
    const std::vector<Movement> movements = {
        {Movement::Rapid, 2250, 140}, {Movement::Rapid, 6250, 140},  {Movement::Slow, 10100, 400},
        {Movement::Slow, 15200, 350}, {Movement::Rapid, 20300, 140}, {Movement::Rapid, 26100, 140},
    };
    CSyntheticEog night(4 * kBlock);
    for (const Movement& m : movements) {
        if (m.kind == Movement::Rapid) {
            night.AddRapid(m.onset);
        } else {
            night.AddSlow(m.onset, m.samples);
        }
    }
    CEogDetectorHandle detector;
    const std::vector<EogEvent> events = night.Detect(detector.get());

    for (const Movement& m : movements) {
        bool found = false;
        for (const EogEvent& e : events) {
            found = found || Reports(e, m);
        }
        EXPECT_TRUE(found) << "movement at sample " << m.onset;
    }
    // The reverse check: the first loop catches missed movements, this one catches events that no
    // movement accounts for.
    for (const EogEvent& e : events) {
        bool explained = false;
        for (const Movement& m : movements) {
            explained = explained || Explained(e, m);
        }
        EXPECT_TRUE(explained) << "event subtype " << e.subtype << " at " << e.start << " ms";
        EXPECT_EQ(e.channel, 1);
    }
}

TEST(EogDetection, FindsNothingInFlatOrInPhaseChannels) {
    CSyntheticEog flat(2 * kBlock);
    CEogDetectorHandle first;
    EXPECT_TRUE(flat.Detect(first.get()).empty());

    // The same deflections on both channels (correlation +1) are no eye movement.
    CSyntheticEog inPhase(2 * kBlock);
    inPhase.AddRapid(2250);
    inPhase.AddSlow(6100, 400);
    // Has to follow the Add calls, because each of them writes opposite signs to the two channels.
    // Copied earlier, the movements would stay mirrored.
    inPhase.CopyFirstToSecond();
    CEogDetectorHandle second;
    EXPECT_TRUE(inPhase.Detect(second.get()).empty());
}

struct TailCase {
    std::string name;
    int onset;
    bool detected;
};

// GoogleTest finds this by argument lookup and shows the name in its output instead of the raw
// bytes of the struct.
void PrintTo(const TailCase& c, std::ostream* os) {
    *os << c.name;
}

class EogNightEnd : public testing::TestWithParam<TailCase> {};

// In a night of 15000 samples, onset 14350 ends 510 samples before the end and is found. Onset
// 14850 is drawn completely, up to sample 14989, but starts after sample 14800 and must give no
// event.
TEST_P(EogNightEnd, TheLastTwoHundredSamplesAreNeverScanned) {
    CSyntheticEog night(2 * kBlock);
    night.AddRapid(GetParam().onset);
    CEogDetectorHandle detector;
    EXPECT_EQ(!night.Detect(detector.get()).empty(), GetParam().detected);
}

// The names become part of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Onsets, EogNightEnd,
                         testing::Values(TailCase{"WellBeforeTheEnd", 2 * kBlock - 650, true},
                                         TailCase{"InTheLastTwoHundred", 2 * kBlock - 150, false}),
                         [](const testing::TestParamInfo<TailCase>& info) { return info.param.name; });

TEST(EogResult, IsTheSameOnEveryCall) {
    CSyntheticEog night(kBlock);
    night.AddRapid(2250);
    // 10 s after the first movement, too far for the two rapid events to be joined, so exactly two
    // are expected.
    night.AddRapid(4750);
    CEogDetectorHandle detector;
    const std::vector<EogEvent> first = night.Detect(detector.get());
    ASSERT_EQ(first.size(), 2u);
    int count = 0;
    // Detect has already fetched the result once and returned a copy, so this second call is
    // compared with values that it cannot change.
    const EogEvent* again = Ana_EOG_GetResult(detector.get(), &count);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(again[i].start, first[i].start);
        EXPECT_EQ(again[i].duration, first[i].duration);
    }
}

TEST(EogResult, WritesFromTheGivenIndex) {
    CSyntheticEog night(kBlock);
    night.AddRapid(2250);
    CEogDetectorHandle detector;
    ASSERT_EQ(night.Detect(detector.get()).size(), 1u);
    // The count goes in as the index of the first event to write and comes out as the index after
    // the last one. With one event, 3 becomes 4 and the event is at index 3.
    int count = 3;
    const EogEvent* events = Ana_EOG_GetResult(detector.get(), &count);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(events[3].subtype, 1);
    // A negative index is refused with null.
    count = -1;
    EXPECT_EQ(Ana_EOG_GetResult(detector.get(), &count), nullptr);
}

TEST(EogInterface, RefusesWhatWouldOverrunItsBuffers) {
    CEogDetectorHandle detector;
    std::vector<unsigned short> block(kBlock + 1, 32768);
    EXPECT_EQ(Ana_EOG_GoAnalyze(detector.get(), block.data(), block.data(), kBlock + 1), 0);
    EXPECT_EQ(Ana_EOG_GoAnalyze(detector.get(), block.data(), block.data(), -1), 0);
    EXPECT_EQ(Ana_EOG_GoAnalyze(detector.get(), nullptr, block.data(), 10), 0);
    // A full block is accepted after the three refusals, and without any earlier call that sets a
    // filter.
    EXPECT_EQ(Ana_EOG_GoAnalyze(detector.get(), block.data(), block.data(), kBlock), 1);
    int count = 0;
    EXPECT_EQ(Ana_EOG_GetResult(detector.get(), nullptr), nullptr);
    // A night without events still gives a pointer, with the count at 0. Null is the answer to a
    // refused call, so callers must read the count to learn that nothing was found.
    EXPECT_NE(Ana_EOG_GetResult(detector.get(), &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(EogInterface, NullDetectorIsRefusedEverywhere) {
    const unsigned short sample = 32768;
    const double tap = 1.0;
    int count = 0;
    EXPECT_EQ(Ana_EOG_SetThresh(nullptr, 250, &tap, 1), 0);
    EXPECT_EQ(Ana_EOG_GoAnalyze(nullptr, &sample, &sample, 1), 0);
    EXPECT_EQ(Ana_EOG_GetResult(nullptr, &count), nullptr);
    // There is no result to compare: the check is that the call returns at all.
    Ana_EOG_DestroyObject(nullptr);
}

} // namespace
} // namespace QEL::EogDetect::Test

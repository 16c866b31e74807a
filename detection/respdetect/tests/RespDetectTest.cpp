// The respiratory-event detector through its exported interface, on
// breathing built in the test and fed as the respiration pass feeds it.
#include "foundation/devicemodels/DeviceModels.h"
#include "detection/respdetect/CRespDetectorHandle.h"
#include "detection/respdetect/tests/CRespNight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace QEL::RespDetect::Test {
namespace {

// What a single detected event should be, in seconds from the start of the night; the detector
// answers in milliseconds.
struct Expected {
    int kind;
    double start;
    double seconds;
};

// One row of the table below; an empty expectation means that the night must give no event at all.
struct EventCase {
    std::string name;
    CRespNight night;
    Feed setup;
    std::optional<Expected> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

void ExpectEvent(const std::vector<RespEvent>& events, const std::optional<Expected>& expected) {
    if (!expected) {
        // The streamed text is evaluated only when the check fails, so events[0] is not touched on
        // an empty list.
        EXPECT_TRUE(events.empty()) << events.size() << " events, the first of kind " << events[0].kind
                                    << " at " << events[0].offset << " ms";
        return;
    }
    // A fatal check, since the lines below index the first event.
    ASSERT_EQ(events.size(), 1u);
    const RespEvent& e = events[0];
    EXPECT_EQ(e.kind, expected->kind);
    EXPECT_EQ(e.valid, 1);
    // Within one breath of where the planted event begins and ends.
    EXPECT_NEAR(e.offset, expected->start * 1000.0, 3000.0);
    // Start and end each get their own tolerance. For an event of 21 s at 300 s the end must lie
    // between 318 and 324 s, so the duration itself may differ by up to 6 s.
    EXPECT_NEAR(e.offset + e.duration, (expected->start + expected->seconds) * 1000.0, 3000.0);
}

class RespEvents : public testing::TestWithParam<EventCase> {};

// Detect creates its own detector, so no state passes from one case to the next.
TEST_P(RespEvents, AreScoredByTheAasmRules) {
    ExpectEvent(GetParam().night.Detect(GetParam().setup), GetParam().expected);
}

Feed Channels(std::vector<int> channels) {
    Feed s;
    s.channels = std::move(channels);
    return s;
}

Feed AtOd(int percent) {
    Feed s;
    s.odPercent = percent;
    return s;
}

// Leaves out both the SpO2 descriptor and the SpO2 records, so that a hypopnea has to be found on
// flow alone.
Feed NoSpo2() {
    Feed s;
    s.spo2 = false;
    return s;
}

// A titration study: the ventilator's flow at 25 Hz and the belts.
Feed Ventilator() {
    Feed s = NoSpo2();
    s.channels = {65, 7, 8};
    s.flowRate = 25;
    return s;
}

Feed Times(int minTime, int maxTime) {
    Feed s;
    s.minTime = minTime;
    s.maxTime = maxTime;
    return s;
}

// The cases sit on either side of the default limits. A drop of 0.95 leaves 5 % of the flow, under
// the 10 % for an apnea; 0.4 leaves 60 %, under the 70 % for a hypopnea; 0.2 leaves 80 %, which is
// no event. A desaturation from 320 s begins just before the event ends at 321 s, while one from
// 360 s begins 39 s after it. Lengths are whole breaths: 9 s is three, and 159 s is 53, above the
// 150 s maximum. Names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, RespEvents,
    testing::Values(
        EventCase{"ApneaWithEffortThroughoutIsObstructive",
                  CRespNight(600).Event(300, 21, 0.95, Effort::Throughout),
                  {},
                  Expected{RespObstructive, 300, 21}},
        EventCase{"ApneaWithoutEffortIsCentral",
                  CRespNight(600).Event(300, 21, 0.95, Effort::Absent),
                  {},
                  Expected{RespCentral, 300, 21}},
        EventCase{"ApneaWithEffortOnlyLaterIsMixed",
                  CRespNight(600).Event(300, 30, 0.95, Effort::AbsentThenPresent),
                  {},
                  Expected{RespMixed, 300, 30}},
        EventCase{"ApneaWithoutEffortChannelsIsNotClassified", CRespNight(600).Event(300, 21, 0.95),
                  Channels({6, 26}), Expected{RespApnea, 300, 21}},
        EventCase{"HypopneaWithAFourPercentDesaturation",
                  CRespNight(600).Event(300, 21, 0.4).Desaturation(320, 15, 4),
                  {},
                  Expected{RespHypopnea, 300, 21}},
        EventCase{"HypopneaWithATwoPercentDesaturationAtThree",
                  CRespNight(600).Event(300, 21, 0.4).Desaturation(320, 15, 2), AtOd(3), std::nullopt},
        EventCase{"HypopneaWithADesaturationStartingTooLate",
                  CRespNight(600).Event(300, 21, 0.4).Desaturation(360, 15, 5),
                  {},
                  std::nullopt},
        EventCase{"HypopneaOnFlowAloneWithoutSpo2", CRespNight(600).Event(300, 21, 0.4), NoSpo2(),
                  Expected{RespHypopnea, 300, 21}},
        EventCase{"DropOfTwentyPercentIsNoEvent", CRespNight(600).Event(300, 21, 0.2), NoSpo2(),
                  std::nullopt},
        EventCase{"NineSecondsAtMinTimeTen", CRespNight(600).Event(300, 9, 0.95).Desaturation(315, 10, 5),
                  Times(10, 150), std::nullopt},
        EventCase{"NineSecondsAtMinTimeFive", CRespNight(600).Event(300, 9, 0.95), Times(5, 150),
                  Expected{RespObstructive, 300, 9}},
        EventCase{"OneHundredSixtySecondsAtMaxTime150", CRespNight(900).Event(300, 159, 0.95), Times(10, 150),
                  std::nullopt},
        EventCase{"ThermistorAloneServesBothSensors", CRespNight(600).Event(300, 21, 0.95),
                  Channels({26, 7, 8}), Expected{RespObstructive, 300, 21}},
        EventCase{"PressureAloneServesBothSensors", CRespNight(600).Event(300, 21, 0.95), Channels({6, 7, 8}),
                  Expected{RespObstructive, 300, 21}},
        EventCase{"VentilatorFlowServesBothSensors", CRespNight(600).Event(300, 21, 0.4), Ventilator(),
                  Expected{RespHypopnea, 300, 21}}),
    [](const testing::TestParamInfo<EventCase>& info) { return info.param.name; });

// Both runs use the same planted night, one central apnea, one hypopnea with its desaturation and
// one obstructive apnea, and differ only in the flow rate. The belts stay at 50 Hz, so the slow
// run also mixes rates within a block.
TEST(RespDetection, FindsTheSameEventsAtTwentyFiveAndFiftySamplesPerSecond) {
    CRespNight night(1500);
    night.Event(300, 21, 0.95, Effort::Absent)
        .Event(600, 30, 0.5)
        .Desaturation(620, 20, 5)
        .Event(900, 24, 0.95);
    Feed slow;
    slow.flowRate = 25;
    const std::vector<RespEvent> a = night.Detect(slow);
    const std::vector<RespEvent> b = night.Detect();
    ASSERT_EQ(a.size(), 3u);
    // Both counts are asserted before the loop, which indexes b by the size of a.
    ASSERT_EQ(b.size(), 3u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].kind, b[i].kind) << i;
        EXPECT_NEAR(a[i].offset, b[i].offset, CRespNight::kBreathSeconds * 1000) << i;
        EXPECT_NEAR(a[i].duration, b[i].duration, CRespNight::kBreathSeconds * 1000) << i;
    }
}

TEST(RespBlocks, PlaceEventsOfLaterBlocksFromTheAnalysedStart) {
    CRespNight night(7000);
    // The event lies 100 s into the second one-hour block; an offset counted from that block would
    // be about 100000 ms instead of 3700000.
    night.Event(3700, 21, 0.95);
    const std::vector<RespEvent> events = night.Detect(Channels({6, 26}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].offset, 3700000, 3000);
}

TEST(RespBlocks, ReportAnEventAcrossTheBlockBoundaryOnceAndWhole) {
    CRespNight night(7000);
    // The apnea runs from 3585 to 3615 s, 15 s on each side of the boundary at 3600 s. Each half
    // exceeds the 10 s minimum, so a detector that treated blocks separately could report two
    // events.
    night.Event(3585, 30, 0.95);
    const std::vector<RespEvent> events = night.Detect(Channels({6, 26}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].offset, 3585000, 3000);
    // One breath of tolerance at each end makes 6 s for the duration.
    EXPECT_NEAR(events[0].duration, 30000, 6000);
}

TEST(RespBlocks, WaitForTheSpo2AfterAHypopneaAtTheEndOfABlock) {
    CRespNight night(7000);
    // The hypopnea ends at 3591 s, but SpO2 falls from 3595 to 3610 s. The first block ends with
    // only about 1 of the 4 percent reached, so the event can be confirmed only with the data of
    // the second block.
    night.Event(3570, 21, 0.4).Desaturation(3595, 15, 4);
    const std::vector<RespEvent> events = night.Detect(Channels({6, 26}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, RespHypopnea);
    EXPECT_EQ(events[0].desatPercent, 4);
}

TEST(RespBlocks, MakeNoEventOfAMissingFlowBlockAndKeepTheRestInPlace) {
    CRespNight night(8000);
    night.Event(5000, 21, 0.95).Event(7500, 21, 0.95);
    Feed setup = Channels({6, 26});
    // Block 1 spans 3600 to 7200 s and takes the apnea at 5000 s with it. The one at 7500 s must
    // keep its place, which shows that time moves on through a block without flow samples.
    setup.missingFlowBlocks = {1};
    const std::vector<RespEvent> events = night.Detect(setup);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].offset, 7500000, 3000);
}

TEST(RespBlocks, ReportEachEventOnceOverTheNight) {
    CRespNight night(7000);
    for (int k = 0; k < 20; ++k) {
        // Starts run from 300 to 6570 s in steps of 330 s; the eleventh falls exactly on the block
        // boundary at 3600 s.
        night.Event(300 + 330 * k, 21, 0.95);
    }
    Feed feed = Channels({6, 26});
    // Detect also collects the answers to these calls, so any event repeated by them would push
    // the count above 20.
    feed.emptyCallsAfter = 2;
    const std::vector<RespEvent> events = night.Detect(feed);
    ASSERT_EQ(events.size(), 20u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_NEAR(events[i].offset, (300 + 330 * static_cast<int>(i)) * 1000, 3000) << i;
    }
}

// Takes the times in seconds and stores them in tenths, as Detect does: 10 s becomes 100.
RespChannelDesc Desc(int code, int rate = 50, int apn = 10, int hyp = 70, int minTime = 10,
                     int maxTime = 150) {
    return {kDeviceJ8Pro,
            code,
            static_cast<int16_t>(rate),
            255,
            static_cast<int16_t>(apn),
            static_cast<int16_t>(hyp),
            static_cast<int16_t>(minTime * 10),
            static_cast<int16_t>(maxTime * 10)};
}

TEST(RespInterface, RefusesDescriptorsItCannotUse) {
    CRespDetectorHandle detector;
    const RespChannelDesc good[] = {Desc(6), Desc(7)};
    EXPECT_EQ(RespDetect_SetParams(nullptr, good, 2, nullptr), 0);
    EXPECT_EQ(RespDetect_SetParams(detector.get(), nullptr, 2, nullptr), 0);
    EXPECT_EQ(RespDetect_SetParams(detector.get(), good, 0, nullptr), 0);
    EXPECT_EQ(RespDetect_SetParams(detector.get(), good, -1, nullptr), 0);
    // Belts alone are refused: at least one flow sensor is needed.
    const RespChannelDesc effortOnly[] = {Desc(7), Desc(8)};
    EXPECT_EQ(RespDetect_SetParams(detector.get(), effortOnly, 2, nullptr), 0);
    const RespChannelDesc zeroRate[] = {Desc(6, 0)};
    EXPECT_EQ(RespDetect_SetParams(detector.get(), zeroRate, 1, nullptr), 0);
    // One above CRespSettings::kMaxRate, which is 10000.
    const RespChannelDesc hugeRate[] = {Desc(6, 10001)};
    EXPECT_EQ(RespDetect_SetParams(detector.get(), hugeRate, 1, nullptr), 0);
    const RespSpo2Desc badSpo2{4, 0, 5000, 180000};
    EXPECT_EQ(RespDetect_SetParams(detector.get(), good, 2, &badSpo2), 0);
    // An SpO2 rate of -1 is accepted as unknown, unlike the 0 above.
    const RespSpo2Desc unknownRate{4, -1, 5000, 180000};
    EXPECT_EQ(RespDetect_SetParams(detector.get(), good, 2, &unknownRate), 1);
}

TEST(RespInterface, RefusesBadCallsWithoutChangingAnything) {
    CRespNight night(600);
    night.Event(300, 21, 0.95);
    CRespDetectorHandle detector;
    const unsigned short samples[50] = {};
    const RespBlockData record{0, 6, 0, 50, samples};
    // A value other than 0 beforehand proves that the refused call itself sets the count to 0.
    int n = 7;
    EXPECT_EQ(RespDetect_Analyze(detector.get(), &record, 1, &n), nullptr) << "before the parameters";
    EXPECT_EQ(n, 0);
    const RespChannelDesc descs[] = {Desc(6)};
    ASSERT_EQ(RespDetect_SetParams(detector.get(), descs, 1, nullptr), 1);
    const RespBlockData negative{0, 6, 0, -1, samples};
    n = 7;
    EXPECT_EQ(RespDetect_Analyze(detector.get(), &negative, 1, &n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(RespDetect_Analyze(detector.get(), nullptr, 1, &n), nullptr);
    // 66 is more than the 64 channels of kMaxChannels plus one SpO2 record. Only one record exists
    // here, so the count has to be refused before the records are read.
    EXPECT_EQ(RespDetect_Analyze(detector.get(), &record, 66, &n), nullptr);
    EXPECT_EQ(RespDetect_Analyze(detector.get(), &record, 1, nullptr), nullptr);
    EXPECT_EQ(RespDetect_Analyze(nullptr, &record, 1, &n), nullptr);
    RespDetect_DestroyObject(nullptr);
}

TEST(RespInterface, FallsBackToTheDefaultRowForRuleValuesOutOfRange) {
    CRespNight night(600);
    night.Event(300, 21, 0.4);
    // APN above HYP: both defaults (10, 70); a 40 % drop is then a hypopnea on flow alone.
    Feed swapped = NoSpo2();
    swapped.apn = 80;
    swapped.hyp = 70;
    EXPECT_EQ(night.Detect(swapped).size(), 1u);
    // MinTime above MaxTime: both defaults (10 s, 150 s).
    Feed times = NoSpo2();
    // Taken literally, a minimum of 200 s would exclude the 21 s event; finding it shows that the
    // defaults are in force.
    times.minTime = 200;
    times.maxTime = 100;
    EXPECT_EQ(night.Detect(times).size(), 1u);
    // HYP out of range (0): 70.
    Feed zero = NoSpo2();
    // With a limit of 0 no remaining flow could fall below it, so the event found here depends on
    // the default.
    zero.hyp = 0;
    EXPECT_EQ(night.Detect(zero).size(), 1u);
}

TEST(RespInterface, AnswersNothingForEmptyCallsAndCanBeDestroyedWithoutAResult) {
    // Never given parameters or data, this detector checks that destruction works straight after
    // creation.
    CRespDetectorHandle unused;
    CRespDetectorHandle detector;
    const RespChannelDesc descs[] = {Desc(6)};
    ASSERT_EQ(RespDetect_SetParams(detector.get(), descs, 1, nullptr), 1);
    // A null sample pointer is valid together with a count of 0.
    const RespBlockData empty{0, 6, 0, 0, nullptr};
    int n = 7;
    EXPECT_EQ(RespDetect_Analyze(detector.get(), &empty, 1, &n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(RespDetect_Analyze(detector.get(), nullptr, 0, &n), nullptr);
    EXPECT_EQ(n, 0);
}

} // namespace
} // namespace QEL::RespDetect::Test

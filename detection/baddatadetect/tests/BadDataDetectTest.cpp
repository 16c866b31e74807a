// The bad-data detector through its exported interface, on blocks built in
// the test: an EEG-like channel at 250 Hz (one step is 1 µV) and SpO2 at one
// value per second.
#include "detection/baddatadetect/CBadDataDetectorHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace QEL::BadDataDetect {
namespace {

// Runs the exported bad-data functions on synthetic blocks and compares the reported stretches
// with known positions. Block builds a waveform in µV, its chained modifiers damage chosen
// stretches in place, and Stored turns the result into the 16-bit samples the interface takes. The
// local Analyze helper passes those samples to a detector and copies the events out, and a table
// of StretchCase values feeds the parameterised test. Limits have to be set on a detector before
// it reports anything. At this rate one sample lasts 4 ms, which is the unit behind the tolerances
// and the odd-looking durations.
constexpr int kRate = 250;

// A waveform in µV around zero, stored with 32768 for zero.
class Block {
public:
    // The default seed gives each block of the same length the same noise, so a case differs from
    // the others only by its modifiers. The 60 µV sine with noise of 8 µV standard deviation stays
    // far below the 300 µV limit the cases use, yet moves too much to pass for a flat line.
    explicit Block(double seconds, unsigned seed = 1) : m_uv(static_cast<std::size_t>(seconds * kRate)) {
        std::mt19937 rng(seed);
        std::normal_distribution<double> noise(0.0, 8.0);
        for (std::size_t i = 0; i < m_uv.size(); ++i) {
            m_uv[i] = 60.0 * std::sin(2.0 * std::numbers::pi * 1.5 * i / kRate) + noise(rng);
        }
    }
    // Zero µV is stored as 32768 in each sample, so the stretch has no movement at all.
    Block& Flat(double from, double seconds) {
        return Each(from, seconds, [](double&, double) { return 0.0; });
    }
    Block& Clip(double from, double seconds) {
        // Adding 60000 µV with the sign of the sample goes past the 16-bit range on either side,
        // so Stored pins the value to 65535 or 0. The sine changes sign within the stretch, which
        // puts samples on both rails.
        return Each(from, seconds, [](double& v, double) { return v * 50.0 + 60000.0 * (v > 0 ? 1 : -1); });
    }
    Block& Pop(double from, double seconds, double uv) {
        // The step decays with a time constant of 0.4 s from the start of the stretch: 600 µV is
        // down to 300 µV after 0.4 × ln 2, about 0.28 s.
        return Each(from, seconds, [uv](double& v, double u) { return v + uv * std::exp(-u / 0.4); });
    }
    Block& Hum(double from, double seconds, double uv) {
        return Each(from, seconds, [uv](double& v, double u) {
            return v + uv * std::sin(2.0 * std::numbers::pi * 50.0 * u);
        });
    }
    Block& Set(double at, double uv) {
        // Replaces a single sample instead of adding to it, so the spike has exactly the given
        // height and lasts 4 ms. A time of 10.1 s is index 2525.
        m_uv[static_cast<std::size_t>(at * kRate)] = uv;
        return *this;
    }
    std::vector<unsigned short> Stored() const {
        std::vector<unsigned short> out;
        for (double v : m_uv) {
            // The clamp comes before the cast because converting a double outside the target range
            // to an integer is undefined. It also models the rails: 900 µV becomes 33668, while
            // 60000 µV ends at 65535.
            out.push_back(static_cast<unsigned short>(std::clamp(std::nearbyint(32768.0 + v), 0.0, 65535.0)));
        }
        return out;
    }

private:
    template <typename Fn>
    Block& Each(double from, double seconds, Fn fn) {
        // The stretch is half-open and must lie inside the block: Flat(0, 5) on a 5 s block gives
        // a = 0 and b = 1250, one past the last sample.
        const std::size_t a = static_cast<std::size_t>(from * kRate);
        const std::size_t b = static_cast<std::size_t>((from + seconds) * kRate);
        for (std::size_t i = a; i < b; ++i) {
            // The second argument is the time since the start of the stretch, not of the block, so
            // a pop decays from its own onset and hum starts at phase zero.
            m_uv[i] = fn(m_uv[i], static_cast<double>(i - a) / kRate);
        }
        return *this;
    }

    std::vector<double> m_uv;
};

// Returns a copy, since the detector's own events last only until its next analysis and one test
// compares two runs. A null answer becomes an empty list.
std::vector<BadDataEvent> Analyze(BadDataDetector* detector, const std::vector<unsigned short>& samples) {
    // Starting at -1 makes the check below fail if the call leaves the count unwritten.
    int n = -1;
    const BadDataEvent* events =
        BadDataDetect_Analyze(detector, samples.data(), static_cast<int>(samples.size()), &n);
    EXPECT_GE(n, 0);
    return events == nullptr ? std::vector<BadDataEvent>{} : std::vector<BadDataEvent>(events, events + n);
}

// The reasons are bit flags joined with OR and compared exactly, so an extra or absent reason
// fails the case.
struct Expected {
    int offsetMs;
    int durationMs;
    int reasons;
};

struct StretchCase {
    std::string name;
    Block block;
    int upper;
    int lower;
    std::vector<Expected> expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name rather than
// the raw bytes of the struct.
void PrintTo(const StretchCase& c, std::ostream* os) {
    *os << c.name;
}

class BadDataStretches : public testing::TestWithParam<StretchCase> {};

TEST_P(BadDataStretches, AreFoundToTheSampleWithTheirReasons) {
    const StretchCase& c = GetParam();
    CBadDataDetectorHandle detector;
    ASSERT_EQ(BadDataDetect_SetThresh(detector.get(), kRate, c.upper, c.lower), 1);
    const std::vector<BadDataEvent> events = Analyze(detector.get(), c.block.Stored());
    // This has to stop the test on a mismatch, because the loop indexes both lists with the same
    // i.
    ASSERT_EQ(events.size(), c.expected.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The tolerances are 3 samples for the start and 6 for the length. Hum needs some of that:
        // its first sample adds 0 µV and only the second, 400 × sin 72° = 380 µV, passes the
        // limit, so the stretch starts at 5004 ms instead of 5000.
        EXPECT_NEAR(events[i].offset, c.expected[i].offsetMs, 12) << i;
        EXPECT_NEAR(events[i].duration, c.expected[i].durationMs, 24) << i;
        EXPECT_EQ(events[i].reasons, c.expected[i].reasons) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDataStretches,
    testing::Values(
        StretchCase{"SignalWithinTheLimits", Block(30), 300, 2, {}},
        StretchCase{"ClippedOnBothRails",
                    Block(30).Clip(10.3, 5),
                    300,
                    2,
                    {{10300, 5000, BadDataOverLimit | BadDataOnRails}}},
        StretchCase{"FlatLine", Block(30).Flat(4.1, 10), 300, 2, {{4100, 10000, BadDataFlat}}},
        StretchCase{"FlatLineTooShort", Block(30).Flat(4.1, 1.5), 300, 2, {}},
        StretchCase{"FlatCheckOffWhenLowerIsNotBelowUpper", Block(30).Flat(4.1, 10), 300, 300, {}},
        // Over 300 µV while 600 e^(-t/0.4) + the signal stays above it: about 0.28 s.
        StretchCase{"ElectrodePop", Block(30).Pop(20.0, 2, 600), 300, 2, {{20000, 280, BadDataOverLimit}}},
        StretchCase{"HumWithinTheLimits", Block(30).Hum(5, 20, 100), 300, 2, {}},
        StretchCase{
            "HumPastTheUpperLimit", Block(30).Hum(5, 20, 400), 300, 2, {{5000, 20000, BadDataOverLimit}}},
        // Two spikes in neighbouring windows 1.8 s apart are one stretch ...
        StretchCase{"BadWindowsInARowJoin",
                    Block(30).Set(10.1, 900).Set(11.9, 900),
                    300,
                    2,
                    {{10100, 1804, BadDataOverLimit}}},
        // ... with a good window between them they stay two.
        StretchCase{"AGoodWindowKeepsThemApart",
                    Block(30).Set(10.1, 900).Set(12.5, 900),
                    300,
                    2,
                    {{10100, 4, BadDataOverLimit}, {12500, 4, BadDataOverLimit}}},
        StretchCase{"ClipRightAfterAFlatLineIsOneStretch",
                    Block(30).Flat(3, 4).Clip(7.4, 3),
                    300,
                    2,
                    {{3000, 7400, BadDataOverLimit | BadDataOnRails | BadDataFlat}}}),
    [](const testing::TestParamInfo<StretchCase>& info) { return info.param.name; });

TEST(BadDataBlocks, CountOffsetsFromEachBlocksOwnFirstSample) {
    CBadDataDetectorHandle detector;
    ASSERT_EQ(BadDataDetect_SetThresh(detector.get(), kRate, 300, 2), 1);
    const std::vector<unsigned short> block = Block(60).Flat(12, 5).Stored();
    const std::vector<BadDataEvent> first = Analyze(detector.get(), block);
    // The same block goes in twice; a detector that kept counting across calls would put this flat
    // line at 72000 ms instead of 12000.
    const std::vector<BadDataEvent> second = Analyze(detector.get(), block);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].offset, first[0].offset);
    EXPECT_NEAR(first[0].offset, 12000, 4);
}

TEST(BadDataBlocks, TakeOnePerSecondChannelsAsPlainValuesWithoutAFlatCheck) {
    // A constant 96 for ten minutes would count as flat on a waveform channel, so expecting just
    // two events below shows that the flat check is off at rate 1.
    std::vector<unsigned short> spo2(600, 96);
    for (int i = 100; i < 130; ++i) {
        // Thirty zeros from index 100, at 1000 ms per value, give offset 100000 and duration
        // 30000. Zero is the lower rail and is reported as that alone, not as over the limit.
        spo2[i] = 0; // probe off
    }
    spo2[300] = 127;
    CBadDataDetectorHandle detector;
    ASSERT_EQ(BadDataDetect_SetThresh(detector.get(), 1, 100, 0), 1);
    const std::vector<BadDataEvent> events = Analyze(detector.get(), spo2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].offset, 100000);
    EXPECT_EQ(events[0].duration, 30000);
    EXPECT_EQ(events[0].reasons, BadDataOnRails);
    EXPECT_EQ(events[1].offset, 300000);
    EXPECT_EQ(events[1].reasons, BadDataOverLimit);
}

TEST(BadDataInterface, AnswersNullAndNoEventsForNullOrEmptyBlocksAndNullHandles) {
    CBadDataDetectorHandle detector;
    // Flat throughout, so with limits set and valid arguments there would be something to report;
    // the null answers below come from the arguments.
    const std::vector<unsigned short> block = Block(5).Flat(0, 5).Stored();
    // The count is set to 7 before the calls that take it, so the zero expected afterwards must
    // have been written by the call.
    int n = 7;
    EXPECT_EQ(BadDataDetect_Analyze(detector.get(), block.data(), 1250, &n), nullptr) << "no limits yet";
    EXPECT_EQ(n, 0);
    ASSERT_EQ(BadDataDetect_SetThresh(detector.get(), kRate, 300, 2), 1);
    n = 7;
    EXPECT_EQ(BadDataDetect_Analyze(detector.get(), nullptr, 1250, &n), nullptr);
    EXPECT_EQ(n, 0);
    n = 7;
    EXPECT_EQ(BadDataDetect_Analyze(detector.get(), block.data(), 0, &n), nullptr);
    EXPECT_EQ(n, 0);
    n = 7;
    EXPECT_EQ(BadDataDetect_Analyze(detector.get(), block.data(), -5, &n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(BadDataDetect_Analyze(detector.get(), block.data(), 1250, nullptr), nullptr);
    n = 7;
    EXPECT_EQ(BadDataDetect_Analyze(nullptr, block.data(), 1250, &n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(BadDataDetect_SetThresh(nullptr, kRate, 300, 2), 0);
    // Nothing is returned to check; the test passes this step by getting through it.
    BadDataDetect_DestroyObject(nullptr);
}

TEST(BadDataInterface, RefusesAbsurdRatesAndLimitsAndKeepsTheOldOnes) {
    CBadDataDetectorHandle detector;
    ASSERT_EQ(BadDataDetect_SetThresh(detector.get(), kRate, 300, 2), 1);
    EXPECT_EQ(BadDataDetect_SetThresh(detector.get(), 0, 300, 2), 0);
    EXPECT_EQ(BadDataDetect_SetThresh(detector.get(), -250, 300, 2), 0);
    // One above kMaxRate, the nearest rate that has to be refused.
    EXPECT_EQ(BadDataDetect_SetThresh(detector.get(), 10001, 300, 2), 0);
    EXPECT_EQ(BadDataDetect_SetThresh(detector.get(), kRate, -1, 2), 0);
    const std::vector<BadDataEvent> events = Analyze(detector.get(), Block(30).Flat(10, 5).Stored());
    ASSERT_EQ(events.size(), 1u);
    // The flat line starts at sample 2500, which is 10000 ms only at 250 per second. Had 10001
    // been taken over, its 1250 samples would last about 125 ms, too short to be reported.
    EXPECT_NEAR(events[0].offset, 10000, 4); // still 250 per second
}

TEST(BadDataInterface, CanBeDestroyedWithoutAnyAnalysis) {
    // The end of scope is the step under test, for one handle without limits and one with them.
    CBadDataDetectorHandle unused;
    CBadDataDetectorHandle configured;
    EXPECT_EQ(BadDataDetect_SetThresh(configured.get(), kRate, 300, 2), 1);
}

} // namespace
} // namespace QEL::BadDataDetect

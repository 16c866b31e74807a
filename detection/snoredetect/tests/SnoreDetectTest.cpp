// The snore detector through its exported interface, on snore channels built
// in the test: a noise floor, slow breathing movement and bursts of snoring.
#include "foundation/devicemodels/DeviceModels.h"
#include "detection/snoredetect/CSnoreDetectorHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace QEL::SnoreDetect {
namespace {

// Start and length in seconds; the amplitude is the standard deviation of the noise at the snore's
// middle, in stored steps.
struct Snore {
    double start;
    double seconds;
    double amplitude;
};

// A synthetic snore channel that also remembers what was put into it, so that tests can compare
// the events with Snores(). The fixed seed makes each run give the same samples.
class SnoreTrack {
public:
    SnoreTrack(double seconds, int rate, unsigned seed = 3) : m_rate(rate), m_rng(seed), m_v(seconds * rate) {
        std::normal_distribution<double> noise(0.0, 2.0);
        for (std::size_t i = 0; i < m_v.size(); ++i) {
            // The breathing wave of 0.25 Hz is a hundred times the noise in size but far below the
            // detector's high-pass edge, so the noise is what sets the floor.
            m_v[i] = 200.0 * std::sin(2.0 * std::numbers::pi * 0.25 * i / rate) + noise(m_rng);
        }
    }
    // Adds noise under a half-sine envelope, silent at both ends and loudest in the middle. The
    // snore must lie inside the track, as the indexes are not checked. Its noise comes from the
    // track's one generator, so the order of the calls changes the samples.
    SnoreTrack& Add(const Snore& s) {
        std::normal_distribution<double> noise(0.0, 1.0);
        const int from = static_cast<int>(s.start * m_rate);
        const int to = static_cast<int>((s.start + s.seconds) * m_rate);
        for (int i = from; i < to; ++i) {
            const double u = static_cast<double>(i - from) / (to - from);
            m_v[static_cast<std::size_t>(i)] += s.amplitude * std::sin(std::numbers::pi * u) * noise(m_rng);
        }
        m_snores.push_back(s);
        return *this;
    }
    // A snore on every fourth second from `from`, louder and louder.
    SnoreTrack& Series(double from, int count, double quietest, double loudest) {
        for (int k = 0; k < count; ++k) {
            // Series(60, 30, 40, 100) starts at 60 s with amplitude 40 and ends with the snore at
            // 176 s with 100. The max keeps a series of one from dividing by zero.
            Add({from + 4.0 * k, 1.5, quietest + (loudest - quietest) * k / std::max(1, count - 1)});
        }
        return *this;
    }
    std::vector<unsigned short> Stored() const {
        std::vector<unsigned short> out;
        for (double v : m_v) {
            // Clamped before the cast, because a value outside 0 to 65535 would not survive the
            // conversion to unsigned short.
            out.push_back(static_cast<unsigned short>(std::clamp(std::nearbyint(32768.0 + v), 0.0, 65535.0)));
        }
        return out;
    }
    const std::vector<Snore>& Snores() const { return m_snores; }
    int Rate() const { return m_rate; }

private:
    int m_rate;
    std::mt19937 m_rng;
    std::vector<double> m_v;
    std::vector<Snore> m_snores;
};

// Fed in blocks of `blockSeconds`; the result of the last call.
std::vector<SnoreEvent> Detect(const SnoreTrack& track, int sensibility = 50, double blockSeconds = 3600) {
    CSnoreDetectorHandle detector;
    EXPECT_EQ(SnoreDetect_SetParams(detector.get(), kDeviceJ8Pro, 18, track.Rate(), sensibility), 1);
    const std::vector<unsigned short> v = track.Stored();
    // 7 s at 50 Hz are 350 samples. The product must be at least 1, or the loop below would not
    // move on.
    const std::size_t block = static_cast<std::size_t>(blockSeconds * track.Rate());
    const SnoreEvent* events = nullptr;
    int count = 0;
    for (std::size_t at = 0; at < v.size(); at += block) {
        const int n = static_cast<int>(std::min(block, v.size() - at));
        EXPECT_EQ(SnoreDetect_Analyze(detector.get(), v.data() + at, n, &events, &count), 1);
    }
    // Copied out, because the detector is destroyed on return.
    return events == nullptr ? std::vector<SnoreEvent>{} : std::vector<SnoreEvent>(events, events + count);
}

// The tolerances allow for the fades: a snore passes the edge a little after its start and drops
// under it before its end, and times move in steps of one 0.1-s window. The duration carries both
// errors, hence the wider limit.
TEST(SnoreDetection, FindsEachSnoreAtItsTimeAndNothingElse) {
    SnoreTrack track(300, 50);
    track.Series(60, 30, 40, 100);
    const std::vector<SnoreEvent> events = Detect(track);
    ASSERT_EQ(events.size(), track.Snores().size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Snore& s = track.Snores()[i];
        EXPECT_EQ(events[i].number, static_cast<int>(i + 1));
        EXPECT_NEAR(events[i].offset, s.start * 1000, 150) << i;
        EXPECT_NEAR(events[i].duration, s.seconds * 1000, 300) << i;
        // Levels are hundredths of the ratio to the floor, and at sensibility 50 a snore needs a
        // ratio above 6.
        EXPECT_GT(events[i].level, 600);
    }
}

struct SensibilityCase {
    std::string name;
    int sensibility;
};

// GoogleTest finds this by argument lookup and shows the case's name in messages instead of its
// bytes.
void PrintTo(const SensibilityCase& c, std::ostream* os) {
    *os << c.name;
}

class SnoreSensibility : public testing::TestWithParam<SensibilityCase> {};

// Only breathing and noise, for ten minutes. Sensibility 100 is the hardest case, since its
// threshold is just 3 times the floor.
TEST_P(SnoreSensibility, FindsNothingInQuietBreathing) {
    EXPECT_TRUE(Detect(SnoreTrack(600, 50, 9), GetParam().sensibility).empty());
}

// The names become part of the test names, where GoogleTest wants letters and digits without
// spaces.
INSTANTIATE_TEST_SUITE_P(Values, SnoreSensibility,
                         testing::Values(SensibilityCase{"Ten", 10}, SensibilityCase{"Fifty", 50},
                                         SensibilityCase{"Hundred", 100}),
                         [](const testing::TestParamInfo<SensibilityCase>& info) { return info.param.name; });

TEST(SnoreDetection, FindsMoreOfTheQuietSnoresTheHigherTheSensibility) {
    SnoreTrack track(300, 50);
    // The amplitudes run from 4, about twice the floor noise, to 60, so that the thresholds of 30,
    // 6 and 3 times the floor each cut the series at a different place.
    track.Series(60, 40, 4, 60);
    const std::size_t atTen = Detect(track, 10).size();
    const std::size_t atFifty = Detect(track, 50).size();
    const std::size_t atHundred = Detect(track, 100).size();
    EXPECT_LT(atTen, atFifty);
    EXPECT_LT(atFifty, atHundred);
    // More events than snores would mean that noise was counted or a snore was split.
    EXPECT_LE(atHundred, track.Snores().size());
    // Out of range: clamped to 10 and 100.
    EXPECT_EQ(Detect(track, 3).size(), atTen);
    EXPECT_EQ(Detect(track, 400).size(), atHundred);
}

TEST(SnoreDetection, ListsTheWholeNightAfterEveryCallWithSnoresAcrossBlocksOnce) {
    SnoreTrack track(200, 50);
    track.Series(20, 40, 50, 80);
    const std::vector<SnoreEvent> whole = Detect(track, 50, 3600);
    // 7-s blocks cut many snores in two.
    const std::vector<SnoreEvent> cut = Detect(track, 50, 7);
    ASSERT_EQ(cut.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // Exact equality holds because filter, envelope and clock run on across blocks, so windows
        // fall on the same samples however the night is cut.
        EXPECT_EQ(cut[i].offset, whole[i].offset) << i;
        EXPECT_EQ(cut[i].duration, whole[i].duration) << i;
    }

    // A snore sounding at the end of a block is listed closed there, then replaced.
    CSnoreDetectorHandle detector;
    ASSERT_EQ(SnoreDetect_SetParams(detector.get(), 0, 18, 50, 50), 1);
    const std::vector<unsigned short> v = track.Stored();
    const SnoreEvent* events = nullptr;
    int count = 0;
    const int cutAt = static_cast<int>((20 + 4 * 3 + 1.0) * 50); // one second into the fourth snore
    ASSERT_EQ(SnoreDetect_Analyze(detector.get(), v.data(), cutAt, &events, &count), 1);
    // Three finished snores and the one still sounding.
    ASSERT_EQ(count, 4);
    // The open snore ends where the data ends, at 33 s, give or take one window.
    EXPECT_NEAR(events[3].offset + events[3].duration, 33000, 100);
    // Ten more seconds bring the rest of the fourth snore and two later ones, so the count may
    // rise but the fourth entry must now match the uncut run.
    ASSERT_EQ(SnoreDetect_Analyze(detector.get(), v.data() + cutAt, 500, &events, &count), 1);
    ASSERT_GE(count, 4);
    EXPECT_EQ(events[3].offset, whole[3].offset);
    EXPECT_EQ(events[3].duration, whole[3].duration);
}

// The same seed does not give the same noise here, as the tracks differ in sample count. At 25 Hz
// the windows last 0.2 s and at 100 Hz 0.1 s, so the offsets agree only to about a window or so.
TEST(SnoreDetection, GivesTheSameSnoresAtDifferentSampleRates) {
    SnoreTrack slow(200, 25, 4);
    slow.Series(20, 20, 50, 80);
    SnoreTrack fast(200, 100, 4);
    fast.Series(20, 20, 50, 80);
    const std::vector<SnoreEvent> a = Detect(slow);
    const std::vector<SnoreEvent> b = Detect(fast);
    ASSERT_EQ(a.size(), 20u);
    ASSERT_EQ(b.size(), 20u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].offset, b[i].offset, 250) << i;
    }
}

TEST(SnoreDetection, KeepsTheNightInPlaceAcrossABlockThatCouldNotBeRead) {
    SnoreTrack track(120, 50);
    track.Series(60, 5, 60, 80);
    const std::vector<unsigned short> v = track.Stored();
    CSnoreDetectorHandle detector;
    ASSERT_EQ(SnoreDetect_SetParams(detector.get(), 0, 18, 50, 50), 1);
    const SnoreEvent* events = nullptr;
    int count = 0;
    // 3000 samples are the first 60 s and stop just before the first snore, so the list is still
    // empty after the gap.
    ASSERT_EQ(SnoreDetect_Analyze(detector.get(), v.data(), 3000, &events, &count), 1);
    ASSERT_EQ(SnoreDetect_Analyze(detector.get(), nullptr, 0, &events, &count), 1);
    EXPECT_EQ(count, 0);
    // The whole track is fed from its beginning again, which puts its first snore 60 s after the
    // gap.
    ASSERT_EQ(SnoreDetect_Analyze(detector.get(), v.data(), static_cast<int>(v.size()), &events, &count), 1);
    ASSERT_EQ(count, 5);
    // 60 s fed, one hour missing, then the snore 60 s into the block.
    EXPECT_NEAR(events[0].offset, (60 + 3600 + 60) * 1000, 150);
}

TEST(SnoreInterface, RefusesNullHandlesBadCallsAndAbsurdRatesWithoutChangingAnything) {
    const SnoreEvent* events = nullptr;
    // Set to a value other than 0, so that the checks below can tell that a refused call cleared
    // it.
    int count = 7;
    const unsigned short block[100] = {};
    EXPECT_EQ(SnoreDetect_SetParams(nullptr, 0, 18, 50, 50), 0);
    EXPECT_EQ(SnoreDetect_Analyze(nullptr, block, 100, &events, &count), 0);
    EXPECT_EQ(count, 0);
    SnoreDetect_DestroyObject(nullptr);

    CSnoreDetectorHandle detector;
    count = 7;
    EXPECT_EQ(SnoreDetect_Analyze(detector.get(), block, 100, &events, &count), 0) << "before the parameters";
    EXPECT_EQ(count, 0);
    // Zero, negative and just over the limit of 10000: the detector stays without parameters until
    // the valid call below.
    EXPECT_EQ(SnoreDetect_SetParams(detector.get(), 0, 18, 0, 50), 0);
    EXPECT_EQ(SnoreDetect_SetParams(detector.get(), 0, 18, -50, 50), 0);
    EXPECT_EQ(SnoreDetect_SetParams(detector.get(), 0, 18, 10001, 50), 0);
    ASSERT_EQ(SnoreDetect_SetParams(detector.get(), 0, 18, 50, 50), 1);
    EXPECT_EQ(SnoreDetect_Analyze(detector.get(), block, -1, &events, &count), 0);
    EXPECT_EQ(SnoreDetect_Analyze(detector.get(), block, 100, nullptr, &count), 0);
    EXPECT_EQ(SnoreDetect_Analyze(detector.get(), block, 100, &events, nullptr), 0);
}

TEST(SnoreInterface, AnswersTheSameListAgainAndCanBeDestroyedWithoutAResult) {
    // Never given parameters or samples; its destruction at the end of the test is the check.
    CSnoreDetectorHandle unused;
    SnoreTrack track(100, 50);
    track.Series(30, 5, 60, 80);
    const std::vector<unsigned short> v = track.Stored();
    CSnoreDetectorHandle detector;
    ASSERT_EQ(SnoreDetect_SetParams(detector.get(), 0, 18, 50, 50), 1);
    const SnoreEvent* events = nullptr;
    int first = 0;
    ASSERT_EQ(SnoreDetect_Analyze(detector.get(), v.data(), static_cast<int>(v.size()), &events, &first), 1);
    // A copy, because the next call may rebuild the list that the pointer refers to.
    const std::vector<SnoreEvent> kept(events, events + first);
    int again = 0;
    // A count of zero brings no samples, so the same snores must come back.
    ASSERT_EQ(SnoreDetect_Analyze(detector.get(), v.data(), 0, &events, &again), 1);
    ASSERT_EQ(again, first);
    for (int i = 0; i < first; ++i) {
        EXPECT_EQ(events[i].offset, kept[static_cast<std::size_t>(i)].offset);
    }
}

} // namespace
} // namespace QEL::SnoreDetect

// The spindle detector through its exported interface, fed as the spindle
// pass feeds it (30-s pieces, the pass's 0.5-35 Hz coefficients), on EEG
// built in the test: a noisy background with waves of known shape and time.
#include "detection/analysiscore/AnalysisCore.h"
#include "detection/spindledetect/CSpindleDetectorHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <random>
#include <vector>

namespace QEL::SpindleDetect {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// `seconds` of background EEG (1/f-like noise of about 10 µV) at `rate`.
class Eeg {
public:
    // The background is a sum of sinusoids with 1/f amplitudes, so that every
    // rate samples the same signal.
    Eeg(int seconds, int rate) : m_rate(rate), m_v(static_cast<std::size_t>(seconds) * rate) {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int k = 0; k < 60; ++k) {
            const double hz = 0.5 + 35.0 * std::pow(unit(random), 2.0);
            const double phase = kTwoPi * unit(random);
            const double amplitude = 9.0 / std::sqrt(hz);
            for (std::size_t i = 0; i < m_v.size(); ++i) {
                m_v[i] += amplitude * std::sin(kTwoPi * hz * static_cast<double>(i) / rate + phase);
            }
        }
    }
    // A wave of `hz` with a sin² envelope: a spindle, or an alpha burst.
    Eeg& Burst(double at, double seconds, double hz, double microvolts) {
        for (int i = 0; i < static_cast<int>(seconds * m_rate); ++i) {
            const double u = static_cast<double>(i) / m_rate;
            const double window = std::sin(M_PI * u / seconds);
            m_v[static_cast<std::size_t>(at * m_rate) + i] +=
                microvolts * window * window * std::sin(kTwoPi * hz * u);
        }
        return *this;
    }
    // A spindle of `hz` whose amplitude crosses half its peak at `at` and
    // `seconds` later: it waxes and wanes over `taper` s around each bound
    // (raised cosine), sharp-edged with `taper` 0.
    Eeg& Train(double at, double seconds, double hz, double microvolts, double taper = 0.4) {
        const auto first = static_cast<std::size_t>(std::lround((at - 0.5 * taper) * m_rate));
        const auto last = static_cast<std::size_t>(std::lround((at + seconds + 0.5 * taper) * m_rate));
        for (std::size_t i = first; i < last && i < m_v.size(); ++i) {
            const double u = static_cast<double>(i) / m_rate - at;
            const double inside = std::min(u, seconds - u) + 0.5 * taper;
            double level = inside >= 0.0 ? 1.0 : 0.0;
            if (taper > 0.0 && inside < taper) {
                const double rise = std::sin(0.5 * M_PI * std::max(inside, 0.0) / taper);
                level = rise * rise;
            }
            m_v[i] += microvolts * level * std::sin(kTwoPi * hz * u);
        }
        return *this;
    }
    // Sawtooth waves of `hz` for `seconds`.
    Eeg& Sawtooth(double at, double seconds, double hz, double microvolts) {
        for (int i = 0; i < static_cast<int>(seconds * m_rate); ++i) {
            const double cycle = std::fmod(static_cast<double>(i) / m_rate * hz, 1.0);
            const double saw = cycle < 0.8 ? cycle / 0.8 : (1.0 - cycle) / 0.2;
            m_v[static_cast<std::size_t>(at * m_rate) + i] += microvolts * (2.0 * saw - 1.0);
        }
        return *this;
    }
    std::vector<unsigned short> Stored() const {
        std::vector<unsigned short> out;
        for (double v : m_v) {
            out.push_back(static_cast<unsigned short>(32768 + std::lround(v)));
        }
        return out;
    }
    int Rate() const { return m_rate; }

private:
    int m_rate;
    std::vector<double> m_v;
};

std::vector<SpindleEvent> Detect(const Eeg& eeg, bool setThresh = true) {
    std::vector<double> coeffs(255, 0.0);
    AnalysisCore_DesignFir(0.004, 0.28, 255, coeffs.data(), 0);
    CSpindleDetectorHandle detector;
    if (setThresh) {
        EXPECT_EQ(SpindleDetect_SetThresh(detector.get(), 250, coeffs.data(), 255), 1);
    }
    const std::vector<unsigned short> samples = eeg.Stored();
    const int piece = 30 * eeg.Rate();
    for (std::size_t at = 0; at + piece <= samples.size(); at += piece) {
        EXPECT_EQ(SpindleDetect_GoAnalyze(detector.get(), samples.data() + at, piece), 1);
    }
    int count = 0;
    const SpindleEvent* events = SpindleDetect_GetResult(detector.get(), &count);
    return events == nullptr ? std::vector<SpindleEvent>{}
                             : std::vector<SpindleEvent>(events, events + count);
}

TEST(SpindleDetect, FindsSpindlesWithTheirOnsetAndNothingElse) {
    struct Case {
        const char* what;
        double at, seconds, hz, microvolts;
        int expected;
    };
    const Case cases[] = {
        {"13 Hz spindle, 25 uV, 1 s", 41.3, 1.0, 13.0, 25.0, 1},
        {"12 Hz spindle, 30 uV, 1.5 s", 47.0, 1.5, 12.0, 30.0, 1},
        {"15 Hz spindle, 25 uV, 0.8 s", 52.0, 0.8, 15.0, 25.0, 1},
        {"10 Hz alpha burst, 25 uV", 41.3, 1.5, 10.0, 25.0, 0},
        {"weak 13 Hz burst, 6 uV", 41.3, 1.0, 13.0, 6.0, 0},
        // At the edges of the sigma range: found, and a long one once.
        {"11.2 Hz spindle, 20 uV, 1.2 s", 41.3, 1.2, 11.2, 20.0, 1},
        {"15.8 Hz spindle, 20 uV, 1.8 s", 41.3, 1.8, 15.8, 20.0, 1},
        // No more than the background's own sigma activity: no spindle.
        {"13 Hz burst, 10 uV", 41.3, 1.0, 13.0, 10.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Eeg eeg(90, 250);
        if (c.expected == 1)
            eeg.Train(c.at, c.seconds, c.hz, c.microvolts);
        else
            eeg.Burst(c.at, c.seconds, c.hz, c.microvolts);
        const std::vector<SpindleEvent> found = Detect(eeg);
        ASSERT_EQ(static_cast<int>(found.size()), c.expected);
        if (c.expected == 1) {
            EXPECT_NEAR(found[0].offset, c.at * 1000.0, 100.0);
            EXPECT_NEAR(found[0].duration, c.seconds * 1000.0, 200.0);
        }
    }
}

// A night's worth of spindles among sigma bursts that are none: too weak
// (under half a spindle's amplitude) or too short (under 0.5 s). Only the
// spindles are confirmed, each once.
TEST(SpindleDetect, WeakAndShortSigmaBurstsAmongSpindlesAreNoSpindles) {
    Eeg eeg(630, 250);
    std::vector<double> spindles;
    for (int k = 0; k < 30; ++k) {
        const double t = 10.0 + 20.0 * k;
        eeg.Train(t, 0.5 + 0.04 * k, 12.5 + 0.05 * k, 24.0 + 0.2 * k);
        spindles.push_back(t);
        eeg.Burst(t + 6.0, 1.0, 13.0, 7.0);    // weak
        eeg.Burst(t + 12.0, 0.25, 13.0, 25.0); // short
    }
    const std::vector<SpindleEvent> found = Detect(eeg);
    ASSERT_EQ(found.size(), spindles.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
        EXPECT_NEAR(found[k].offset, spindles[k] * 1000.0, 200.0) << "spindle " << k;
    }
}

// Bounds where the train's envelope crosses half its peak, without the
// sigma filter's smear: within 0.1 s for a sharp-edged train, 0.2 s for a
// tapered one; a sharp-edged 2-s train is no longer too long for it.
struct BoundsCase {
    const char* name;
    bool sin2; // a sin² envelope over `seconds`; else a train of `taper`
    double seconds, taper, hz, microvolts;
    // Where the amplitude crosses half its peak, s from the burst's start.
    double halfFrom, halfTo, tolerance;
};

void PrintTo(const BoundsCase& c, std::ostream* os) {
    *os << c.name;
}

class SpindleBounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(SpindleBounds, LieWhereTheTrainCrossesHalfItsPeak) {
    const BoundsCase& c = GetParam();
    constexpr double kAt = 41.3;
    Eeg eeg(90, 250);
    if (c.sin2)
        eeg.Burst(kAt, c.seconds, c.hz, c.microvolts);
    else
        eeg.Train(kAt, c.seconds, c.hz, c.microvolts, c.taper);
    const std::vector<SpindleEvent> found = Detect(eeg);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].offset, (kAt + c.halfFrom) * 1000.0, c.tolerance * 1000.0);
    EXPECT_NEAR(found[0].offset + found[0].duration, (kAt + c.halfTo) * 1000.0, c.tolerance * 1000.0);
}

INSTANTIATE_TEST_SUITE_P(
    SpindleDetect, SpindleBounds,
    testing::Values(BoundsCase{"sharp_1s_13Hz", false, 1.0, 0.0, 13.0, 25.0, 0.0, 1.0, 0.1},
                    BoundsCase{"sharp_0_6s_15Hz", false, 0.6, 0.0, 15.0, 25.0, 0.0, 0.6, 0.1},
                    BoundsCase{"sharp_2s_11_5Hz", false, 2.0, 0.0, 11.5, 22.0, 0.0, 2.0, 0.1},
                    BoundsCase{"tapered_1_2s_12Hz", false, 1.2, 0.4, 12.0, 25.0, 0.0, 1.2, 0.2},
                    BoundsCase{"sin2_1_4s_13Hz", true, 1.4, 0.0, 13.0, 30.0, 0.35, 1.05, 0.2},
                    BoundsCase{"sin2_2_4s_14Hz", true, 2.4, 0.0, 14.0, 28.0, 0.6, 1.8, 0.2}),
    [](const testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

TEST(SpindleDetect, SawtoothWavesAreNoSpindles) {
    Eeg eeg(90, 250);
    eeg.Sawtooth(35.0, 4.0, 2.5, 25.0).Sawtooth(62.0, 3.0, 3.0, 30.0);
    EXPECT_TRUE(Detect(eeg).empty());
}

TEST(SpindleDetect, ASpindleAcrossTwoPiecesIsFoundOnceAndResultsAreCumulative) {
    Eeg eeg(90, 250);
    eeg.Train(29.6, 1.0, 13.0, 28.0).Train(70.0, 1.0, 13.0, 28.0);
    const std::vector<unsigned short> samples = eeg.Stored();
    std::vector<double> coeffs(255, 0.0);
    AnalysisCore_DesignFir(0.004, 0.28, 255, coeffs.data(), 0);
    CSpindleDetectorHandle detector;
    SpindleDetect_SetThresh(detector.get(), 250, coeffs.data(), 255);
    int count = 0;
    ASSERT_EQ(SpindleDetect_GoAnalyze(detector.get(), samples.data(), 7500), 1);
    SpindleDetect_GetResult(detector.get(), &count);
    EXPECT_LE(count, 1) << "at most the part seen so far";
    ASSERT_EQ(SpindleDetect_GoAnalyze(detector.get(), samples.data() + 7500, 7500), 1);
    const SpindleEvent* events = SpindleDetect_GetResult(detector.get(), &count);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(events[0].offset, 29600, 200);
    const SpindleEvent first = events[0];
    events = SpindleDetect_GetResult(detector.get(), &count);
    ASSERT_EQ(count, 1) << "asked twice";
    EXPECT_EQ(events[0].offset, first.offset);
    ASSERT_EQ(SpindleDetect_GoAnalyze(detector.get(), samples.data() + 15000, 7500), 1);
    events = SpindleDetect_GetResult(detector.get(), &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(events[0].offset, first.offset);
    EXPECT_NEAR(events[1].offset, 70000, 200);
}

TEST(SpindleDetect, PiecesAt500HzGiveTheSameSpindlesInMs) {
    auto night = [](int rate) {
        Eeg eeg(90, rate);
        eeg.Train(20.2, 1.0, 13.0, 25.0).Train(44.0, 1.4, 12.0, 30.0).Train(75.5, 0.9, 14.0, 28.0);
        return Detect(eeg);
    };
    const std::vector<SpindleEvent> at250 = night(250);
    const std::vector<SpindleEvent> at500 = night(500);
    ASSERT_EQ(at250.size(), 3u);
    ASSERT_EQ(at500.size(), at250.size());
    for (std::size_t i = 0; i < at250.size(); ++i) {
        EXPECT_NEAR(at500[i].offset, at250[i].offset, 100);
        EXPECT_NEAR(at500[i].duration, at250[i].duration, 200);
    }
}

TEST(SpindleDetect, RefusesWhatItCannotUse) {
    std::vector<unsigned short> samples(7500, 32768);
    int count = 3;
    EXPECT_EQ(SpindleDetect_GetResult(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(SpindleDetect_SetThresh(nullptr, 250, nullptr, 255), 0);
    EXPECT_EQ(SpindleDetect_GoAnalyze(nullptr, samples.data(), 7500), 0);
    SpindleDetect_DestroyObject(nullptr);

    CSpindleDetectorHandle detector;
    EXPECT_EQ(SpindleDetect_SetThresh(detector.get(), 0, nullptr, 255), 0);
    EXPECT_EQ(SpindleDetect_SetThresh(detector.get(), 250, nullptr, 0), 1) << "no taps: designs its own";
    const double three[3] = {0.25, 0.5, 0.25};
    EXPECT_EQ(SpindleDetect_SetThresh(detector.get(), 250, three, 3), 1) << "never reads past the count";
    EXPECT_EQ(SpindleDetect_GoAnalyze(detector.get(), nullptr, 7500), 0);
    EXPECT_EQ(SpindleDetect_GoAnalyze(detector.get(), samples.data(), 0), 0);
    EXPECT_EQ(SpindleDetect_GoAnalyze(detector.get(), samples.data(), 7499), 0) << "not 30 s";
    EXPECT_EQ(SpindleDetect_GoAnalyze(detector.get(), samples.data(), 30 * 40), 0) << "40 Hz";
    EXPECT_EQ(SpindleDetect_GoAnalyze(detector.get(), samples.data(), 7500), 1);
    EXPECT_EQ(SpindleDetect_GoAnalyze(detector.get(), samples.data(), 30 * 100), 0) << "another rate";
    EXPECT_EQ(SpindleDetect_GetResult(detector.get(), &count), nullptr);
    EXPECT_EQ(count, 0);
    CSpindleDetectorHandle unused; // destroyed without a result
}

} // namespace
} // namespace QEL::SpindleDetect

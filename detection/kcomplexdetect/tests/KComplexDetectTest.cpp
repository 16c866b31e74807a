// The K-complex detector through its exported interface, fed as the
// K-complex pass feeds it (30-s pieces, the pass's 0.5-2 Hz coefficients), on
// EEG built in the test: N2-like or N3-like background with waves of known
// shape and time.
#include "detection/analysiscore/AnalysisCore.h"
#include "detection/kcomplexdetect/CKComplexDetectorHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace QEL::KComplexDetect {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// `seconds` of EEG at `rate`: 1/f-like background of sinusoids above 3 Hz
// (the same signal at every rate, `gain` times its usual size) plus delta of
// `deltaUv` at about 1.1 Hz.
class Eeg {
public:
    Eeg(int seconds, int rate, double deltaUv, double gain = 1.0)
        : m_rate(rate), m_v(static_cast<std::size_t>(seconds) * rate) {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int k = 0; k < 60; ++k) {
            const double hz = 3.0 + 32.0 * std::pow(unit(random), 2.0);
            const double phase = kTwoPi * unit(random);
            const double amplitude = gain * 6.0 / std::sqrt(hz);
            for (std::size_t i = 0; i < m_v.size(); ++i) {
                m_v[i] += amplitude * std::sin(kTwoPi * hz * static_cast<double>(i) / rate + phase);
            }
        }
        double phase = 0.0;
        for (std::size_t i = 0; i < m_v.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            phase += kTwoPi * (1.1 + 0.3 * std::sin(t * 0.3)) / rate;
            m_v[i] += deltaUv * std::sin(phase);
        }
    }
    // A sharp negative wave of `microvolts`, then a positive one of 0.6 times it.
    Eeg& KComplex(double at, double seconds, double microvolts) {
        for (int i = 0; i < static_cast<int>(seconds * m_rate); ++i) {
            const double x = static_cast<double>(i) / m_rate / seconds;
            m_v[static_cast<std::size_t>(at * m_rate) + i] +=
                x < 0.35 ? -microvolts * std::sin(M_PI * x / 0.35)
                         : 0.6 * microvolts * std::sin(M_PI * (x - 0.35) / 0.65);
        }
        return *this;
    }
    // One round wave, as deep as it is high (a slow wave that is no K-complex).
    Eeg& SlowWave(double at, double seconds, double microvolts) {
        for (int i = 0; i < static_cast<int>(seconds * m_rate); ++i) {
            const double x = static_cast<double>(i) / m_rate / seconds;
            m_v[static_cast<std::size_t>(at * m_rate) + i] += -microvolts * std::sin(kTwoPi * x);
        }
        return *this;
    }
    // An electrode's offset and a drift (uV per 10 minutes) on top.
    Eeg& Shift(double microvolts, double driftPerTenMinutes) {
        for (std::size_t i = 0; i < m_v.size(); ++i) {
            m_v[i] += microvolts + driftPerTenMinutes * static_cast<double>(i) / m_rate / 600.0;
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

std::vector<KComplexEvent> Detect(const Eeg& eeg) {
    std::vector<double> coeffs(255, 0.0);
    AnalysisCore_DesignFir(0.004, 0.016, 255, coeffs.data(), 0);
    CKComplexDetectorHandle detector;
    EXPECT_EQ(KComplexDetect_SetThresh(detector.get(), 250, coeffs.data(), 255), 1);
    const std::vector<unsigned short> samples = eeg.Stored();
    const int piece = 30 * eeg.Rate();
    for (std::size_t at = 0; at + piece <= samples.size(); at += piece) {
        EXPECT_EQ(KComplexDetect_GoAnalyze(detector.get(), samples.data() + at, piece), 1);
    }
    int count = 0;
    const KComplexEvent* events = KComplexDetect_GetResult(detector.get(), &count);
    return events == nullptr ? std::vector<KComplexEvent>{}
                             : std::vector<KComplexEvent>(events, events + count);
}

TEST(KComplexDetect, FindsKComplexesInN2WithTheirOnset) {
    struct Case {
        const char* what;
        double seconds, microvolts;
        int expected;
    };
    const Case cases[] = {
        {"90 uV, 0.8 s", 0.8, 90.0, 1},
        {"70 uV, 1.0 s", 1.0, 70.0, 1},
        {"90 uV, 0.6 s", 0.6, 90.0, 1},
        {"30 uV: a small slow wave", 0.8, 30.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Eeg eeg(90, 250, 12.0);
        eeg.KComplex(43.7, c.seconds, c.microvolts);
        const std::vector<KComplexEvent> found = Detect(eeg);
        ASSERT_EQ(static_cast<int>(found.size()), c.expected);
        if (c.expected == 1) {
            EXPECT_NEAR(found[0].offset, 43700, 200);
            EXPECT_GE(found[0].duration, 500);
            EXPECT_LE(found[0].duration, 1500);
        }
    }
}

TEST(KComplexDetect, ATrainOfN3SlowWavesGivesNone) {
    Eeg eeg(120, 250, 65.0);
    EXPECT_TRUE(Detect(eeg).empty());
    Eeg withWave(120, 250, 65.0);
    withWave.KComplex(50.0, 0.8, 90.0);
    EXPECT_TRUE(Detect(withWave).empty()) << "a K-complex-like wave among slow waves does not stand out";
}

TEST(KComplexDetect, AKComplexAcrossTwoPiecesIsFoundOnceAndResultsAreCumulative) {
    Eeg eeg(90, 250, 12.0);
    eeg.KComplex(29.7, 0.8, 90.0).KComplex(70.0, 0.8, 90.0);
    const std::vector<unsigned short> samples = eeg.Stored();
    std::vector<double> coeffs(255, 0.0);
    AnalysisCore_DesignFir(0.004, 0.016, 255, coeffs.data(), 0);
    CKComplexDetectorHandle detector;
    KComplexDetect_SetThresh(detector.get(), 250, coeffs.data(), 255);
    int count = 0;
    ASSERT_EQ(KComplexDetect_GoAnalyze(detector.get(), samples.data(), 7500), 1);
    KComplexDetect_GetResult(detector.get(), &count);
    EXPECT_LE(count, 1);
    ASSERT_EQ(KComplexDetect_GoAnalyze(detector.get(), samples.data() + 7500, 7500), 1);
    const KComplexEvent* events = KComplexDetect_GetResult(detector.get(), &count);
    ASSERT_EQ(count, 1);
    const KComplexEvent first = events[0];
    EXPECT_NEAR(first.offset, 29700, 200);
    events = KComplexDetect_GetResult(detector.get(), &count);
    ASSERT_EQ(count, 1) << "asked twice";
    EXPECT_EQ(events[0].offset, first.offset);
    ASSERT_EQ(KComplexDetect_GoAnalyze(detector.get(), samples.data() + 15000, 7500), 1);
    events = KComplexDetect_GetResult(detector.get(), &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(events[0].offset, first.offset);
    EXPECT_NEAR(events[1].offset, 70000, 200);
}

TEST(KComplexDetect, PiecesAt500HzGiveTheSameKComplexesInMs) {
    auto night = [](int rate) {
        Eeg eeg(90, rate, 12.0);
        eeg.KComplex(20.2, 0.8, 90.0).KComplex(44.0, 1.0, 80.0).KComplex(75.5, 0.7, 95.0);
        return Detect(eeg);
    };
    const std::vector<KComplexEvent> at250 = night(250);
    const std::vector<KComplexEvent> at500 = night(500);
    ASSERT_EQ(at250.size(), 3u);
    ASSERT_EQ(at500.size(), at250.size());
    for (std::size_t i = 0; i < at250.size(); ++i) {
        EXPECT_NEAR(at500[i].offset, at250[i].offset, 100);
        EXPECT_NEAR(at500[i].duration, at250[i].duration, 150);
    }
}

// The data's last K-complex is judged on the background there is: the
// slow level and the band run on past the last sample, and it is found
// where it is found when more follows.
TEST(KComplexDetect, AKComplexTwoAndAHalfSecondsBeforeTheEndIsFound) {
    auto night = [](int seconds) {
        Eeg eeg(seconds, 250, 12.0);
        eeg.KComplex(56.7, 0.8, 90.0);
        return Detect(eeg);
    };
    const std::vector<KComplexEvent> atTheEnd = night(60);
    const std::vector<KComplexEvent> followed = night(90);
    ASSERT_EQ(atTheEnd.size(), 1u);
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_NEAR(atTheEnd[0].offset, followed[0].offset, 20);
    EXPECT_NEAR(atTheEnd[0].duration, followed[0].duration, 100);
}

TEST(KComplexDetect, RefusesWhatItCannotUse) {
    std::vector<unsigned short> samples(7500, 32768);
    int count = 3;
    EXPECT_EQ(KComplexDetect_GetResult(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KComplexDetect_SetThresh(nullptr, 250, nullptr, 255), 0);
    EXPECT_EQ(KComplexDetect_GoAnalyze(nullptr, samples.data(), 7500), 0);
    KComplexDetect_DestroyObject(nullptr);

    CKComplexDetectorHandle detector;
    EXPECT_EQ(KComplexDetect_SetThresh(detector.get(), 3000, nullptr, 255), 0);
    const double three[3] = {0.25, 0.5, 0.25};
    EXPECT_EQ(KComplexDetect_SetThresh(detector.get(), 250, three, 3), 1) << "never reads past the count";
    EXPECT_EQ(KComplexDetect_GoAnalyze(detector.get(), nullptr, 7500), 0);
    EXPECT_EQ(KComplexDetect_GoAnalyze(detector.get(), samples.data(), 7501), 0);
    EXPECT_EQ(KComplexDetect_GoAnalyze(detector.get(), samples.data(), 30 * 2001), 0);
    EXPECT_EQ(KComplexDetect_GoAnalyze(detector.get(), samples.data(), 7500), 1);
    EXPECT_EQ(KComplexDetect_GoAnalyze(detector.get(), samples.data(), 30 * 200), 0) << "another rate";
    EXPECT_EQ(KComplexDetect_GetResult(detector.get(), &count), nullptr);
    EXPECT_EQ(count, 0);
    CKComplexDetectorHandle unused; // destroyed without a result
}

// A night's worth of K-complexes among slow waves that with the background
// reach 75 uV peak to peak: the night's K-complexes stand out, the slow waves
// are no K-complexes. The same night from a subject whose EEG reads at half
// the size: K-complexes of 40 to 47 uV (about 70 uV peak to peak, under a
// fixed 75 uV rule) among slow waves of 13 uV; the night tells what its
// K-complexes are like, and all are found.
TEST(KComplexDetect, SlowWavesThatReachTheAmplitudeAmongKComplexesAreNone) {
    for (const double gain : {1.0, 0.5}) {
        SCOPED_TRACE(testing::Message() << "EEG gain " << gain);
        Eeg eeg(630, 250, 8.0 * gain, gain);
        std::vector<double> complexes;
        for (int k = 0; k < 30; ++k) {
            const double t = 12.0 + 20.0 * k;
            eeg.KComplex(t, 0.7 + 0.01 * k, gain * (80.0 + 0.5 * k));
            complexes.push_back(t);
            eeg.SlowWave(t + 10.0, 0.9, gain * 26.0);
        }
        const std::vector<KComplexEvent> found = Detect(eeg);
        ASSERT_EQ(found.size(), complexes.size());
        for (std::size_t k = 0; k < found.size(); ++k) {
            // Each the planted one (its onset is the other test's: the delta here moves some).
            EXPECT_NEAR(found[k].offset, complexes[k] * 1000.0, 600.0) << "K-complex " << k;
        }
    }
}

// An electrode's offset or a slow drift is no part of the wave: the
// K-complexes of a night with one are those of the night without it.
struct Shift {
    const char* name;
    double microvolts;
    double driftPerTenMinutes;
};

class KComplexShift : public testing::TestWithParam<Shift> {};

TEST_P(KComplexShift, FindsTheKComplexesOfTheNightWithoutIt) {
    auto night = [](double microvolts, double drift) {
        Eeg eeg(630, 250, 8.0);
        for (int k = 0; k < 30; ++k) {
            eeg.KComplex(12.0 + 20.0 * k, 0.7 + 0.01 * k, 80.0 + 0.5 * k);
            eeg.SlowWave(22.0 + 20.0 * k, 0.9, 26.0);
        }
        return Detect(eeg.Shift(microvolts, drift));
    };
    const std::vector<KComplexEvent> plain = night(0.0, 0.0);
    ASSERT_EQ(plain.size(), 30u);
    const std::vector<KComplexEvent> shifted = night(GetParam().microvolts, GetParam().driftPerTenMinutes);
    ASSERT_EQ(shifted.size(), plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k) {
        EXPECT_NEAR(shifted[k].offset, plain[k].offset, 8) << "K-complex " << k;
        EXPECT_NEAR(shifted[k].duration, plain[k].duration, 8) << "K-complex " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Shifts, KComplexShift,
                         testing::Values(Shift{"Minus50uV", -50.0, 0.0}, Shift{"Minus15uV", -15.0, 0.0},
                                         Shift{"Plus15uV", 15.0, 0.0}, Shift{"Plus50uV", 50.0, 0.0},
                                         Shift{"Drift20uVIn10Minutes", 0.0, 20.0}),
                         [](const testing::TestParamInfo<Shift>& info) { return info.param.name; });

} // namespace
} // namespace QEL::KComplexDetect

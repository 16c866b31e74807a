// The arousal detector through its exported interface, fed as the arousal
// pass feeds it (30-s pieces, the pass's 16-35 Hz coefficients for the
// channel's rate), on EEG built in the test: an N2-like background with
// bursts of known band, strength and time.
#include "detection/analysiscore/AnalysisCore.h"
#include "detection/arousal/ArousalStages.h"
#include "detection/arousal/CArousalDetectorHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace QEL::Arousal {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Microvolts at a rate, stored as the pass feeds them.
class Trace {
public:
    // Starts at zero throughout, so the derived classes can add or assign their signal. The length
    // is multiplied as size_t, and bursts must lie inside it because their writes into m_v are not
    // range-checked.
    Trace(int seconds, int rate) : m_rate(rate), m_v(static_cast<std::size_t>(seconds) * rate) {}
    std::vector<unsigned short> Stored() const {
        std::vector<unsigned short> out;
        for (double v : m_v) {
            // Rounds to whole microvolts about the zero of 32768: -12.6 becomes -13 and is stored
            // as 32755. The value has to stay within -32768 to 32767, or the conversion wraps
            // round.
            out.push_back(static_cast<unsigned short>(32768 + std::lround(v)));
        }
        return out;
    }
    int Rate() const { return m_rate; }

protected:
    int m_rate;
    std::vector<double> m_v;
};

// `seconds` of N2-like EEG at `rate`: sinusoids with 1/f amplitudes (the same
// signal at every rate) and delta.
class Eeg : public Trace {
public:
    Eeg(int seconds, int rate) : Trace(seconds, rate) {
        // The fixed seed makes every Eeg hold the same background, so a test's outcome depends
        // only on its bursts and rate.
        std::mt19937 random(5);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int k = 0; k < 80; ++k) {
            // Squaring the draw crowds the components towards low frequencies: a draw of 0.5 gives
            // 0.5 + 34.5 * 0.25 = 9.1 Hz, not the midpoint of the range. The amplitude then falls
            // from 3 uV at 4 Hz to 1.2 uV at 25 Hz.
            const double hz = 0.5 + 34.5 * std::pow(unit(random), 2.0);
            const double phase = kTwoPi * unit(random);
            const double amplitude = 6.0 / std::sqrt(hz);
            for (std::size_t i = 0; i < m_v.size(); ++i) {
                // The phase is computed from time in seconds, i / rate, and no random draw depends
                // on the rate; this is what keeps the signal the same when only the sampling
                // changes.
                m_v[i] += amplitude * std::sin(kTwoPi * hz * static_cast<double>(i) / rate + phase);
            }
        }
    }
    // Beta (19 and 25 Hz) of `betaUv` and alpha (10 Hz) of `alphaUv` from `at` for `seconds`.
    Eeg& Burst(double at, double seconds, double betaUv, double alphaUv) {
        // Adds to the background with no fade at either end, which gives the abrupt shift the
        // detector looks for. The factor 0.7071 makes the two beta sinusoids together as strong
        // (in RMS) as one of amplitude betaUv, so betaUv and alphaUv compare directly.
        for (int i = 0; i < static_cast<int>(seconds * m_rate); ++i) {
            const double t = at + static_cast<double>(i) / m_rate;
            m_v[static_cast<std::size_t>(at * m_rate) + i] +=
                betaUv * 0.7071 * (std::sin(kTwoPi * 19.0 * t) + std::sin(kTwoPi * 25.0 * t)) +
                alphaUv * std::sin(kTwoPi * 10.0 * t);
        }
        return *this;
    }
    // A spindle of `hz` with a sin² envelope.
    Eeg& Spindle(double at, double seconds, double hz, double microvolts) {
        for (int i = 0; i < static_cast<int>(seconds * m_rate); ++i) {
            const double u = static_cast<double>(i) / m_rate;
            // The envelope is zero at both ends and at least half its peak only in the middle
            // half: a 4 s spindle of 30 uV is at 15 uV or more for 2 s.
            const double window = std::sin(M_PI * u / seconds);
            m_v[static_cast<std::size_t>(at * m_rate) + i] +=
                microvolts * window * window * std::sin(kTwoPi * hz * u);
        }
        return *this;
    }
};

// Chin EMG at `rate`: broadband noise of 3 uV RMS, raised `factor` times
// from `at` for `seconds`.
class Chin : public Trace {
public:
    Chin(int seconds, int rate) : Trace(seconds, rate) {
        // A seed of its own, fixed like the EEG's, so the resting level and its quarter-second
        // scatter repeat from run to run.
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 3.0);
        for (double& v : m_v) {
            v = noise(random);
        }
    }
    Chin& Rise(double at, double seconds, double factor) {
        for (int i = 0; i < static_cast<int>(seconds * m_rate); ++i) {
            // Scales the noise already there, so a factor of 4 lifts 3 uV RMS to 12, well over the
            // detector's kChinRatio of 2. Overlapping rises would multiply.
            m_v[static_cast<std::size_t>(at * m_rate) + i] *= factor;
        }
        return *this;
    }
};

// Runs a whole recording through a new detector and returns its events. Failures inside are
// reported with EXPECT, since the ASSERT macros cannot be used in a function that returns a value.
std::vector<ArousalEvent> Detect(const Eeg& eeg, const Chin* chin = nullptr) {
    const int rate = eeg.Rate();
    std::vector<double> coeffs(255, 0.0);
    const int half = rate / 2;
    // The band edges are given as fractions of half the sampling rate: at 250 Hz, 16 and 35 Hz
    // become 0.128 and 0.28.
    AnalysisCore_DesignFir(16.0 / half, 35.0 / half, 255, coeffs.data(), 2);
    CArousalDetectorHandle detector;
    EXPECT_EQ(Arousal_SetThresh(detector.get(), rate, coeffs.data(), 255), 1);
    const std::vector<unsigned short> samples = eeg.Stored();
    const int piece = 30 * rate;
    // Only full 30-s pieces are fed and a shorter tail is dropped, so traces are built in
    // multiples of 30 s: 90 s make three pieces.
    for (std::size_t at = 0; at + piece <= samples.size(); at += piece) {
        EXPECT_EQ(Arousal_GoAnalyze(detector.get(), samples.data() + at, piece), 1);
    }
    // The chin follows after all the EEG, in pieces sized by its own rate. This order works
    // because the chin power is read only when results are asked for.
    if (chin != nullptr) {
        const std::vector<unsigned short> emg = chin->Stored();
        const int chinPiece = 30 * chin->Rate();
        for (std::size_t at = 0; at + chinPiece <= emg.size(); at += chinPiece) {
            EXPECT_EQ(Arousal_GoAnalyzeChin(detector.get(), emg.data() + at, chinPiece), 1);
        }
    }
    int count = 0;
    const ArousalEvent* events = Arousal_GetResult(detector.get(), &count);
    // Null stands for no events. The events are copied because the detector is destroyed when this
    // function returns.
    return events == nullptr ? std::vector<ArousalEvent>{}
                             : std::vector<ArousalEvent>(events, events + count);
}

TEST(Arousal, FindsAnAbruptShiftOfThreeSecondsOrMoreAfterStableSleep) {
    struct Case {
        const char* what;
        double at, seconds, betaUv, alphaUv;
        int expected;
    };
    // The last three cases each break one rule: 2 s is under kMinSeconds (3), 25 s is over
    // kMaxSeconds (15), and a start at 6 s leaves less than the 10 stable seconds needed before
    // it.
    const Case cases[] = {
        {"5 s of beta and alpha after 20 s", 20.4, 5.0, 10.0, 15.0, 1},
        {"8 s of beta alone", 41.7, 8.0, 10.0, 0.0, 1},
        {"4 s of alpha alone", 33.2, 4.0, 0.0, 20.0, 1},
        {"2 s burst", 40.0, 2.0, 10.0, 15.0, 0},
        {"25 s: an awakening", 40.0, 25.0, 10.0, 15.0, 0},
        {"5 s after 6 s of data", 6.0, 5.0, 10.0, 15.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Eeg eeg(90, 250);
        eeg.Burst(c.at, c.seconds, c.betaUv, c.alphaUv);
        const std::vector<ArousalEvent> found = Detect(eeg);
        ASSERT_EQ(static_cast<int>(found.size()), c.expected);
        if (c.expected == 1) {
            // Events are counted in whole seconds, so a burst at 20.4 s may start at 20 or 21 and
            // its 5 s may come out as 4 to 6.
            EXPECT_NEAR(found[0].start, c.at, 1.0);
            EXPECT_NEAR(found[0].duration, c.seconds, 1.5);
            EXPECT_EQ(found[0].reserved0, 0);
        }
    }
}

// An alpha burst (REM's alpha, or one in N1 or N2) judged with the stages:
// in REM only with a chin rise of at least 1 s, anywhere only after 10 s of
// sleep.
TEST(Arousal, AnAlphaBurstCountsInRemOnlyWithAChinRiseAndOnlyAfterTenSecondsOfSleep) {
    struct Case {
        const char* what;
        double riseAt, riseSeconds; // chin rise, 0 s: none
        bool rem, sleepBefore, chinFed;
        int chinRise;
        bool kept;
    };
    // A rise needs four quarter seconds: 1.25 s gives five, while 0.4 s touches only two. The rise
    // from 30 to 33 s covers about 12 of the 40 quarters before the arousal, too few to move their
    // median, and is over before the arousal starts. Without chin data chinRise is -1 and the REM
    // arousal is kept.
    const Case cases[] = {
        {"REM, no chin rise", 0.0, 0.0, true, true, true, 0, false},
        {"REM, chin up 2 s with it", 40.5, 2.0, true, true, true, 1, true},
        {"REM, chin up 1.25 s", 41.0, 1.25, true, true, true, 1, true},
        {"REM, a chin twitch of 0.4 s", 41.0, 0.4, true, true, true, 0, false},
        {"REM, chin up before it only", 30.0, 3.0, true, true, true, 0, false},
        {"REM, no chin fed", 0.0, 0.0, true, true, false, -1, true},
        {"N2, no chin rise", 0.0, 0.0, false, true, true, 0, true},
        {"N1 5 s after wake", 40.5, 2.0, false, false, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Eeg eeg(90, 250);
        eeg.Burst(40.0, 4.0, 0.0, 20.0);
        // The chin runs at 500 Hz beside EEG at 250, so the two are matched by time and not by
        // sample index.
        Chin chin(90, 500);
        if (c.riseSeconds > 0.0) {
            chin.Rise(c.riseAt, c.riseSeconds, 4.0);
        }
        const std::vector<ArousalEvent> found = Detect(eeg, c.chinFed ? &chin : nullptr);
        // The detector reports the burst in every case, whatever the stage; only KeptByStages
        // applies the stage rules, so the N1 case is dropped despite its chin rise.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].start, 40, 1);
        EXPECT_EQ(found[0].chinRise, c.chinRise);
        EXPECT_EQ(KeptByStages(found[0], c.sleepBefore, c.rem), c.kept);
    }
}

TEST(Arousal, ABurstWithinTenSecondsOfTheLastArousalIsNone) {
    Eeg eeg(90, 250);
    // The second burst starts 5 s after the first ends at 24 s, inside the 10 s of kStableSeconds.
    // The third starts 27 s after the second ends and counts again.
    eeg.Burst(20.0, 4.0, 10.0, 15.0).Burst(29.0, 4.0, 10.0, 15.0).Burst(60.0, 4.0, 10.0, 15.0);
    const std::vector<ArousalEvent> found = Detect(eeg);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0].start, 20, 1);
    EXPECT_NEAR(found[1].start, 60, 1);
}

TEST(Arousal, ASpindleTrainIsNone) {
    Eeg eeg(90, 250);
    // Seven spindles 0.1 s apart fill 30 to 41.1 s, a length an arousal may have, so duration
    // alone would not rule the train out. The pair at 60 s likewise lasts about 4 s, though each
    // spindle alone is under 3 s.
    for (double at = 30.0; at < 40.0; at += 1.6) {
        eeg.Spindle(at, 1.5, 13.0, 35.0);
    }
    eeg.Spindle(60.0, 2.0, 14.5, 40.0).Spindle(62.1, 2.0, 14.5, 40.0);
    EXPECT_TRUE(Detect(eeg).empty());
}

// The same waxing and waning burst in N2: from the sigma band (whose lower
// end the alpha filter lets through) a spindle, in alpha an arousal.
TEST(Arousal, ASigmaBurstIsASpindleWhereAnAlphaBurstOfTheSameSizeAndLengthIsAnArousal) {
    struct Case {
        const char* what;
        double hz;
        int expected;
    };
    // The sigma cases lie just above kSigmaFromHz (11) and the alpha cases below it; size, length
    // and time are equal, so only the frequency can decide.
    const Case cases[] = {
        {"sigma at 11.5 Hz", 11.5, 0},
        {"sigma at 12 Hz", 12.0, 0},
        {"alpha at 10 Hz", 10.0, 1},
        {"alpha at 9 Hz", 9.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Eeg eeg(60, 250);
        eeg.Spindle(30.3, 4.0, c.hz, 30.0);
        EXPECT_EQ(static_cast<int>(Detect(eeg).size()), c.expected);
    }
}

TEST(Arousal, StartsCountWholeSecondsFromTheFirstSampleAtAnyRate) {
    for (int rate : {250, 200, 500}) {
        SCOPED_TRACE(rate);
        Eeg eeg(90, rate);
        eeg.Burst(47.0, 5.0, 10.0, 15.0);
        const std::vector<ArousalEvent> found = Detect(eeg);
        ASSERT_EQ(found.size(), 1u);
        // Exact values are possible here, without the tolerance of the other tests, because the
        // burst begins and ends on whole seconds.
        EXPECT_EQ(found[0].start, 47);
        EXPECT_EQ(found[0].duration, 5);
    }
}

TEST(Arousal, AnArousalAcrossTwoPiecesIsFoundOnceAndResultsAreCumulative) {
    Eeg eeg(90, 250);
    eeg.Burst(28.0, 5.0, 10.0, 15.0).Burst(70.0, 4.0, 10.0, 15.0);
    const std::vector<unsigned short> samples = eeg.Stored();
    CArousalDetectorHandle detector;
    // No coefficients are given here, and detection still has to work at 250 Hz.
    Arousal_SetThresh(detector.get(), 250, nullptr, 0);
    int count = 0;
    ASSERT_EQ(Arousal_GoAnalyze(detector.get(), samples.data(), 7500), 1);
    const ArousalEvent* events = Arousal_GetResult(detector.get(), &count);
    // The burst runs from 28 to 33 s, past the end of this piece at 30 s, so its run may still be
    // open and either 0 or 1 event is right.
    EXPECT_LE(count, 1);
    ASSERT_EQ(Arousal_GoAnalyze(detector.get(), samples.data() + 7500, 7500), 1);
    events = Arousal_GetResult(detector.get(), &count);
    ASSERT_EQ(count, 1);
    // Copied by value, because later calls may change the array that events points to.
    const ArousalEvent first = events[0];
    EXPECT_NEAR(first.start, 28, 1);
    EXPECT_NEAR(first.duration, 5, 1);
    events = Arousal_GetResult(detector.get(), &count);
    ASSERT_EQ(count, 1) << "asked twice";
    EXPECT_EQ(events[0].start, first.start);
    ASSERT_EQ(Arousal_GoAnalyze(detector.get(), samples.data() + 15000, 7500), 1);
    events = Arousal_GetResult(detector.get(), &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(events[0].start, first.start);
    EXPECT_NEAR(events[1].start, 70, 1);
}

TEST(Arousal, RefusesWhatItCannotUse) {
    std::vector<unsigned short> samples(7500, 32768);
    // Starts at 3 so that the zero expected below proves the call wrote it.
    int count = 3;
    EXPECT_EQ(Arousal_GetResult(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Arousal_SetThresh(nullptr, 250, nullptr, 255), 0);
    EXPECT_EQ(Arousal_GoAnalyze(nullptr, samples.data(), 7500), 0);
    Arousal_DestroyObject(nullptr);

    CArousalDetectorHandle detector;
    EXPECT_EQ(Arousal_SetThresh(detector.get(), -1, nullptr, 255), 0) << "a channel without a rate";
    const double three[3] = {0.25, 0.5, 0.25};
    EXPECT_EQ(Arousal_SetThresh(detector.get(), 250, three, 3), 1) << "never reads past the count";
    EXPECT_EQ(Arousal_GoAnalyze(detector.get(), nullptr, 7500), 0);
    // A piece is 30 s long, so its count must divide by 30 and gives the rate: 7490 does not
    // divide, and 300 would mean 10 Hz.
    EXPECT_EQ(Arousal_GoAnalyze(detector.get(), samples.data(), 7490), 0);
    EXPECT_EQ(Arousal_GoAnalyze(detector.get(), samples.data(), 30 * 10), 0);
    // The first piece accepted. It has to come before the next check, which offers 100 Hz to a
    // detector already running at 250. The constant 32768 is 0 uV, so no event follows.
    EXPECT_EQ(Arousal_GoAnalyze(detector.get(), samples.data(), 7500), 1);
    EXPECT_EQ(Arousal_GoAnalyze(detector.get(), samples.data(), 30 * 100), 0) << "another rate";
    EXPECT_EQ(Arousal_GetResult(detector.get(), &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Arousal_GoAnalyzeChin(nullptr, samples.data(), 7500), 0);
    EXPECT_EQ(Arousal_GoAnalyzeChin(detector.get(), nullptr, 7500), 0);
    EXPECT_EQ(Arousal_GoAnalyzeChin(detector.get(), samples.data(), 7490), 0);
    EXPECT_EQ(Arousal_GoAnalyzeChin(detector.get(), samples.data(), 30 * 10), 0);
    // Fixes the chin rate at 200 Hz, independent of the EEG's 250; the 7500 samples after it would
    // mean 250 and are refused.
    EXPECT_EQ(Arousal_GoAnalyzeChin(detector.get(), samples.data(), 30 * 200), 1) << "a rate of its own";
    EXPECT_EQ(Arousal_GoAnalyzeChin(detector.get(), samples.data(), 7500), 0) << "another chin rate";
    CArousalDetectorHandle unused; // destroyed without a result
}

} // namespace
} // namespace QEL::Arousal

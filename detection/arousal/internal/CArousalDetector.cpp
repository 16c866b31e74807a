/*
 * Turns 30-s pieces of EEG into arousals, one decision a second. Feed filters each piece into
 * three bands, gathers their power per second and hands each complete second to Decide, which
 * compares it with running medians and opens or extends a run. CloseRun judges a finished run by
 * its length, the sleep before it and its spectrum. The chin EMG takes its own path through
 * FeedChin into quarter-second powers, which meet the arousals only in Result. SetThresh clears
 * the night, and the first piece after it fixes the rate.
 */
#include "detection/arousal/internal/CArousalDetector.h"

#include <algorithm>
#include <cmath>

namespace QEL::Arousal {

namespace {

constexpr int kTaps = 255;
// Keeps thresholds above zero: on a flat signal the median power is 0, and a power of 0 would
// otherwise reach any multiple of it.
constexpr double kTiny = 1e-9;

// The rate of a 30-s piece (count / 30) when it is one the detector takes
// and, once a first piece set it, that piece's `rate`; else 0.
int PieceRate(const unsigned short* samples, int count, int rate) {
    if (samples == nullptr || count <= 0 || count % 30 != 0)
        return 0;
    const int own = count / 30;
    return own < 50 || own > 2000 || (rate != 0 && own != rate) ? 0 : own;
}

// Power at `hz` of a Hann-windowed stretch with its mean taken off, per unit
// of window energy: a density, so stretches of different lengths compare.
double PowerAt(const double* x, int n, double hz, int rate) {
    // The Goertzel recursion: one pass gives the power at a single frequency, which need not be a
    // multiple of rate / n. It needs n of at least 1.
    double mean = 0.0;
    for (int i = 0; i < n; ++i)
        mean += x[i];
    mean /= n;
    const double twoPi = 6.283185307179586;
    const double coeff = 2.0 * std::cos(twoPi * hz / rate);
    double s1 = 0.0, s2 = 0.0, energy = 0.0;
    for (int i = 0; i < n; ++i) {
        // The half-sample offset makes the window symmetric over the stretch.
        const double w = 0.5 - 0.5 * std::cos(twoPi * (i + 0.5) / n);
        const double s0 = w * (x[i] - mean) + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += w * w;
    }
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / energy;
}

} // namespace

bool CArousalDetector::SetThresh(int rate, const double* coeffs, int count) {
    if (rate < 50 || rate > 2000)
        return false;
    m_tapsRate = rate;
    m_taps.clear();
    if (coeffs != nullptr && count == kTaps)
        m_taps.assign(coeffs, coeffs + count);
    // Rate 0 means no piece yet: the next Feed calls Start, which builds fresh filters and clears
    // the baselines and the run.
    m_rate = 0;
    m_closed.clear();
    m_result.clear();
    m_chinRate = 0;
    m_chinQuarters.clear();
    return true;
}

void CArousalDetector::Start(int rate) {
    m_rate = rate;
    // The filter length is fixed in time, 255 / 250 = 1.02 s, so the bands are equally sharp at
    // every rate.
    const double seconds = kTaps / 250.0;
    m_bands[kBeta] = {};
    m_bands[kBeta].filter = std::make_unique<CBandStream>(16.0, 35.0, seconds, rate, m_taps, m_tapsRate);
    m_bands[kAlpha] = {};
    m_bands[kAlpha].filter =
        std::make_unique<CBandStream>(8.0, 12.0, seconds, rate, std::vector<double>{}, 0);
    m_bands[kSigma] = {};
    m_bands[kSigma].filter =
        std::make_unique<CBandStream>(12.0, 16.0, seconds, rate, std::vector<double>{}, 0);
    m_second = 0;
    m_betaBaseline.Clear();
    m_alphaBaseline.Clear();
    m_runFirst = -1;
    // Far enough back that the first run is not held up by a run that never was; Reportable checks
    // its distance from the first sample separately.
    m_lastRunEnd = -1000;
    m_runBeta = false;
    m_raw.clear();
    m_rawFirst = 0;
    m_closed.clear();
}

bool CArousalDetector::Feed(const unsigned short* samples, int count) {
    const int rate = PieceRate(samples, count, m_rate);
    if (rate == 0)
        return false;
    if (m_rate == 0)
        Start(rate);
    for (int i = 0; i < count; ++i)
        m_raw.push_back(static_cast<double>(samples[i]) - 32768.0);
    for (BandPower& band : m_bands) {
        // All bands share m_work, so each one's outputs must be summed before the next band is
        // filtered.
        band.filter->Process(samples, count, m_work);
        const int delay = band.filter->Delay();
        // The output count runs on across pieces. With a delay of 127, outputs 0 to 126 are
        // dropped and output 127 opens second 0, so the seconds of all bands line up with the
        // input.
        for (int i = 0; i < count; ++i, ++band.outputs) {
            // Output m belongs to input m - delay.
            if (band.outputs < delay)
                continue;
            band.sum += m_work[i] * m_work[i];
            if (++band.taken == m_rate) {
                band.seconds.push_back(band.sum / m_rate);
                band.sum = 0.0;
                band.taken = 0;
            }
        }
    }
    // Decide needs all three powers of the same second, so only seconds complete in every band are
    // used; the rest wait for the next piece.
    std::size_t ready = m_bands[0].seconds.size();
    for (const BandPower& band : m_bands)
        ready = std::min(ready, band.seconds.size());
    for (std::size_t k = 0; k < ready; ++k)
        Decide(m_bands[kBeta].seconds[k], m_bands[kAlpha].seconds[k], m_bands[kSigma].seconds[k]);
    for (BandPower& band : m_bands)
        band.seconds.erase(band.seconds.begin(), band.seconds.begin() + static_cast<std::ptrdiff_t>(ready));
    // Keep what a reportable run and the stable sleep before it can span.
    const std::int64_t keepFrom = (m_second - kStableSeconds - kMaxSeconds - 2) * m_rate;
    // Trimmed only after the decisions above, as closing a run reads these samples. m_rawFirst
    // moves with the erase, since SpindleLed finds its place by it.
    if (keepFrom > m_rawFirst) {
        m_raw.erase(m_raw.begin(), m_raw.begin() + static_cast<std::ptrdiff_t>(keepFrom - m_rawFirst));
        m_rawFirst = keepFrom;
    }
    return true;
}

bool CArousalDetector::FeedChin(const unsigned short* samples, int count) {
    const int rate = PieceRate(samples, count, m_chinRate);
    if (rate == 0)
        return false;
    if (m_chinRate == 0) {
        m_chinRate = rate;
        // Muscle lies above 10 Hz; the slow swings of movement and sweat below.
        m_chinFilter = AnalysisCore::CIirFilter::ButterworthHighPass(2, 10.0, rate);
        // Primed with the first sample, so the stored offset does not ring through the first
        // quarters and raise their power.
        m_chinFilter.StartAt(samples[0]);
        m_chinSamples = 0;
        m_chinSum = 0.0;
        m_chinTaken = 0;
        m_chinQuarters.clear();
    }
    for (int i = 0; i < count; ++i, ++m_chinSamples) {
        const double v = m_chinFilter.Step(samples[i]);
        m_chinSum += v * v;
        ++m_chinTaken;
        // Sample n lies in quarter 4n / rate.
        if ((4 * (m_chinSamples + 1)) / m_chinRate != (4 * m_chinSamples) / m_chinRate) {
            // Divided by the samples really taken, as a quarter need not hold a whole number: at
            // 250 Hz the quarters take 63, 62, 63 and 62 samples.
            m_chinQuarters.push_back(static_cast<float>(m_chinSum / m_chinTaken));
            m_chinSum = 0.0;
            m_chinTaken = 0;
        }
    }
    return true;
}

int CArousalDetector::ChinRise(const ArousalEvent& event) const {
    // Four quarters a second: an arousal at 100 s lasting 5 s spans quarters 400 to 419, and its
    // 10-s baseline quarters 360 to 399.
    const std::int64_t first = std::int64_t{4} * event.start;
    const std::int64_t end = first + std::int64_t{4} * event.duration;
    const std::int64_t before = first - std::int64_t{4} * kStableSeconds;
    if (before < 0 || end > static_cast<std::int64_t>(m_chinQuarters.size()))
        return -1;
    std::vector<float> baseline(m_chinQuarters.begin() + before, m_chinQuarters.begin() + first);
    // Works on a copy, as nth_element reorders it. With an even count this takes the upper of the
    // two middle values.
    std::nth_element(baseline.begin(), baseline.begin() + static_cast<std::ptrdiff_t>(baseline.size() / 2),
                     baseline.end());
    // Powers: the ratio squared.
    const double threshold = kChinRatio * kChinRatio * (baseline[baseline.size() / 2] + kTiny);
    int run = 0;
    for (std::int64_t q = first; q < end; ++q) {
        run = m_chinQuarters[static_cast<std::size_t>(q)] >= threshold ? run + 1 : 0;
        if (run >= kChinRiseQuarters)
            return 1;
    }
    return 0;
}

void CArousalDetector::Decide(double beta, double alpha, double sigma) {
    bool shifted = false;
    // No step can shift before the baseline is long enough. Both baselines are pushed together, so
    // one size speaks for both.
    if (m_betaBaseline.Size() >= kStableSeconds) {
        const bool spindle = sigma > alpha && sigma > beta;
        const bool betaShift = beta >= kBetaRatio * (m_betaBaseline.Median() + kTiny);
        shifted = !spindle && (betaShift || alpha >= kAlphaRatio * (m_alphaBaseline.Median() + kTiny));
        if (shifted && m_runFirst < 0) {
            m_runFirst = m_second;
            m_runBeta = false;
        }
        // Once a step of the run shifts in the 16-35 Hz band the flag stays set, and SpindleLed
        // then never discards the run.
        m_runBeta = m_runBeta || (shifted && betaShift);
    }
    if (!shifted) {
        // Must come before m_second is advanced, since CloseRun takes m_second - 1 as the run's
        // last step.
        if (m_runFirst >= 0)
            CloseRun();
        // Shifted steps stay out, so a long arousal does not raise the medians it is measured
        // against.
        m_betaBaseline.Push(beta);
        m_alphaBaseline.Push(alpha);
    }
    ++m_second;
}

bool CArousalDetector::Reportable(std::int64_t first, std::int64_t last) const {
    // Both ends count. After a run ending at step 100, steps 101 to 110 are the 10 stable ones, so
    // the next run may start at 111: 111 - 100 = 11 > 10.
    const std::int64_t length = last - first + 1;
    return length >= kMinSeconds && length <= kMaxSeconds && first >= kStableSeconds &&
           first - m_lastRunEnd > kStableSeconds;
}

bool CArousalDetector::SpindleLed(std::int64_t first, std::int64_t last) const {
    if (m_runBeta)
        return false;
    const std::int64_t baseFrom = (first - kStableSeconds) * m_rate;
    const std::int64_t runFrom = first * m_rate;
    const std::int64_t runTo = (last + 1) * m_rate;
    // Without all the samples there is no evidence of a spindle, so the run stands.
    if (baseFrom < m_rawFirst || runTo > m_rawFirst + static_cast<std::int64_t>(m_raw.size()))
        return false;
    const double* base = m_raw.data() + (baseFrom - m_rawFirst);
    const double* run = m_raw.data() + (runFrom - m_rawFirst);
    const int baseCount = static_cast<int>(runFrom - baseFrom);
    const int runCount = static_cast<int>(runTo - runFrom);
    // Where, from alpha to the top of the sigma band, the run rose most above the sleep before it.
    double peakHz = 0.0, peakRise = 0.0;
    // 0.25 is exact in binary, so the loop does reach 16 Hz: 33 frequencies. If none rose, peakHz
    // stays 0 and the run is no spindle.
    for (double hz = 8.0; hz <= 16.0; hz += 0.25) {
        const double rise = PowerAt(run, runCount, hz, m_rate) - PowerAt(base, baseCount, hz, m_rate);
        if (rise > peakRise) {
            peakRise = rise;
            peakHz = hz;
        }
    }
    return peakHz >= kSigmaFromHz;
}

void CArousalDetector::CloseRun() {
    const std::int64_t last = m_second - 1;
    // Judged before m_lastRunEnd moves, or the run would be measured against its own end. A run
    // that is too long or too soon is not listed but, from kMinSeconds on, still ends the stable
    // sleep.
    const bool reportable = Reportable(m_runFirst, last);
    const bool spindle = reportable && SpindleLed(m_runFirst, last);
    if (reportable && !spindle)
        m_closed.push_back(
            {0, static_cast<int32_t>(m_runFirst), static_cast<int32_t>(last - m_runFirst + 1), 0});
    // Only a shift of 3 s or more breaks the stable sleep; a spindle does not.
    if (last - m_runFirst + 1 >= kMinSeconds && !spindle)
        m_lastRunEnd = last;
    m_runFirst = -1;
}

const std::vector<ArousalEvent>& CArousalDetector::Result() {
    // Rebuilt on each call: an open run is added to the copy only, so later pieces can still
    // extend it.
    m_result = m_closed;
    if (m_runFirst >= 0 && Reportable(m_runFirst, m_second - 1) && !SpindleLed(m_runFirst, m_second - 1))
        m_result.push_back(
            {0, static_cast<int32_t>(m_runFirst), static_cast<int32_t>(m_second - m_runFirst), 0});
    // Worked out here and not when the run closes, as the chin pieces may be fed after the EEG's.
    for (ArousalEvent& e : m_result)
        e.chinRise = ChinRise(e);
    return m_result;
}

} // namespace QEL::Arousal

#include "detection/kcomplexdetect/internal/CKComplexDetector.h"

#include <algorithm>
#include <cmath>

namespace QEL::KComplexDetect {

namespace {

constexpr int kTaps = 255;
// A negative peak of the band must reach this far below zero to be looked at:
// low enough for the K-complexes of a subject whose EEG reads small.
constexpr double kMinNegative = 15.0;
// The negative wave is read on the EEG smoothed over this long (a boxcar
// whose first zero is at 8 Hz), so that alpha and faster activity riding on
// a round wave neither deepens it nor makes it look sharp.
constexpr double kSmoothSeconds = 0.12;

double MedianAbs(std::vector<double>& values) {
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

bool CKComplexDetector::SetThresh(int rate, const double* coeffs, int count) {
    if (rate < 50 || rate > 2000)
        return false;
    m_tapsRate = rate;
    m_taps.clear();
    if (coeffs != nullptr && count == kTaps)
        m_taps.assign(coeffs, coeffs + count);
    m_rate = 0;
    m_committed.clear();
    m_result.clear();
    return true;
}

void CKComplexDetector::Start(int rate) {
    m_rate = rate;
    m_level = std::make_unique<CLevelRemover>(static_cast<int>(std::lround(kLevelSeconds * rate)));
    m_filter = std::make_unique<CBandStream>(0.5, 2.0, kTaps / 250.0, rate, m_taps, m_tapsRate);
    m_delay = m_filter->Delay();
    m_outputs = 0;
    m_band.clear();
    m_raw.clear();
    m_bandFrom = 0;
    m_scan = 1;
    m_committed.clear();
}

bool CKComplexDetector::Feed(const unsigned short* samples, int count) {
    if (samples == nullptr || count <= 0 || count % 30 != 0)
        return false;
    const int rate = count / 30;
    if (rate < 50 || rate > 2000 || (m_rate != 0 && rate != m_rate))
        return false;
    if (m_rate == 0)
        Start(rate);
    m_levelled.clear();
    m_level->Process(samples, count, m_levelled);
    Take(m_levelled.data(), m_levelled.size(), *m_filter);
    // Judge what has its 5 s of background after it (and the wave itself, up to 3 s).
    const std::int64_t ready = Available() - static_cast<std::int64_t>((kBackgroundSeconds + 3.0) * m_rate);
    if (ready > m_scan) {
        const std::vector<Candidate> found = Scan(m_scan, ready, false);
        m_committed.insert(m_committed.end(), found.begin(), found.end());
        m_scan = ready;
    }
    // Keep the background the next candidates need.
    const std::int64_t keepFrom =
        std::max<std::int64_t>(0, m_scan - static_cast<std::int64_t>((kBackgroundSeconds + 3.0) * m_rate));
    if (keepFrom > m_bandFrom) {
        m_band.erase(m_band.begin(), m_band.begin() + (keepFrom - m_bandFrom));
        m_raw.erase(m_raw.begin(), m_raw.begin() + (keepFrom - m_bandFrom));
        m_bandFrom = keepFrom;
    }
    return true;
}

void CKComplexDetector::Take(const double* levelled, std::size_t count, CBandStream& filter) {
    if (count == 0)
        return;
    filter.Process(levelled, static_cast<int>(count), m_work);
    m_raw.insert(m_raw.end(), levelled, levelled + count);
    // Output m belongs to value m - delay: the first `delay` outputs belong to none.
    const auto n = static_cast<std::int64_t>(count);
    const std::int64_t skip = std::clamp<std::int64_t>(m_delay - m_outputs, 0, n);
    m_band.insert(m_band.end(), m_work.begin() + skip, m_work.end());
    m_outputs += n;
}

bool CKComplexDetector::Judge(std::int64_t n, bool final, Candidate& candidate) const {
    const std::int64_t last = Available() - 1;
    if (n <= m_bandFrom || n >= last)
        return false;
    const double negative = At(n);
    if (negative > -kMinNegative || !(negative < At(n - 1) && negative <= At(n + 1)))
        return false;
    // The positive peak 0.2 to 1.0 s after the negative one.
    const std::int64_t from = n + static_cast<std::int64_t>(0.2 * m_rate);
    const std::int64_t to = std::min(last, n + static_cast<std::int64_t>(1.0 * m_rate));
    if (from > to)
        return false;
    std::int64_t p = from;
    for (std::int64_t i = from; i <= to; ++i)
        if (At(i) > At(p))
            p = i;
    // The positive peak and the end of the wave must have been seen.
    if (p == last || (p == to && !final))
        return false;
    if (At(p) <= 0.0)
        return false;
    // The amplitude as the EEG shows it: the extremes of the input near the band's peaks.
    const std::int64_t reach = static_cast<std::int64_t>(0.15 * m_rate);
    double low = RawAt(n), high = RawAt(p);
    for (std::int64_t i = std::max(m_bandFrom, n - reach); i <= std::min(last, n + reach); ++i)
        low = std::min(low, RawAt(i));
    for (std::int64_t i = std::max(m_bandFrom, p - reach); i <= std::min(last, p + reach); ++i)
        high = std::max(high, RawAt(i));
    const double peakToPeak = high - low;
    // The wave from where the fall to the negative peak begins (the last
    // turn before it) to where the positive component ends (a zero crossing
    // or a turn), each looked for up to 1 s away.
    std::int64_t start = n;
    while (start > m_bandFrom + 1 && At(start - 1) > At(start) && At(start - 1) < 0.5 * -negative &&
           n - start < m_rate)
        --start;
    // The band rounds the sharp fall off and starts it early: the wave starts
    // where the EEG itself has gone a fifth of the way down.
    for (std::int64_t i = start; i < n; ++i) {
        if (RawAt(i) <= 0.2 * low) {
            start = i;
            break;
        }
    }
    std::int64_t end = p;
    while (end < last && At(end + 1) > 0.0 && At(end + 1) < At(end) && end - p < m_rate)
        ++end;
    // At least 2 s of background after the wave: a wave closer to the end of
    // the data waits for more.
    if (end + 2 * m_rate > last)
        return false;
    const double seconds = static_cast<double>(end - start) / m_rate;
    if (seconds < kMinSeconds || seconds > kMaxSeconds)
        return false;
    // Background: the 5 s before and after the wave.
    const std::int64_t span = static_cast<std::int64_t>(kBackgroundSeconds * m_rate);
    std::vector<double>& background = m_background;
    background.clear();
    for (std::int64_t i = std::max(m_bandFrom, start - span); i < start; ++i)
        background.push_back(std::abs(At(i)));
    for (std::int64_t i = end + 1; i <= std::min(last, end + span); ++i)
        background.push_back(std::abs(At(i)));
    if (background.size() < static_cast<std::size_t>(m_rate))
        return false;
    const double level = 2.0 * std::sqrt(2.0) * MedianAbs(background);
    const double band = At(p) - negative;
    if (level <= 0.0 || band < kMinLocalContrast * level)
        return false;
    double depth = 0.0, sharpness = 0.0;
    NegativeWave(n, last, depth, sharpness);
    if (sharpness > kMaxSharpSeconds)
        return false;
    candidate = {start, end, peakToPeak, band, level, depth, sharpness};
    return true;
}

void CKComplexDetector::NegativeWave(std::int64_t n, std::int64_t last, double& depth,
                                     double& sharpness) const {
    const std::int64_t from = std::max(m_bandFrom, n - m_rate);
    const std::int64_t to = std::min(last, n + m_rate);
    const std::int64_t half =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(kSmoothSeconds * m_rate)) / 2;
    // Centred running mean of the EEG as fed, shortened at the edges.
    std::vector<double>& smooth = m_smooth;
    smooth.resize(static_cast<std::size_t>(to - from + 1));
    double sum = 0.0;
    std::int64_t in = from, out = from;
    for (std::int64_t i = from; i <= to; ++i) {
        while (in <= std::min(to, i + half))
            sum += RawAt(in++);
        while (out < i - half)
            sum -= RawAt(out++);
        smooth[static_cast<std::size_t>(i - from)] = sum / static_cast<double>(in - out);
    }
    auto at = [&](std::int64_t i) { return smooth[static_cast<std::size_t>(i - from)]; };
    // The trough within 0.15 s of the band's negative peak.
    const std::int64_t reach = static_cast<std::int64_t>(0.15 * m_rate);
    std::int64_t trough = n;
    for (std::int64_t i = std::max(from, n - reach); i <= std::min(to, n + reach); ++i)
        if (at(i) < at(trough))
            trough = i;
    depth = -at(trough);
    // Width at half depth.
    std::int64_t a = trough, b = trough;
    while (a > from && at(a - 1) <= -0.5 * depth)
        --a;
    while (b < to && at(b + 1) <= -0.5 * depth)
        ++b;
    sharpness = static_cast<double>(b - a) / m_rate;
}

std::vector<CKComplexDetector::Candidate> CKComplexDetector::Scan(std::int64_t from, std::int64_t limit,
                                                                  bool final) const {
    std::vector<Candidate> found;
    for (std::int64_t n = std::max(from, m_bandFrom + 1); n < limit; ++n) {
        Candidate c{};
        if (Judge(n, final, c))
            found.push_back(c);
    }
    return found;
}

bool CKComplexDetector::Night::Accepts(const Candidate& c) const {
    if (!known)
        return c.peakToPeak >= kMinPeakToPeak && c.bandPeakToPeak >= kMinContrast * c.level;
    const double depth = c.depth / typicalDepth;
    if (depth < kMinDepthShare || c.bandPeakToPeak < kMinBandShare * typicalBand ||
        c.level > kMaxLevelShare * typicalBand)
        return false;
    const double contrast = c.bandPeakToPeak / c.level;
    const double evidence = depth * std::pow(contrast / kMinContrast, 0.25) *
                            std::sqrt(kSharpSeconds / std::max(c.sharpness, 1.0 / rate));
    return evidence >= kMinEvidence;
}

CKComplexDetector::Night CKComplexDetector::Typical(const std::vector<Candidate>& found) const {
    Night night;
    night.rate = m_rate;
    std::vector<double> depths, bands;
    for (const Candidate& c : found) {
        if (c.bandPeakToPeak >= kClearContrast * c.level && c.sharpness <= kClearSharpSeconds) {
            depths.push_back(c.depth);
            bands.push_back(c.bandPeakToPeak);
        }
    }
    if (depths.size() < kNightCandidates)
        return night;
    auto upperQuartile = [](std::vector<double>& v) {
        const auto at = v.begin() + static_cast<std::ptrdiff_t>(v.size() * 3 / 4);
        std::nth_element(v.begin(), at, v.end());
        return *at;
    };
    night.typicalDepth = upperQuartile(depths);
    night.typicalBand = upperQuartile(bands);
    night.known = night.typicalDepth > 0.0 && night.typicalBand > 0.0;
    return night;
}

const std::vector<KComplexEvent>& CKComplexDetector::Result() {
    std::vector<Candidate> found = m_committed;
    if (m_rate != 0) {
        // The last seconds, judged on the background there is, without
        // committing: the level ended as if the last sample went on, the
        // band beyond the data at the level, zero.
        const std::size_t band = m_band.size(), raw = m_raw.size();
        const std::int64_t outputs = m_outputs;
        std::vector<double> rest;
        m_level->Flush(rest);
        const std::size_t values = rest.size();
        rest.resize(values + static_cast<std::size_t>(m_delay), 0.0);
        CBandStream filter(*m_filter);
        Take(rest.data(), rest.size(), filter);
        m_raw.resize(raw + values);
        const std::vector<Candidate> tail = Scan(m_scan, Available(), true);
        found.insert(found.end(), tail.begin(), tail.end());
        m_band.resize(band);
        m_raw.resize(raw);
        m_outputs = outputs;
    }
    const Night night = Typical(found);
    m_result.clear();
    std::int64_t clearUntil = 0;
    for (const Candidate& c : found) {
        if (c.start < clearUntil || !night.Accepts(c))
            continue;
        m_result.push_back({static_cast<int32_t>(std::llround(c.start * 1000.0 / m_rate)),
                            static_cast<int32_t>(std::llround((c.end - c.start) * 1000.0 / m_rate))});
        clearUntil = c.end + 1;
    }
    return m_result;
}

} // namespace QEL::KComplexDetect

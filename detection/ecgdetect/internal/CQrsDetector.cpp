#include "detection/ecgdetect/internal/CQrsDetector.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace QEL::EcgDetect {

namespace {

constexpr double kRefractoryMs = 200.0;
constexpr double kTWaveMs = 360.0;
constexpr double kSearchBack = 1.66;
constexpr double kRefineMs = 50.0;
constexpr double kDominanceMs = 100.0;
constexpr double kSlopeSpanMs = 75.0;
constexpr double kLearnMs = 2000.0;
// Where the QRS ends: the slope of the filtered ECG stays under this share
// of its largest slope for kQuietMs.
constexpr double kEdgeShare = 0.1;
constexpr double kQuietMs = 20.0;
constexpr double kOnsetLimitMs = 200.0;
constexpr double kOffsetLimitMs = 250.0;
// The QRS compared with the templates: this much before and after the R
// peak, a straight line between its ends taken off (so that a P or T wave
// running into it, wander and the ST level weigh little).
constexpr double kShapeBeforeMs = 60.0;
constexpr double kShapeAfterMs = 80.0;
// A beat this like a template joins it; the template then follows its
// beats as their mean, at least at this rate.
constexpr double kJoin = 0.9;
constexpr double kTemplateRate = 0.05;
constexpr std::size_t kTemplates = 8;
// Weights fade by half over this many beats: the dominant template is the
// one the recent rhythm matches.
constexpr double kTemplateHalfLife = 64.0;
constexpr double kTemplateFade = 1.0 - 0.6931471805599453 / kTemplateHalfLife;
// The morphology filter's 0.5-Hz high-pass rings after a step for about this
// long (its envelope falls to 1 % in 2 s), and a zero-phase filter as long
// before it: a beat this close to an artefact may be reshaped by it.
constexpr double kRingingMs = 2000.0;
// A window's scan stops at the lowest point of the integrated signal within
// this much of its core's end: between beats at any rate scored.
constexpr double kCutReachMs = 300.0;
// Intervals kept: the search-back's mean and the rhythm's pace, their
// median; a beat shorter than this share of the pace is early.
constexpr std::size_t kRrsKept = 8;
constexpr double kEarly = 0.85;
// Stored values this close to 0 or 65535 are an amplifier on its rails.
constexpr double kRail = 2.0;
// A peak this many times the typical QRS peak of the integrated signal is
// an artefact (a QRS grows a few times at most, ectopic or not).
constexpr double kNoiseRatio = 30.0;
// Around an artefact the filters still ring: passed over too.
constexpr double kNoiseMarginMs = 500.0;
// A line this long without a single step is an electrode off, not a heart
// at rest (the amplifier's own noise moves a live lead every few samples).
constexpr double kFlatMs = 1000.0;
// Thresholds are learned again after this long without a beat: longer than
// any pause the rules report (HeartPause is at most a few seconds).
constexpr double kRelearnMs = 8000.0;
// A relearned signal level stays above this share of the typical QRS peak,
// so a stretch of noise alone is not taken for beats.
constexpr double kRelearnFloor = 1.0 / 25.0;
// Peaks kept for the search-back and the relearning.
constexpr double kKeepMs = kRelearnMs + 1000.0;
constexpr std::size_t kMostKept = 256;
constexpr std::size_t kHeightsKept = 16;

// The median of the last `most` values (the upper one of an even count), 0 for none.
double MedianOfLast(const std::deque<double>& values, std::size_t most) {
    constexpr std::size_t kLongest = std::max(kHeightsKept, kRrsKept);
    if (values.empty()) {
        return 0.0;
    }
    double sorted[kLongest];
    const std::size_t n = std::min({values.size(), most, kLongest});
    std::copy(values.end() - static_cast<std::ptrdiff_t>(n), values.end(), sorted);
    std::nth_element(sorted, sorted + n / 2, sorted + n);
    return sorted[n / 2];
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    if (n < 2) {
        return 0.0;
    }
    double ma = 0.0;
    double mb = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double sab = 0.0;
    double saa = 0.0;
    double sbb = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0.0 && sbb > 0.0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

// Takes off the straight line through the means of the first and the last
// tenth of `x`.
void RemoveBaseline(std::vector<double>& x) {
    const std::size_t n = x.size();
    if (n < 2) {
        return;
    }
    const std::size_t k = std::max<std::size_t>(1, n / 10);
    const double left =
        std::accumulate(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(k), 0.0) / static_cast<double>(k);
    const double right =
        std::accumulate(x.end() - static_cast<std::ptrdiff_t>(k), x.end(), 0.0) / static_cast<double>(k);
    // The means stand at the middles of their stretches.
    const double from = 0.5 * static_cast<double>(k - 1);
    const double to = static_cast<double>(n - 1) - from;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] -= left + (right - left) * (static_cast<double>(i) - from) / (to - from);
    }
}

} // namespace

CQrsDetector::CQrsDetector(int rate)
    : m_rate(rate), m_band(AnalysisCore::CIirFilter::ButterworthBandPass(2, 5.0, 15.0, rate)),
      m_morph(AnalysisCore::CIirFilter::ButterworthBandPass(2, 0.5, std::min(40.0, rate * 0.4), rate)),
      m_integrate(std::max(1, static_cast<int>(std::lround(0.150 * rate)))),
      m_segmentBefore(static_cast<int>(std::lround(kShapeBeforeMs * rate / 1000.0))),
      m_segmentAfter(static_cast<int>(std::lround(kShapeAfterMs * rate / 1000.0))), m_calm(rate) {}

void CQrsDetector::Gap() {
    NoiseBreak(m_processedToMs);
    m_scanFromMs = -1.0;
    m_learned = false;
    m_inNoise = false;
    m_restarting = true;
}

void CQrsDetector::NoiseBreak(double startMs) {
    // The beats within the ringing before it were shaped by it too.
    TrainUntil(startMs - kRingingMs);
    m_pending.clear();
    for (auto it = m_beats.rbegin(); it != m_beats.rend() && it->ms >= startMs - kRingingMs; ++it) {
        it->unsure = true;
    }
    m_afterGap = true;
    m_rejected.clear();
    m_haveLast = false;
}

void CQrsDetector::TrainUntil(double untilMs) {
    while (!m_pending.empty() && m_pending.front().ms <= untilMs) {
        Train(m_pending.front().shape, m_pending.front().atPace);
        m_pending.pop_front();
    }
}

double CQrsDetector::RrAverage() const {
    if (m_rrs.empty()) {
        return 0.0;
    }
    return std::accumulate(m_rrs.begin(), m_rrs.end(), 0.0) / static_cast<double>(m_rrs.size());
}

double CQrsDetector::Pace() const {
    return MedianOfLast(m_rrs, kRrsKept);
}

double CQrsDetector::Typical() const {
    return MedianOfLast(m_heights, kHeightsKept);
}

bool CQrsDetector::MarkNoise(const std::vector<double>& x, const std::vector<double>* integ) {
    const std::size_t n = x.size();
    if (integ == nullptr) {
        m_noise.assign(n, 0);
    }
    const double reference = m_heights.empty() ? (m_learned ? m_spk : 0.0) : Typical();
    const double excessive = integ != nullptr && reference > 0.0 ? kNoiseRatio * reference : 0.0;
    const auto margin = static_cast<std::size_t>(std::lround(kNoiseMarginMs * m_rate / 1000.0));
    const auto flat = static_cast<std::size_t>(std::lround(kFlatMs * m_rate / 1000.0));
    bool added = false;
    auto mark = [&](std::size_t from, std::size_t to) {
        for (std::size_t j = from; j < std::min(n, to); ++j) {
            added = added || m_noise[j] == 0;
            m_noise[j] = 1;
        }
    };
    std::size_t sameSince = 0;
    for (std::size_t i = 0; i < n; ++i) {
        bool artefact = false;
        if (integ == nullptr) {
            if (i > 0 && x[i] != x[i - 1]) {
                sameSince = i;
            }
            if (i + 1 - sameSince == flat) {
                // The flat line so far, with its margin before it.
                mark(sameSince > margin ? sameSince - margin : 0, i);
            }
            artefact = i + 1 - sameSince >= flat || x[i] <= kRail || x[i] >= 65535.0 - kRail;
        } else {
            artefact = excessive > 0.0 && (*integ)[i] > excessive;
        }
        if (artefact) {
            mark(i > margin ? i - margin : 0, i + margin + 1);
        }
    }
    return added;
}

void CQrsDetector::CleanArtefacts(std::vector<double>& x) const {
    // Each artefact stretch bridged by a straight line between its clean
    // neighbours, so that the filters do not ring from it into clean beats.
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n;) {
        if (m_noise[i] == 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < n && m_noise[j] != 0) {
            ++j;
        }
        const double left = i > 0 ? x[i - 1] : (j < n ? x[j] : 32768.0);
        const double right = j < n ? x[j] : left;
        for (std::size_t k = i; k < j; ++k) {
            x[k] = left + (right - left) * static_cast<double>(k - i + 1) / static_cast<double>(j - i + 1);
        }
        i = j;
    }
}

void CQrsDetector::Learn(std::size_t from, std::size_t to, double startMs) {
    const auto want = static_cast<std::size_t>(kLearnMs * m_rate / 1000.0);
    double peak = 0.0;
    double sum = 0.0;
    std::size_t clean = 0;
    for (std::size_t i = from; i < to && clean < want; ++i) {
        if (m_noise[i] != 0) {
            continue;
        }
        peak = std::max(peak, m_integ[i]);
        sum += m_integ[i];
        ++clean;
    }
    // Half of it at least: a shorter stretch says too little.
    if (clean < want / 2 || peak <= 0.0) {
        return;
    }
    m_spk = peak / 3.0;
    m_npk = sum / static_cast<double>(clean) / 2.0;
    m_learned = true;
    m_quietSinceMs = startMs;
}

CQrsDetector::Candidate CQrsDetector::Describe(const Window& morph, std::size_t peak, double height,
                                               double maxSlope) {
    Candidate c;
    c.height = height;
    c.slope = maxSlope;
    // In mains hum the R peak, its direction, the QRS edges and the shape
    // compared with the templates come from the ECG without the mains, at
    // 50 Hz as at 60 Hz: hum as steep as the QRS would move the peak and
    // change the label. Elsewhere the ECG as it is (a notch takes a little
    // of every QRS).
    const long reach = std::lround(kRefineMs * m_rate / 1000.0);
    const bool hummed = m_calm.Hummed(peak, reach, MedianOfLast(m_amplitudes, kHeightsKept));
    const std::vector<double>& m = hummed ? m_calm.Signal() : morph.x;
    const std::vector<double>& slope = hummed ? m_calm.Slope() : m_slope;
    const long n = static_cast<long>(m.size());
    const long from = std::max(0L, static_cast<long>(peak) - reach);
    const long to = std::min(n - 1, static_cast<long>(peak) + reach);
    long hi = from;
    long lo = from;
    for (long i = from; i <= to; ++i) {
        if (m[i] > m[hi]) {
            hi = i;
        }
        if (m[i] < m[lo]) {
            lo = i;
        }
    }
    const bool positive = m[hi] >= -m[lo];
    const long r = positive ? hi : lo;
    c.beat.direction = positive ? 1 : -1;
    c.beat.amplitude = m[r];
    // Sub-sample peak by a parabola through the logarithms of the three
    // samples around it (exact for a Gaussian-shaped peak), or through the
    // samples themselves where a neighbour lies across the baseline.
    double shift = 0.0;
    if (r > 0 && r < n - 1) {
        const double sign = positive ? 1.0 : -1.0;
        const double a = sign * m[r - 1];
        const double b = sign * m[r];
        const double c = sign * m[r + 1];
        double den = a - 2.0 * b + c;
        double num = a - c;
        if (a > 0.0 && c > 0.0 && b > 0.0) {
            den = std::log(a) - 2.0 * std::log(b) + std::log(c);
            num = std::log(a) - std::log(c);
        }
        if (den != 0.0) {
            shift = std::clamp(0.5 * num / den, -0.5, 0.5);
        }
    }
    c.beat.ms = morph.MsOf(static_cast<double>(r) + shift);
    c.ms = c.beat.ms;

    // QRS edges from the slope of the filtered ECG. Where mains hum keeps
    // the slope up around the QRS, from the ECG without the mains: the hum
    // hides no complex, and the R peak found says it was read.
    long onset = 0;
    long offset = 0;
    bool edgeFound = Edges(slope, r, onset, offset);
    if (!edgeFound && !hummed && !m_calm.IsEmpty()) {
        // Hum under the share that calls for the whole window without it may
        // still keep the slope up; most such peaks are noise, so only their
        // own stretch is notched: as far as the edges are sought, and the
        // notches' settling beyond.
        const long settle = std::lround(CMainsHum::kSettleMs * m_rate / 1000.0);
        const long from = std::max(0L, r - std::lround(kOnsetLimitMs * m_rate / 1000.0) - settle);
        const long to = std::min(n, r + std::lround(kOffsetLimitMs * m_rate / 1000.0) + settle + 1);
        edgeFound = Edges(m_calm.StretchSlope(from, to), r - from, onset, offset);
        onset += from;
        offset += from;
    }
    // Muscle noise as steep as a tenth of the QRS all around it: no width
    // is measured, and none is made of the search's limits.
    c.beat.unsure = !edgeFound;
    c.beat.unread = !edgeFound;
    if (edgeFound) {
        c.beat.onsetMs = std::min(0.0, (static_cast<double>(onset) - r) * 1000.0 / m_rate);
        c.beat.offsetMs = std::max(0.0, (static_cast<double>(offset) - r) * 1000.0 / m_rate);
    }

    c.segment.reserve(static_cast<std::size_t>(m_segmentBefore + m_segmentAfter + 1));
    for (long i = r - m_segmentBefore; i <= r + m_segmentAfter; ++i) {
        c.segment.push_back(m[static_cast<std::size_t>(std::clamp(i, 0L, n - 1))]);
    }
    RemoveBaseline(c.segment);
    return c;
}

bool CQrsDetector::Edges(const std::vector<double>& slope, long r, long& onset, long& offset) const {
    const long n = static_cast<long>(slope.size());
    const long span = std::lround(0.060 * m_rate);
    double steepest = 0.0;
    for (long i = std::max(1L, r - span); i <= std::min(n - 2, r + span); ++i) {
        steepest = std::max(steepest, slope[static_cast<std::size_t>(i)]);
    }
    const double edge = kEdgeShare * steepest;
    const long quiet = std::max(2L, std::lround(kQuietMs * m_rate / 1000.0));
    bool found = false;
    onset = std::max(1L, r - std::lround(kOnsetLimitMs * m_rate / 1000.0));
    for (long i = r - 1, run = 0; i >= onset; --i) {
        run = slope[static_cast<std::size_t>(i)] < edge ? run + 1 : 0;
        if (run >= quiet) {
            onset = i + run - 1;
            found = true;
            break;
        }
    }
    offset = std::min(n - 2, r + std::lround(kOffsetLimitMs * m_rate / 1000.0));
    for (long i = r + 1, run = 0; i <= offset; ++i) {
        run = slope[static_cast<std::size_t>(i)] < edge ? run + 1 : 0;
        if (run >= quiet) {
            offset = i - run + 1;
            found = true;
            break;
        }
    }
    return found;
}

void CQrsDetector::Filter(const Window& window) {
    const std::size_t n = window.x.size();
    m_morphWindow.startMs = window.startMs;
    m_morphWindow.rate = window.rate;
    m_morphWindow.x.assign(window.x.begin(), window.x.end());
    CleanArtefacts(m_morphWindow.x);
    m_bandX.assign(m_morphWindow.x.begin(), m_morphWindow.x.end());
    ZeroPhase(m_morph, m_morphWindow.x);
    ZeroPhase(m_band, m_bandX);

    // Five-point derivative, squared, moving integration centred on its sample.
    m_derivative.assign(n, 0.0);
    for (std::size_t i = 2; i + 2 < n; ++i) {
        m_derivative[i] =
            (2.0 * m_bandX[i + 2] + m_bandX[i + 1] - m_bandX[i - 1] - 2.0 * m_bandX[i - 2]) * m_rate / 8.0;
    }
    m_prefix.assign(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        m_prefix[i + 1] = m_prefix[i] + m_derivative[i] * m_derivative[i];
    }
    m_integ.assign(n, 0.0);
    const long half = m_integrate / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const long a = std::max(0L, static_cast<long>(i) - half);
        const long b = std::min(static_cast<long>(n), a + m_integrate);
        m_integ[i] =
            (m_prefix[static_cast<std::size_t>(b)] - m_prefix[static_cast<std::size_t>(a)]) / m_integrate;
    }
    CentralSlope(m_morphWindow.x, m_rate, m_slope);
    // The same without the mains, when a beat of the window asks for it.
    m_calm.Reset(m_morphWindow.x);
}

void CQrsDetector::Process(const Window& window, int coreFromMs, int coreToMs) {
    const std::size_t n = window.x.size();
    if (n < static_cast<std::size_t>(m_rate / 2)) {
        Gap();
        return;
    }
    MarkNoise(window.x, nullptr);
    Filter(window);
    if (MarkNoise(window.x, &m_integ)) {
        // An artefact off the rails (a clip the channel's filter has moved
        // inside the range) bridged as well: the filters would otherwise
        // ring from it for seconds and make R peaks of its tail.
        Filter(window);
    }

    const auto first = static_cast<std::size_t>(std::max(0.0, std::ceil(window.IndexOf(coreFromMs))));
    const auto last =
        std::min(n, static_cast<std::size_t>(std::max(0.0, std::ceil(window.IndexOf(coreToMs)))));
    // The scan goes on where the window before stopped, and stops at the
    // quietest point about the core's end when a window follows: a peak
    // next to a step's edge is judged once, with one window's values (its
    // neighbours' heights differ a little from window to window).
    std::size_t from = first;
    if (m_scanFromMs >= 0.0) {
        const long at = std::lround(window.IndexOf(m_scanFromMs));
        if (at >= 0 && at < static_cast<long>(last)) {
            from = static_cast<std::size_t>(at);
        }
    }
    std::size_t to = last;
    if (window.MsOf(static_cast<double>(n)) >= coreToMs + kCutReachMs + kRingingMs) {
        const auto reach = static_cast<std::size_t>(std::lround(kCutReachMs * m_rate / 1000.0));
        for (std::size_t j = std::max(from, last - std::min(last, reach)); j < last + reach; ++j) {
            to = m_integ[j] < m_integ[to] ? j : to;
        }
    }
    m_scanFromMs = window.MsOf(static_cast<double>(to));
    if (m_restarting) {
        m_usableSinceMs = window.MsOf(static_cast<double>(from));
        m_restarting = false;
    }
    m_processedToMs = window.MsOf(static_cast<double>(to));
    if (!m_learned) {
        Learn(from, to, window.MsOf(static_cast<double>(from)));
    }
    const long dominance = std::lround(kDominanceMs * m_rate / 1000.0);
    const long slopeSpan = std::lround(kSlopeSpanMs * m_rate / 1000.0);
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to && i + 1 < n; ++i) {
        if (m_noise[i] != 0) {
            if (!m_inNoise) {
                NoiseBreak(window.MsOf(static_cast<double>(i)));
                m_inNoise = true;
            }
            continue;
        }
        if (m_inNoise) {
            m_inNoise = false;
            m_quietSinceMs = window.MsOf(static_cast<double>(i));
            m_usableSinceMs = m_quietSinceMs;
        }
        const double h = m_integ[i];
        if (!m_learned || h <= 0.0 || h < m_integ[i - 1] || h <= m_integ[i + 1]) {
            continue;
        }
        bool dominant = true;
        const long a = std::max(0L, static_cast<long>(i) - dominance);
        const long b = std::min(static_cast<long>(n) - 1, static_cast<long>(i) + dominance);
        for (long j = a; j <= b && dominant; ++j) {
            dominant = m_integ[static_cast<std::size_t>(j)] < h ||
                       (m_integ[static_cast<std::size_t>(j)] == h && j >= static_cast<long>(i));
        }
        if (!dominant) {
            continue;
        }
        double maxSlope = 0.0;
        for (long j = std::max(0L, static_cast<long>(i) - slopeSpan);
             j <= std::min(static_cast<long>(n) - 1, static_cast<long>(i) + slopeSpan); ++j) {
            maxSlope = std::max(maxSlope, std::fabs(m_derivative[static_cast<std::size_t>(j)]));
        }
        Candidate c = Describe(m_morphWindow, i, h, maxSlope);
        if (!CutByArtefact(c)) {
            Consider(c);
        }
    }
}

bool CQrsDetector::CutByArtefact(const Candidate& c) const {
    const long n = static_cast<long>(m_noise.size());
    const long from = std::lround(m_morphWindow.IndexOf(c.ms + c.beat.onsetMs));
    const long to = std::lround(m_morphWindow.IndexOf(c.ms));
    for (long j = std::max(0L, from); j <= std::min(n - 1, to); ++j) {
        if (m_noise[static_cast<std::size_t>(j)] != 0) {
            return true;
        }
    }
    return false;
}

bool CQrsDetector::SearchBack() {
    const double threshold2 = 0.5 * Threshold1();
    auto best = m_rejected.end();
    for (auto it = m_rejected.begin(); it != m_rejected.end(); ++it) {
        if (!it->tWave && it->ms - m_lastMs >= kRefractoryMs && it->height > threshold2 &&
            (best == m_rejected.end() || it->height > best->height)) {
            best = it;
        }
    }
    if (best == m_rejected.end()) {
        return false;
    }
    Candidate found = std::move(*best);
    // What lies before the beat found is settled; what follows it may
    // still hold a missed beat.
    m_rejected.erase(m_rejected.begin(), best + 1);
    m_spk = 0.25 * found.height + 0.75 * m_spk;
    Accept(found);
    return true;
}

void CQrsDetector::Relearn(double nowMs) {
    // The third largest peak of the stretch: one or two artefacts that
    // slipped through do not set the level.
    std::vector<double> heights;
    heights.reserve(m_rejected.size());
    for (const Candidate& r : m_rejected) {
        if (r.ms >= nowMs - kRelearnMs) {
            heights.push_back(r.height);
        }
    }
    m_quietSinceMs = nowMs;
    if (heights.empty()) {
        return;
    }
    std::sort(heights.begin(), heights.end(), std::greater<>());
    const double level = heights[std::min<std::size_t>(2, heights.size() - 1)];
    m_spk = std::max(level, kRelearnFloor * Typical());
    m_npk = std::min(m_npk, 0.25 * m_spk);
    // The peaks of the stretch again, in time order, under the new levels.
    std::deque<Candidate> again;
    again.swap(m_rejected);
    for (Candidate& r : again) {
        r.tWave = false;
        if (!m_haveLast || r.ms - m_lastMs >= kRefractoryMs) {
            Decide(r);
        }
    }
    // The next relearning, if any, after another stretch as long.
    m_quietSinceMs = std::max(m_quietSinceMs, nowMs);
}

void CQrsDetector::Consider(Candidate& c) {
    if (m_haveLast && c.ms - m_lastMs < kRefractoryMs) {
        return;
    }
    while (!m_rejected.empty() &&
           (m_rejected.front().ms < c.ms - kKeepMs || m_rejected.size() >= kMostKept)) {
        m_rejected.pop_front();
    }
    if (c.ms - m_quietSinceMs > kRelearnMs) {
        Relearn(c.ms);
        if (m_haveLast && c.ms - m_lastMs < kRefractoryMs) {
            return;
        }
    }
    // Search back for a beat missed among the peaks below the first threshold.
    while (m_haveLast && !m_rrs.empty() && c.ms - m_lastMs > kSearchBack * RrAverage()) {
        if (!SearchBack()) {
            break;
        }
        if (c.ms - m_lastMs < kRefractoryMs) {
            return;
        }
    }
    Decide(c);
}

void CQrsDetector::Decide(Candidate& c) {
    if (c.height > Threshold1()) {
        if (m_haveLast && c.ms - m_lastMs < kTWaveMs && c.slope < 0.5 * m_lastSlope) {
            c.tWave = true;
            m_npk = 0.125 * c.height + 0.875 * m_npk;
            m_rejected.push_back(std::move(c));
            return;
        }
        m_spk = 0.125 * c.height + 0.875 * m_spk;
        m_rejected.clear();
        Accept(c);
        return;
    }
    m_npk = 0.125 * c.height + 0.875 * m_npk;
    m_rejected.push_back(std::move(c));
}

void CQrsDetector::Accept(Candidate& c) {
    Beat beat = c.beat;
    // A beat well before the rhythm's pace is not at it.
    const double pace = Pace();
    if (m_haveLast && !m_afterGap) {
        beat.rr = beat.ms - m_lastMs;
        m_rrs.push_back(beat.rr);
        if (m_rrs.size() > kRrsKept) {
            m_rrs.pop_front();
        }
        if (!m_beats.empty()) {
            m_beats.back().rrAfter = beat.rr;
        }
    }
    m_heights.push_back(c.height);
    if (m_heights.size() > kHeightsKept) {
        m_heights.pop_front();
    }
    m_amplitudes.push_back(std::fabs(beat.amplitude));
    if (m_amplitudes.size() > kHeightsKept) {
        m_amplitudes.pop_front();
    }
    // Usable ECG up to this beat: the beats the ringing of an artefact
    // here would not reach train now.
    TrainUntil(beat.ms - kRingingMs);
    beat.unsure = beat.unsure || beat.ms - m_usableSinceMs < kRingingMs;
    beat.similarity = Similarity(c.segment);
    if (!beat.unsure) {
        const bool early = beat.rr > 0.0 && pace > 0.0 && beat.rr < kEarly * pace;
        m_pending.push_back({beat.ms, std::move(c.segment), !early});
    }
    m_beats.push_back(beat);
    m_haveLast = true;
    m_afterGap = false;
    m_lastMs = beat.ms;
    m_lastSlope = c.slope;
    m_quietSinceMs = beat.ms;
}

double CQrsDetector::Similarity(const std::vector<double>& shape) const {
    return m_templates.empty() ? 1.0 : Correlation(shape, m_templates[m_dominant].shape);
}

void CQrsDetector::Train(const std::vector<double>& shape, bool atPace) {
    // As the dominant-beat classifiers do (Hamilton 2002, "Open source ECG
    // analysis", Computers in Cardiology 29:101-104): no single beat, the
    // first one or an odd one, sets what is normal for the rest of the night.
    std::size_t best = m_templates.size();
    double bestR = -1.0;
    for (std::size_t i = 0; i < m_templates.size(); ++i) {
        m_templates[i].weight *= kTemplateFade;
        const double r = Correlation(shape, m_templates[i].shape);
        if (r > bestR) {
            bestR = r;
            best = i;
        }
    }
    if (best == m_templates.size() || bestR < kJoin) {
        if (m_templates.size() < kTemplates) {
            m_templates.emplace_back();
            best = m_templates.size() - 1;
        } else {
            // The least matched one goes, never the dominant.
            best = m_dominant == 0 ? 1 : 0;
            for (std::size_t i = 0; i < m_templates.size(); ++i) {
                if (i != m_dominant && m_templates[i].weight < m_templates[best].weight) {
                    best = i;
                }
            }
            m_templates[best] = BeatTemplate();
        }
        m_templates[best].shape = shape;
    }
    BeatTemplate& t = m_templates[best];
    ++t.count;
    const double rate = std::max(kTemplateRate, 1.0 / t.count);
    for (std::size_t i = 0; i < t.shape.size() && i < shape.size(); ++i) {
        t.shape[i] += rate * (shape[i] - t.shape[i]);
    }
    // Premature beats, ectopic or not, leave the choice of the normal beat alone.
    if (atPace) {
        t.weight += 1.0;
    }
    for (std::size_t i = 0; i < m_templates.size(); ++i) {
        if (m_templates[i].weight > m_templates[m_dominant].weight) {
            m_dominant = i;
        }
    }
}

void LabelBeats(std::vector<Beat>& beats) {
    constexpr double kPremature = 0.85;
    constexpr double kMildlyPremature = 0.92;
    constexpr double kCompensatory = 1.15;
    constexpr double kWideMs = 120.0;
    // Shorter than the interval before by this share at least.
    constexpr double kEarlierThanBefore = 0.9;
    // As early as a run of ectopic beats.
    constexpr double kRunShare = 0.6;
    // and fast: a run of supraventricular beats is a tachycardia (above 100 per minute).
    constexpr double kRunLongestMs = 600.0;
    constexpr double kReturn = 1.15;
    // The reference takes normal intervals within this range of it; after
    // this many normal beats outside it in a row, or this many premature
    // beats in a row (longer than the runs scored as arrhythmias), it
    // follows the recent intervals: the rhythm has changed.
    constexpr double kLowest = 0.7;
    constexpr double kHighest = 1.3;
    constexpr int kOutside = 8;
    constexpr int kNewRhythm = 40;
    std::deque<double> normal;
    std::deque<double> recent;
    int prematureRun = 0;
    int outside = 0;
    auto mean = [](const std::deque<double>& d) {
        return d.empty() ? 0.0 : std::accumulate(d.begin(), d.end(), 0.0) / static_cast<double>(d.size());
    };
    auto push = [](std::deque<double>& d, double v) {
        d.push_back(v);
        if (d.size() > 8) {
            d.pop_front();
        }
    };
    for (std::size_t i = 0; i < beats.size(); ++i) {
        Beat& b = beats[i];
        // Until three normal intervals are known, the recent intervals' mean.
        const double reference = normal.size() >= 3 ? mean(normal) : mean(recent);
        const bool wide = b.Width() >= kWideMs;
        const bool unlike = b.similarity < 0.8;
        const double before = i > 0 ? beats[i - 1].rr : 0.0;
        const int previousLabel = i > 0 ? beats[i - 1].label : 0;
        // In a run by the intervals alone, whatever the beat before was
        // labelled: a first beat called V, or O next to an artefact, leaves
        // the run's later beats their own labels.
        auto asEarlyAsARun = [&](double rr) {
            return rr > 0.0 && rr < kRunShare * reference && rr < kRunLongestMs;
        };
        b.premature = b.rr > 0.0 && reference > 0.0 &&
                      (b.rr < kPremature * reference ||
                       (b.rr < kMildlyPremature * reference && b.rrAfter > kCompensatory * reference));
        // A narrow beat like the template is supraventricular only when it
        // stands out from the rhythm: earlier than the beat before it and
        // followed by a longer interval, or as early as a run (or in one).
        // A sinus rate that rises keeps its short intervals and stays normal.
        const bool earlier = before == 0.0 || b.rr < kEarlierThanBefore * before;
        const bool runEarly = asEarlyAsARun(b.rr);
        const bool standsOut = (earlier && (runEarly || b.rrAfter == 0.0 || b.rrAfter > kReturn * b.rr)) ||
                               (runEarly && asEarlyAsARun(before));
        if (b.unread) {
            // Its complex was not read (both edges lost in noise): not classed.
            b.label = 3;
        } else if (b.premature && (wide || unlike)) {
            b.label = 2;
        } else if (b.premature && standsOut) {
            b.label = 1;
        } else if (wide && b.similarity < 0.7) {
            b.label = 2;
        } else if (b.similarity < 0.5) {
            b.label = 3;
        } else {
            b.label = 0;
        }
        prematureRun = b.premature ? prematureRun + 1 : 0;
        if (prematureRun >= kNewRhythm) {
            normal = recent;
            prematureRun = 0;
        }
        if (b.rr > 0.0) {
            push(recent, b.rr);
            const bool previousNormal = i > 0 && previousLabel == 0;
            if (b.label == 0 && previousNormal) {
                const bool plausible =
                    reference == 0.0 || (b.rr > kLowest * reference && b.rr < kHighest * reference);
                if (plausible) {
                    push(normal, b.rr);
                    outside = 0;
                } else if (++outside >= kOutside) {
                    normal = recent;
                    outside = 0;
                }
            }
        }
    }
}

} // namespace QEL::EcgDetect

#include "detection/spindledetect/internal/CSpindleDetector.h"

#include <algorithm>
#include <cmath>

namespace QEL::SpindleDetect {

namespace {

constexpr int kTaps = 255;
constexpr double kTiny = 1e-12;
// Sigma samples kept behind the next window: the longest spindle and the
// margins its envelope is read over.
constexpr double kKeptSeconds = 5.0;
// The envelope: RMS over about one cycle of 12.5 Hz, times sqrt 2.
constexpr double kEnvelopeSeconds = 0.08;
// Read from this long before the run's first window to after its last: A7's
// windows may catch only the middle of a long train.
constexpr double kMarginSeconds = 1.0;
// The sigma band: edges half a hertz outside 11-16 Hz with 1.5 s of taps, so
// that spindles at 11 and at 16 Hz keep at least 0.85 of their amplitude (at
// the band's own edges they kept half and A7's windows lost them).
constexpr double kSigmaLowHz = 10.5;
constexpr double kSigmaHighHz = 16.5;
constexpr double kSigmaSeconds = 1.5;
// The train's height that its half-amplitude width is read against: the
// mean envelope over this long around its peak, so that one beat of the
// spindle with a steady sigma rhythm of the background does not set it.
constexpr double kCrestSeconds = 0.1;
// Dips below half height this short do not end a train (the same beats).
constexpr double kDipSeconds = 0.1;

// Mean and standard deviation of the values between the 10th and 90th
// percentiles: the spindles of the baseline do not raise it, even where
// they fill a tenth of its 30 s.
void TrimmedStats(const std::deque<double>& values, double& mean, double& sd) {
    std::vector<double> v(values.begin(), values.end());
    std::sort(v.begin(), v.end());
    const std::size_t from = v.size() / 10;
    const std::size_t to = v.size() - v.size() / 10;
    double sum = 0.0, squares = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += v[i];
    const double n = static_cast<double>(std::max<std::size_t>(to - from, 1));
    mean = sum / n;
    for (std::size_t i = from; i < to; ++i)
        squares += (v[i] - mean) * (v[i] - mean);
    sd = std::sqrt(squares / n);
}

} // namespace

bool CSpindleDetector::SetThresh(int rate, const double* coeffs, int count) {
    if (rate < 50 || rate > 2000)
        return false;
    m_tapsRate = rate;
    m_taps.clear();
    if (coeffs != nullptr && count == kTaps)
        m_taps.assign(coeffs, coeffs + count);
    m_rate = 0;
    m_closed.clear();
    m_result.clear();
    return true;
}

void CSpindleDetector::Start(int rate) {
    m_rate = rate;
    m_input = std::make_unique<CBandStream>(0.5, 35.0, kTaps / 250.0, rate, m_taps, m_tapsRate);
    // The input's taps pass half of an electrode's offset: the bands whose
    // power the windows read pass none of it.
    m_sigma = std::make_unique<CBandStream>(kSigmaLowHz, kSigmaHighHz, kSigmaSeconds, rate,
                                            std::vector<double>{}, 0, CBandStream::Dc::Blocked);
    m_broad = std::make_unique<CBandStream>(4.5, 30.0, 1.0, rate, std::vector<double>{}, 0,
                                            CBandStream::Dc::Blocked);
    m_delay = m_input->Delay() + m_sigma->Delay();
    m_broadLead = m_sigma->Delay() - m_broad->Delay();
    m_windowSamples = std::max(2, static_cast<int>(std::lround(0.3 * rate)));
    m_stepSamples = std::max(1, static_cast<int>(std::lround(0.1 * rate)));
    m_sigmaKept.clear();
    m_broadKept.clear();
    m_keptFrom = 0;
    m_outputs = 0;
    m_nextWindow = 0;
    m_relHistory.clear();
    m_covHistory.clear();
    m_rmsHistory.clear();
    m_sigmaLevel = 0.0;
    m_runFirst = m_runLast = -1;
    m_pending.clear();
    m_closed.clear();
}

bool CSpindleDetector::Feed(const unsigned short* samples, int count) {
    if (samples == nullptr || count <= 0 || count % 30 != 0)
        return false;
    const int rate = count / 30;
    if (rate < 50 || rate > 2000 || (m_rate != 0 && rate != m_rate))
        return false;
    if (m_rate == 0)
        Start(rate);
    m_input->Process(samples, count, m_filtered);
    m_sigma->Process(m_filtered.data(), count, m_sigmaOut);
    m_broad->Process(m_filtered.data(), count, m_broadOut);
    m_sigmaKept.insert(m_sigmaKept.end(), m_sigmaOut.begin(), m_sigmaOut.end());
    m_broadKept.insert(m_broadKept.end(), m_broadOut.begin(), m_broadOut.end());
    m_outputs += count;
    AnalyseWindows();
    return true;
}

void CSpindleDetector::AnalyseWindows() {
    const std::int64_t firstWindow = m_nextWindow;
    std::vector<Window> windows;
    // Window j covers input samples [j step, j step + length): output indexes shifted by the delay.
    for (;; ++m_nextWindow) {
        const std::int64_t from = m_nextWindow * m_stepSamples + m_delay;
        if (from + m_windowSamples > m_outputs)
            break;
        const double* s = m_sigmaKept.data() + (from - m_keptFrom);
        const double* b = m_broadKept.data() + (from - m_broadLead - m_keptFrom);
        double ms = 0.0, mb = 0.0;
        for (int i = 0; i < m_windowSamples; ++i) {
            ms += s[i];
            mb += b[i];
        }
        ms /= m_windowSamples;
        mb /= m_windowSamples;
        double ss = 0.0, bb = 0.0, sb = 0.0, sigmaPower = 0.0, broadPower = 0.0;
        for (int i = 0; i < m_windowSamples; ++i) {
            ss += (s[i] - ms) * (s[i] - ms);
            bb += (b[i] - mb) * (b[i] - mb);
            sb += (s[i] - ms) * (b[i] - mb);
            sigmaPower += s[i] * s[i];
            broadPower += b[i] * b[i];
        }
        Window w;
        w.absPower = std::log10(sigmaPower / m_windowSamples + kTiny);
        w.rms = std::sqrt(sigmaPower / m_windowSamples);
        w.relPower = std::log10((sigmaPower + kTiny) / (broadPower + kTiny));
        w.covariance = std::log10(std::max(sb / m_windowSamples, 0.0) + 1.0);
        w.correlation = ss > 0.0 && bb > 0.0 ? sb / std::sqrt(ss * bb) : 0.0;
        windows.push_back(w);
    }
    if (windows.empty())
        return;
    // The baseline: the last 30 s of windows, these included.
    const std::size_t baseline = static_cast<std::size_t>(std::lround(30.0 * m_rate / m_stepSamples));
    for (const Window& w : windows) {
        m_relHistory.push_back(w.relPower);
        m_covHistory.push_back(w.covariance);
        m_rmsHistory.push_back(w.rms);
    }
    while (m_relHistory.size() > baseline) {
        m_relHistory.pop_front();
        m_covHistory.pop_front();
        m_rmsHistory.pop_front();
    }
    double relMean, relSd, covMean, covSd;
    TrimmedStats(m_relHistory, relMean, relSd);
    TrimmedStats(m_covHistory, covMean, covSd);
    double rmsSd;
    TrimmedStats(m_rmsHistory, m_sigmaLevel, rmsSd);
    for (std::size_t k = 0; k < windows.size(); ++k) {
        const Window& w = windows[k];
        const double relZ = relSd > 0.0 ? (w.relPower - relMean) / relSd : 0.0;
        const double covZ = covSd > 0.0 ? (w.covariance - covMean) / covSd : 0.0;
        const bool detected = w.absPower > kAbsSigmaPower && relZ > kRelSigmaPowerZ && covZ > kSigmaCovZ &&
                              w.correlation > kSigmaCorr;
        Decide(firstWindow + static_cast<std::int64_t>(k), detected);
    }
    JudgeReady();
    // Drop the samples no later window and no envelope of a run still open needs.
    const std::int64_t keepFrom =
        m_nextWindow * m_stepSamples + m_delay - static_cast<std::int64_t>(kKeptSeconds * m_rate);
    const std::int64_t drop =
        std::min<std::int64_t>(keepFrom - m_keptFrom, static_cast<std::int64_t>(m_sigmaKept.size()));
    if (drop > 0) {
        m_sigmaKept.erase(m_sigmaKept.begin(), m_sigmaKept.begin() + drop);
        m_broadKept.erase(m_broadKept.begin(), m_broadKept.begin() + drop);
        m_keptFrom += drop;
    }
}

void CSpindleDetector::Decide(std::int64_t window, bool detected) {
    if (detected) {
        // A gap of one window step does not split a spindle.
        if (m_runFirst >= 0 && window - m_runLast > 2)
            Close();
        if (m_runFirst < 0)
            m_runFirst = window;
        m_runLast = window;
    } else if (m_runFirst >= 0 && window - m_runLast > 1) {
        Close();
    }
}

void CSpindleDetector::Span(std::int64_t first, std::int64_t last, double& start, double& end) const {
    // From the first window's start to the last window's end: the windows
    // pick a spindle up only once its waxing part fills them.
    start = static_cast<double>(first * m_stepSamples) / m_rate;
    end = static_cast<double>(last * m_stepSamples + m_windowSamples) / m_rate;
}

void CSpindleDetector::Envelope(const double* s, std::size_t n, std::vector<double>& envelope) const {
    const auto width = static_cast<std::size_t>(std::max(1L, std::lround(kEnvelopeSeconds * m_rate)));
    envelope.assign(n, 0.0);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += s[i] * s[i];
        if (i >= width)
            sum -= s[i - width] * s[i - width];
        envelope[i] = std::sqrt(2.0 * std::max(sum, 0.0) / static_cast<double>(std::min(i + 1, width)));
    }
}

bool CSpindleDetector::Burst(std::int64_t first, std::int64_t last, double& amplitude, double& start,
                             double& end) {
    // Output index of input sample i is i + delay.
    const std::int64_t from =
        first * m_stepSamples + m_delay - static_cast<std::int64_t>(kMarginSeconds * m_rate);
    // At the end of the data so far, as far as it goes.
    const std::int64_t to =
        std::min(ReadTo(last), m_keptFrom + static_cast<std::int64_t>(m_sigmaKept.size()));
    const auto margin = static_cast<std::int64_t>(kMarginSeconds * m_rate);
    if (from < m_keptFrom || to - from <= 2 * margin)
        return false;
    const auto n = static_cast<std::size_t>(to - from);
    Envelope(m_sigmaKept.data() + (from - m_keptFrom), n, m_envelope);
    // The peak within the run's own windows; the margins only carry the
    // train's waxing and waning parts that A7's windows missed.
    const auto runEnd = std::min(n, static_cast<std::size_t>(ReadTo(last) - margin - from));
    const auto peak =
        static_cast<std::size_t>(std::max_element(m_envelope.begin() + margin,
                                                  m_envelope.begin() + static_cast<std::ptrdiff_t>(runEnd)) -
                                 m_envelope.begin());
    amplitude = m_envelope[peak];
    const auto reach = static_cast<std::size_t>(0.5 * kCrestSeconds * m_rate);
    const std::size_t crestFrom = peak > reach ? peak - reach : 0;
    const std::size_t crestTo = std::min(n - 1, peak + reach);
    double crest = 0.0;
    for (std::size_t i = crestFrom; i <= crestTo; ++i)
        crest += m_envelope[i];
    const double half = 0.5 * crest / static_cast<double>(crestTo - crestFrom + 1);
    // From the peak outwards while the envelope holds half the height or
    // dips below it for less than kDipSeconds.
    const auto dip = static_cast<std::size_t>(kDipSeconds * m_rate);
    std::size_t a = peak, b = peak;
    for (std::size_t i = peak; i > 0;) {
        --i;
        if (m_envelope[i] >= half)
            a = i;
        else if (a - i > dip)
            break;
    }
    for (std::size_t i = peak + 1; i < n; ++i) {
        if (m_envelope[i] >= half)
            b = i;
        else if (i - b > dip)
            break;
    }
    // The crossings between samples, where the envelope passes half its height.
    double onset = static_cast<double>(a);
    if (a > 0 && m_envelope[a] > m_envelope[a - 1])
        onset -= (m_envelope[a] - half) / (m_envelope[a] - m_envelope[a - 1]);
    double offset = static_cast<double>(b);
    if (b + 1 < n && m_envelope[b] > m_envelope[b + 1])
        offset += (m_envelope[b] - half) / (m_envelope[b] - m_envelope[b + 1]);
    // Envelope value i covers the `width` samples up to i: its centre lies
    // (width - 1) / 2 earlier. With the filters' delay taken off too, the
    // bounds carry no smear of either.
    const int width = std::max(1, static_cast<int>(std::lround(kEnvelopeSeconds * m_rate)));
    const double shift = static_cast<double>(from - m_delay) - 0.5 * (width - 1);
    start = (shift + onset) / m_rate;
    end = (shift + offset) / m_rate;
    return true;
}

bool CSpindleDetector::Judge(std::int64_t first, std::int64_t last, Candidate& candidate) {
    double start, end;
    Span(first, last, start, end);
    double amplitude = 0.0;
    double burstStart = 0.0;
    double burstEnd = 0.0;
    if (Burst(first, last, amplitude, burstStart, burstEnd)) {
        // Its sigma RMS stands out of the background's (YASA's RMS rule):
        // sigma rhythms and bursts no stronger than the background are none.
        if (amplitude < kStandOut * std::sqrt(2.0) * m_sigmaLevel)
            return false;
        // The train as its envelope shows it, however few windows A7 caught
        // of it: waxing and waning, it reaches about twice its half-peak width.
        const double seconds = burstEnd - burstStart;
        if (2.0 * seconds < kMinBurstSeconds || seconds > kMaxSeconds + kSpreadSeconds)
            return false;
        start = std::max(0.0, burstStart);
        end = burstEnd;
    } else if (end - start < kMinSeconds - 1e-9 || end - start > kMaxSeconds + 1e-9) {
        amplitude = -1.0;
        return false;
    } else {
        amplitude = -1.0;
    }
    candidate = {{static_cast<int32_t>(std::lround(start * 1000.0)),
                  static_cast<int32_t>(std::lround((end - start) * 1000.0))},
                 amplitude};
    return true;
}

void CSpindleDetector::Close() {
    m_pending.emplace_back(m_runFirst, m_runLast);
    m_runFirst = m_runLast = -1;
}

void CSpindleDetector::JudgeReady() {
    const std::int64_t available = m_keptFrom + static_cast<std::int64_t>(m_sigmaKept.size());
    std::size_t done = 0;
    for (; done < m_pending.size(); ++done) {
        const auto [first, last] = m_pending[done];
        if (ReadTo(last) > available)
            break;
        Candidate c{};
        if (Judge(first, last, c))
            m_closed.push_back(c);
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(done));
}

std::int64_t CSpindleDetector::ReadTo(std::int64_t last) const {
    return last * m_stepSamples + m_windowSamples + m_delay +
           static_cast<std::int64_t>(kMarginSeconds * m_rate);
}

const std::vector<SpindleEvent>& CSpindleDetector::Result() {
    std::vector<Candidate> candidates = m_closed;
    // Runs whose margin has not come yet and a spindle still running at the
    // end of the data, as far as they go.
    for (const auto& [first, last] : m_pending) {
        Candidate c{};
        if (Judge(first, last, c))
            candidates.push_back(c);
    }
    Candidate open{};
    if (m_runFirst >= 0 && Judge(m_runFirst, m_runLast, open))
        candidates.push_back(open);
    // Runs that A7 split within one train read the same envelope: one spindle, the stronger reading.
    std::vector<Candidate> merged;
    for (const Candidate& c : candidates) {
        if (!merged.empty() && c.event.offset < merged.back().event.offset + merged.back().event.duration) {
            if (c.amplitude > merged.back().amplitude)
                merged.back() = c;
            continue;
        }
        merged.push_back(c);
    }
    candidates.swap(merged);
    // The night's typical spindle, once there are enough to tell.
    std::vector<double> amplitudes;
    for (const Candidate& c : candidates)
        if (c.amplitude > 0.0)
            amplitudes.push_back(c.amplitude);
    double floor = 0.0;
    if (amplitudes.size() >= kNightCandidates) {
        const auto at = amplitudes.begin() + static_cast<std::ptrdiff_t>(amplitudes.size() * 3 / 4);
        std::nth_element(amplitudes.begin(), at, amplitudes.end());
        floor = kNightShare * *at;
    }
    m_result.clear();
    for (const Candidate& c : candidates)
        if (c.amplitude < 0.0 || c.amplitude >= floor)
            m_result.push_back(c.event);
    return m_result;
}

} // namespace QEL::SpindleDetect

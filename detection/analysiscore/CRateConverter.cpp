// Built with -ffp-contract=off (see CMakeLists.txt): a fused multiply-add in
// one build and not in another would change the last bits of the sums.
#include "detection/analysiscore/CRateConverter.h"

#include "detection/analysiscore/internal/CFirVariants.h"
#include "detection/analysiscore/internal/VectorLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numeric>

namespace QEL::AnalysisCore {

namespace {

// Kaiser window for about 80 dB of stop-band attenuation.
constexpr double kBeta = 7.857;
// Zero crossings of the sinc on each side of its centre.
constexpr double kZeroCrossings = 24.0;
// The cut-off as a share of the lower Nyquist frequency: the transition band
// ends about there, so what folds back is attenuated.
constexpr double kCutoffShare = 0.9;
// Partial sums of every output (see CRateConverter.h); a phase's row of taps
// is a whole number of them.
constexpr int kPartialSums = 16;
// Outputs per stretch: their inputs stay in the cache between the two steps.
constexpr int kStretch = 1024;

double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 60 && term > 1e-12 * sum; ++k) {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
    }
    return sum;
}

// A sum around 32768 as a stored sample: rounded half away from zero (as
// std::round, without its call) and held within 0 .. 65535.
std::uint16_t ToStored(double sum) {
    const double v = std::clamp(sum, -32769.0, 32768.0);
    const auto whole = static_cast<long long>(v);
    const double rest = v - static_cast<double>(whole);
    // Without branches: which way the rest goes is as good as random.
    const long long rounded =
        whole + static_cast<long long>(rest >= 0.5) - static_cast<long long>(rest <= -0.5);
    return static_cast<std::uint16_t>(std::clamp(rounded + 32768, 0LL, 65535LL));
}

// What the vector builds read of a converter.
struct PhaseTable {
    const double* taps;
    int stride;
    int half;
    long long up;
    long long down;
};

// out[i] for the outputs first .. first + outputs - 1; x[0] is the input
// sample (with both ends held) of index `from`, x reaches the last window's
// end. The phase steps by down / up inputs, so no division per output.
template <typename V>
[[gnu::always_inline]] inline void PhaseSums(const PhaseTable& t, long long first, long long from,
                                             const double* x, int outputs, double* out) {
    constexpr int kLanes = Lanes::kLanes<V>;
    constexpr int kRegisters = kPartialSums / kLanes;
    const long long step = t.down / t.up;
    const long long rest = t.down % t.up;
    long long n0 = first * t.down / t.up;
    long long phase = first * t.down % t.up;
    for (int i = 0; i < outputs; ++i) {
        const double* taps = t.taps + phase * t.stride;
        const double* w = x + (n0 - t.half + 1 - from);
        V acc[kRegisters];
#pragma GCC unroll 16
        for (int r = 0; r < kRegisters; ++r)
            acc[r] = V{};
        for (int j = 0; j < t.stride; j += kPartialSums) {
#pragma GCC unroll 16
            for (int r = 0; r < kRegisters; ++r)
                acc[r] += Lanes::Load<V>(taps + j + r * kLanes) * Lanes::Load<V>(w + j + r * kLanes);
        }
        // Sum i + 8 to sum i, then + 4, + 2, + 1: across registers first,
        // then across the lanes of the last.
#pragma GCC unroll 16
        for (int h = kRegisters / 2; h > 0; h /= 2) {
#pragma GCC unroll 16
            for (int r = 0; r < h; ++r)
                acc[r] += acc[r + h];
        }
        double lanes[kLanes];
        std::memcpy(lanes, &acc[0], sizeof lanes);
#pragma GCC unroll 16
        for (int h = kLanes / 2; h > 0; h /= 2) {
#pragma GCC unroll 16
            for (int l = 0; l < h; ++l)
                lanes[l] += lanes[l + h];
        }
        out[i] = lanes[0];
        n0 += step;
        phase += rest;
        if (phase >= t.up) {
            phase -= t.up;
            ++n0;
        }
    }
}

using PhaseSumsFunction = void (*)(const PhaseTable&, long long, long long, const double*, int, double*);

void PhaseSumsBaseline(const PhaseTable& t, long long first, long long from, const double* x, int outputs,
                       double* out) {
    PhaseSums<Lanes::Lanes2>(t, first, from, x, outputs, out);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void PhaseSumsAvx2(const PhaseTable& t, long long first, long long from,
                                           const double* x, int outputs, double* out) {
    PhaseSums<Lanes::Lanes4>(t, first, from, x, outputs, out);
}
#endif

PhaseSumsFunction Widest() {
#if defined(__x86_64__) || defined(__i386__)
    if (Lanes::HasAvx2())
        return PhaseSumsAvx2;
#endif
    return PhaseSumsBaseline;
}

} // namespace

CRateConverter::CRateConverter(int fromRate, int toRate) {
    if (fromRate < 1 || toRate < 1)
        return;
    const long long g = std::gcd(fromRate, toRate);
    m_up = toRate / g;
    m_down = fromRate / g;
    if (IsIdentity())
        return;
    // Cut-off in cycles per input sample.
    const double cutoff =
        0.5 * kCutoffShare * std::min(1.0, static_cast<double>(m_up) / static_cast<double>(m_down));
    m_half = static_cast<int>(std::ceil(kZeroCrossings / (2.0 * cutoff)));
    const int width = 2 * m_half;
    m_stride = (width + kPartialSums - 1) / kPartialSums * kPartialSums;
    const double norm = BesselI0(kBeta);
    m_taps.assign(static_cast<std::size_t>(m_up) * m_stride, 0.0);
    for (long long p = 0; p < m_up; ++p) {
        double* taps = m_taps.data() + p * m_stride;
        double sum = 0.0;
        for (int j = 0; j < width; ++j) {
            const double d = static_cast<double>(p) / static_cast<double>(m_up) + m_half - 1 - j;
            const double x = d / m_half;
            if (std::abs(x) >= 1.0)
                continue;
            const double arg = 2.0 * cutoff * d;
            const double sinc = arg == 0.0 ? 1.0 : std::sin(M_PI * arg) / (M_PI * arg);
            taps[j] = 2.0 * cutoff * sinc * BesselI0(kBeta * std::sqrt(1.0 - x * x)) / norm;
            sum += taps[j];
        }
        for (int j = 0; j < width; ++j)
            taps[j] /= sum;
    }
    if (m_up != 1)
        return;
    // A decimation: input phase q takes taps q, q + down, q + 2 down, ...
    // without the zeros at its end; most phases of a symmetric filter mirror
    // another, a few mirror themselves and are folded.
    for (long long q = 0; q < m_down; ++q) {
        m_inputPhaseStart.push_back(static_cast<int>(m_inputPhaseTaps.size()));
        for (long long j = q; j < width; j += m_down)
            m_inputPhaseTaps.push_back(m_taps[static_cast<std::size_t>(j)]);
        while (static_cast<int>(m_inputPhaseTaps.size()) > m_inputPhaseStart.back() + 1 &&
               m_inputPhaseTaps.back() == 0.0)
            m_inputPhaseTaps.pop_back();
        const double* taps = m_inputPhaseTaps.data() + m_inputPhaseStart.back();
        const std::size_t count =
            m_inputPhaseTaps.size() - static_cast<std::size_t>(m_inputPhaseStart.back());
        m_inputPhaseFolded.push_back(std::equal(taps, taps + count / 2, std::reverse_iterator(taps + count)));
    }
    m_inputPhaseStart.push_back(static_cast<int>(m_inputPhaseTaps.size()));
}

std::size_t CRateConverter::OutputCount(std::size_t inputs) const {
    if (!IsUsable() || inputs == 0)
        return 0;
    return static_cast<std::size_t>((static_cast<long long>(inputs) * m_up + m_down - 1) / m_down);
}

template <typename Sample>
double CRateConverter::PlainOutput(const Sample* in, std::size_t count, std::size_t k, double offset) const {
    const long long position = static_cast<long long>(k) * m_down;
    const long long n0 = position / m_up;
    const int width = 2 * m_half;
    const double* taps = m_taps.data() + (position % m_up) * m_stride;
    const long long first = n0 - m_half + 1;
    const long long last = static_cast<long long>(count) - 1;
    double sum = 0.0;
    if (first >= 0 && first + width - 1 <= last) {
        const Sample* x = in + first;
        for (int j = 0; j < width; ++j)
            sum += taps[j] * (static_cast<double>(x[j]) - offset);
        return sum;
    }
    for (int j = 0; j < width; ++j) {
        const long long i = std::clamp(first + j, 0LL, last);
        sum += taps[j] * (static_cast<double>(in[i]) - offset);
    }
    return sum;
}

template <typename Sample>
void CRateConverter::Sums(const Sample* in, std::size_t count, std::size_t first, int outputs, double offset,
                          RateSums sums, Scratch& scratch, double* out) const {
    if (sums == RateSums::Plain) {
        for (int i = 0; i < outputs; ++i)
            out[i] = PlainOutput(in, count, first + static_cast<std::size_t>(i), offset);
        return;
    }
    // The inputs of the stretch's windows once as doubles, both ends held,
    // so the sums read whole rows without a test per tap.
    const long long k0 = static_cast<long long>(first);
    const long long k1 = k0 + outputs - 1;
    const long long from = k0 * m_down / m_up - m_half + 1;
    const long long to = k1 * m_down / m_up - m_half + m_stride;
    const long long last = static_cast<long long>(count) - 1;
    scratch.window.resize(static_cast<std::size_t>(to - from + 1));
    // Inputs [begin, end) lie in the block; before them the first is held, after them the last.
    const long long begin = std::clamp(from, 0LL, last + 1);
    const long long end = std::clamp(to + 1, begin, last + 1);
    double* x = scratch.window.data();
    for (long long n = from; n < begin; ++n)
        *x++ = static_cast<double>(in[0]) - offset;
    for (long long n = begin; n < end; ++n)
        *x++ = static_cast<double>(in[n]) - offset;
    for (long long n = std::max(end, from); n <= to; ++n)
        *x++ = static_cast<double>(in[last]) - offset;
    if (m_up == 1) {
        DecimationSums(outputs, sums, scratch, out);
        return;
    }
    static const PhaseSumsFunction widest = Widest();
    const PhaseSumsFunction run = sums == RateSums::Baseline ? PhaseSumsBaseline : widest;
    run(PhaseTable{m_taps.data(), m_stride, m_half, m_up, m_down}, k0, from, scratch.window.data(), outputs,
        out);
}

void CRateConverter::DecimationSums(int outputs, RateSums sums, Scratch& scratch, double* out) const {
    const CFirVariants::Variant variant =
        sums == RateSums::Baseline ? CFirVariants::Variant::Baseline : CFirVariants::Best();
    const auto down = static_cast<std::size_t>(m_down);
    scratch.phase.resize(static_cast<std::size_t>(outputs));
    for (std::size_t q = 0; q < down; ++q) {
        const double* taps = m_inputPhaseTaps.data() + m_inputPhaseStart[q];
        const int count = m_inputPhaseStart[q + 1] - m_inputPhaseStart[q];
        // Output i weighs inputs q + (i + a) down of the window with the
        // phase's tap a: a plain filter over every down-th input.
        const auto length = static_cast<std::size_t>(outputs + count - 1);
        scratch.inputs.resize(length);
        for (std::size_t i = 0; i < length; ++i)
            scratch.inputs[i] = scratch.window[q + i * down];
        double* sum = q == 0 ? out : scratch.phase.data();
        CFirVariants::Run(variant, m_inputPhaseFolded[q] ? FirForm::Folded : FirForm::OldestFirst, taps,
                          count, scratch.inputs.data(), outputs, sum);
        if (q > 0)
            for (int i = 0; i < outputs; ++i)
                out[i] += sum[i];
    }
}

void CRateConverter::Run(const double* in, std::size_t count, std::vector<double>& out, RateSums sums) const {
    out.clear();
    if (IsIdentity()) {
        out.assign(in, in + count);
        return;
    }
    out.resize(OutputCount(count));
    Scratch scratch;
    for (std::size_t k = 0; k < out.size(); k += kStretch) {
        const int n = static_cast<int>(std::min<std::size_t>(kStretch, out.size() - k));
        Sums(in, count, k, n, 0.0, sums, scratch, out.data() + k);
    }
}

void CRateConverter::Run(const std::uint16_t* in, std::size_t count, std::vector<std::uint16_t>& out,
                         RateSums sums) const {
    out.clear();
    if (IsIdentity()) {
        out.assign(in, in + count);
        return;
    }
    out.resize(OutputCount(count));
    Scratch scratch;
    double stretch[kStretch];
    for (std::size_t k = 0; k < out.size(); k += kStretch) {
        const int n = static_cast<int>(std::min<std::size_t>(kStretch, out.size() - k));
        Sums(in, count, k, n, 32768.0, sums, scratch, stretch);
        for (int i = 0; i < n; ++i)
            out[k + static_cast<std::size_t>(i)] = ToStored(stretch[i]);
    }
}

} // namespace QEL::AnalysisCore

// Heart-rate variability per 5-minute block (Task Force of the ESC and
// NASPE 1996), spectra by the Lomb-Scargle periodogram.
#include "detection/ecgdetect/internal/EcgAnalyses.h"

#include <algorithm>
#include <cmath>

namespace QEL::EcgDetect {

namespace {

constexpr double kBlockMs = 300000.0;
constexpr double kShortestMs = 300.0;
constexpr double kLongestMs = 2000.0;
// A share of the interval before: after 800 ms, an interval from 640 to 960 ms passes.
constexpr double kLargestChange = 0.2;
// Eight fine steps make one bin of kBinHz, and 512 of them reach kTopHz.
constexpr double kFineStepHz = 1.0 / 1024.0;
constexpr double kTopHz = 0.5;
constexpr double kBinHz = 1.0 / 128.0;
constexpr double kTwoPi = 6.283185307179586;

// Rounds first and then limits, so a value above 255 is stored as 255 instead of wrapping round to
// a small one.
std::uint8_t Byte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

bool ValidBand(double low, double high) {
    return low >= 0.0 && high <= kTopHz && low < high;
}

// Lomb-Scargle power of the centred series at the frequencies k x step,
// k = 1 .. steps (times in s). The sums with the time shift tau are formed
// from the plain sums of cos and sin of wt and 2wt, stepped from one
// frequency to the next by rotation instead of new sines.
std::vector<double> LombScargle(const std::vector<double>& t, const std::vector<double>& y, double step,
                                int steps) {
    const std::size_t n = t.size();
    // c and s hold the cosine and sine of each sample's angle, starting at angle 0. dc and ds are
    // the fixed turn of one frequency step, so the first pass of the loop below lands on k = 1.
    std::vector<double> c(n, 1.0), s(n, 0.0), dc(n), ds(n);
    for (std::size_t i = 0; i < n; ++i) {
        dc[i] = std::cos(kTwoPi * step * t[i]);
        ds[i] = std::sin(kTwoPi * step * t[i]);
    }
    std::vector<double> power(static_cast<std::size_t>(steps) + 1, 0.0);
    const double half = 0.5 * static_cast<double>(n);
    for (int k = 1; k <= steps; ++k) {
        double yc = 0.0, ys = 0.0, c2 = 0.0, s2 = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double cn = c[i] * dc[i] - s[i] * ds[i];
            const double sn = s[i] * dc[i] + c[i] * ds[i];
            // Both new values need the old pair, so neither is stored before both are worked out.
            c[i] = cn;
            s[i] = sn;
            yc += y[i] * cn;
            ys += y[i] * sn;
            // The double angle without another sine: cos 2wt = cos² - sin² and sin 2wt = 2 sin
            // cos.
            c2 += cn * cn - sn * sn;
            s2 += 2.0 * sn * cn;
        }
        const double wtau = 0.5 * std::atan2(s2, c2);
        const double ct = std::cos(wtau);
        const double st = std::sin(wtau);
        const double r = std::sqrt(c2 * c2 + s2 * s2);
        // With this tau the sum of cos 2(wt - wtau) is r and that of the sines is 0, so the sums
        // of the squared cosine and sine are n/2 + r/2 and n/2 - r/2.
        const double cc = half + 0.5 * r;
        const double ss = half - 0.5 * r;
        const double a = yc * ct + ys * st;
        const double b = ys * ct - yc * st;
        double p = 0.0;
        if (cc > 1e-12) {
            p += a * a / cc;
        }
        // When all samples fall on the same phase, r equals n and this sum is 0: the term is left
        // out rather than divided by nothing.
        if (ss > 1e-12) {
            p += b * b / ss;
        }
        power[static_cast<std::size_t>(k)] = 0.5 * p;
    }
    return power;
}

} // namespace

// Each band is taken over as a pair or not at all: one bad limit leaves both ends of that band at
// the values HrvBands starts with, and the other bands are not affected.
HrvBands HrvBands::From(const HrvBandLimits& l) {
    HrvBands b;
    if (ValidBand(l.vlfLow, l.vlfHigh)) {
        b.vlfLow = l.vlfLow;
        b.vlfHigh = l.vlfHigh;
    }
    if (ValidBand(l.lfLow, l.lfHigh)) {
        b.lfLow = l.lfLow;
        b.lfHigh = l.lfHigh;
    }
    if (ValidBand(l.hfLow, l.hfHigh)) {
        b.hfLow = l.hfLow;
        b.hfHigh = l.hfHigh;
    }
    return b;
}

// An interval belongs to the beat that ends it and counts only when the beats at both its ends are
// of type 0. The result keeps the order of the waves, which AnalyzeHrvBlocks relies on.
std::vector<NnInterval> NnSeries(const std::vector<EcgRWave>& w, int blocks) {
    std::vector<NnInterval> out;
    double previous = 0.0; // the last normal interval before this one, 0 when there is none
    for (std::size_t i = 1; i < w.size(); ++i) {
        const bool normal = w[i].type == 0 && w[i - 1].type == 0 && w[i].rr > 0;
        if (!normal) {
            previous = 0.0;
            continue;
        }
        const double rr = w[i].rr;
        const bool plausible = rr >= kShortestMs && rr <= kLongestMs &&
                               (previous == 0.0 || std::fabs(rr - previous) <= kLargestChange * previous);
        // Moved on even when the interval is refused, so a lasting change of rate costs one
        // interval: after 800, a 1000 is dropped (200 is more than 160), but the next 1000 is
        // compared with 1000 and kept.
        previous = rr;
        // An interval across a block's edge goes whole to the later block: one of 800 ms ending at
        // 300200 ms counts in block 1.
        const int block = static_cast<int>(std::floor(w[i].position / kBlockMs));
        if (!plausible || block < 0 || block >= blocks) {
            continue;
        }
        out.push_back({block, i, static_cast<double>(w[i].position), rr});
    }
    return out;
}

// Every block gets an entry in both results, at the index of its number. A block with too little
// data keeps its number and start time, with the other values as they were initialised.
void AnalyzeHrvBlocks(const std::vector<EcgRWave>& waves, int blocks, const HrvBands& bands,
                      std::vector<HrvSpectrum>& spectra, std::vector<HrvStatistics>& statistics) {
    spectra.assign(static_cast<std::size_t>(std::max(0, blocks)), HrvSpectrum{});
    statistics.assign(spectra.size(), HrvStatistics{});
    const std::vector<NnInterval> nn = NnSeries(waves, blocks);
    std::size_t from = 0;
    for (int b = 0; b < blocks; ++b) {
        HrvStatistics& st = statistics[static_cast<std::size_t>(b)];
        st.block = b;
        st.startMs = static_cast<int32_t>(b * kBlockMs);
        std::size_t to = from;
        // One pass over the series is enough because its blocks ascend; `from` must therefore move
        // to `to` on each way out of the loop body.
        while (to < nn.size() && nn[to].block == b) {
            ++to;
        }
        const std::size_t n = to - from;
        double covered = 0.0;
        for (std::size_t i = from; i < to; ++i) {
            covered += nn[i].ms;
        }
        // At least 150 s of accepted intervals are wanted. The minimum of three also keeps n - 1
        // above 0 below.
        if (n < 3 || covered < kBlockMs / 2.0) {
            from = to;
            continue;
        }
        double sum = 0.0, lo = 1e9, hi = 0.0;
        for (std::size_t i = from; i < to; ++i) {
            sum += nn[i].ms;
            lo = std::min(lo, nn[i].ms);
            hi = std::max(hi, nn[i].ms);
        }
        const double mean = sum / static_cast<double>(n);
        double ss = 0.0;
        for (std::size_t i = from; i < to; ++i) {
            ss += (nn[i].ms - mean) * (nn[i].ms - mean);
        }
        const double sdnn = std::sqrt(ss / static_cast<double>(n - 1));
        // Successive differences of adjacent NN intervals only (no beat left out between).
        double sd2 = 0.0;
        int pairs = 0;
        int over50 = 0;
        for (std::size_t i = from + 1; i < to; ++i) {
            // Beats 4, 5 and 7 give one pair, 4 with 5; between 5 and 7 an interval was refused,
            // so their difference is not a successive one.
            if (nn[i].beat == nn[i - 1].beat + 1) {
                const double d = nn[i].ms - nn[i - 1].ms;
                sd2 += d * d;
                ++pairs;
                over50 += std::fabs(d) > 50.0 ? 1 : 0;
            }
        }
        const double rmssd = pairs > 0 ? std::sqrt(sd2 / pairs) : 0.0;
        st.nnCount = static_cast<int32_t>(n);
        st.nnMs = static_cast<int32_t>(covered);
        st.maxRR = static_cast<int16_t>(std::lround(hi));
        st.minRR = static_cast<int16_t>(std::lround(lo));
        st.avgRR = static_cast<int32_t>(std::lround(mean));
        st.sdnnMs = static_cast<float>(sdnn);
        st.rmssdMs = static_cast<float>(rmssd);
        st.pnn50 = pairs > 0 ? static_cast<float>(100.0 * over50 / pairs) : 0.0f;
        st.meanHr = Byte(60000.0 / mean);
        st.sdnn = Byte(sdnn);
        st.cv = Byte(100.0 * sdnn / mean);
        st.rmssd = Byte(rmssd);

        // Spectrum: Lomb-Scargle power scaled so that it sums to the variance.
        std::vector<double> t(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            t[i] = nn[from + i].endMs / 1000.0;
            y[i] = nn[from + i].ms - mean;
        }
        // Divided by n, unlike the SDNN above with its n - 1, so the spectrum sums to slightly
        // less than the SDNN squared.
        const double variance = ss / static_cast<double>(n);
        const int steps = static_cast<int>(std::lround(kTopHz / kFineStepHz));
        const std::vector<double> power = LombScargle(t, y, kFineStepHz, steps);
        double total = 0.0;
        for (int k = 1; k <= steps; ++k) {
            total += power[static_cast<std::size_t>(k)];
        }
        HrvSpectrum& sp = spectra[static_cast<std::size_t>(b)];
        // Without any deviation from the mean there is no power to share out, and the spectrum
        // stays at 0.
        if (total > 0.0) {
            for (int k = 1; k <= steps; ++k) {
                const double f = k * kFineStepHz;
                const double ms2 = variance * power[static_cast<std::size_t>(k)] / total;
                // Step 7 falls in bin 0 and step 8 in bin 1. Step 512, at 0.5 Hz exactly, would be
                // bin 64 and is put into the last one, 63.
                const int bin = std::min(63, static_cast<int>(f / kBinHz));
                sp.spectrum[bin] += ms2;
                // The lower limit is included and the upper is not, so two bands that touch do not
                // both count the step at their common edge.
                if (f >= bands.vlfLow && f < bands.vlfHigh) {
                    sp.vlf += ms2;
                }
                if (f >= bands.lfLow && f < bands.lfHigh) {
                    sp.lf += ms2;
                }
                if (f >= bands.hfLow && f < bands.hfHigh) {
                    sp.hf += ms2;
                }
            }
        }
        st.lfHf = sp.hf > 0.0 ? static_cast<float>(sp.lf / sp.hf) : 0.0f;
        from = to;
    }
}

} // namespace QEL::EcgDetect

/*
 * Averages the tapered power of a stretch of samples into one density per frequency bin, then sums
 * that density over bands. The constructor prepares the tables that depend only on rate and window
 * length; Compute runs Fft on the windows two at a time and leaves the result in m_psd. BandPower,
 * Moment and Edge read m_psd, so they describe the latest Compute, or zeros before the first.
 * Compute reuses the object's scratch arrays, so threads must not call it on one object at the
 * same time.
 */
#include "detection/stagescoring/internal/CSpectrum.h"

#include <algorithm>
#include <cmath>

namespace QEL::StageScoring {

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

// The floor of 8 samples keeps the Hann divisor m_window - 1 above zero.
CSpectrum::CSpectrum(int rate, double windowSeconds)
    : m_rate(rate), m_window(std::max(8, static_cast<int>(std::lround(windowSeconds * rate)))) {
    // The transform halves its way down, so its length must be a power of two: 4 s at 250 Hz are
    // 1000 samples, padded to 1024, with bins 250 / 1024 = 0.244 Hz apart.
    m_size = 1;
    while (m_size < m_window)
        m_size *= 2;
    m_binHz = static_cast<double>(rate) / m_size;
    m_hann.resize(static_cast<std::size_t>(m_window));
    for (int i = 0; i < m_window; ++i)
        m_hann[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * i / (m_window - 1));
    m_psd.assign(static_cast<std::size_t>(m_size / 2 + 1), 0.0);
    // Twiddles of every stage side by side (stage of length 2h at [h, 2h)),
    // and the bit-reversed order, once per size.
    m_twiddleRe.assign(static_cast<std::size_t>(std::max(m_size, 2)), 1.0);
    m_twiddleIm.assign(m_twiddleRe.size(), 0.0);
    for (int half = 1; half < m_size; half <<= 1) {
        for (int k = 0; k < half; ++k) {
            m_twiddleRe[half + k] = std::cos(-kPi * k / half);
            m_twiddleIm[half + k] = std::sin(-kPi * k / half);
        }
    }
    m_reversed.resize(static_cast<std::size_t>(m_size));
    // j counts up with its bits mirrored, the carry running from the top bit down: for 8 points i
    // = 1, 2, 3 gives 4, 2, 6. Entry 0 keeps the zero from resize.
    for (int i = 1, j = 0; i < m_size; ++i) {
        int bit = m_size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        m_reversed[i] = j;
    }
}

void CSpectrum::Fft() {
    double* re = m_re.data();
    double* im = m_im.data();
    const int n = m_size;
    for (int i = 1; i < n; ++i) {
        // Each pair is met twice, from either end; swapping only from the lower index keeps the
        // second visit from undoing the first.
        if (i < m_reversed[i]) {
            std::swap(re[i], re[m_reversed[i]]);
            std::swap(im[i], im[m_reversed[i]]);
        }
    }
    // Real and imaginary parts in arrays of their own, the twiddles of a
    // stage side by side: the butterflies run over plain arrays.
    for (int half = 1; half < n; half <<= 1) {
        const double* wr = m_twiddleRe.data() + half;
        const double* wi = m_twiddleIm.data() + half;
        for (int i = 0; i < n; i += 2 * half) {
            double* ar = re + i;
            double* ai = im + i;
            double* br = re + i + half;
            double* bi = im + i + half;
            for (int k = 0; k < half; ++k) {
                const double vr = br[k] * wr[k] - bi[k] * wi[k];
                const double vi = br[k] * wi[k] + bi[k] * wr[k];
                br[k] = ar[k] - vr;
                bi[k] = ai[k] - vi;
                ar[k] += vr;
                ai[k] += vi;
            }
        }
    }
}

bool CSpectrum::Compute(const double* x, int n) {
    // Cleared before the length check, so a refused stretch leaves zeros rather than the previous
    // spectrum, and the sums below start from nothing.
    std::fill(m_psd.begin(), m_psd.end(), 0.0);
    if (n < 2)
        return false;
    const int window = std::min(m_window, n);
    const int hop = std::max(1, window / 2);
    m_taper.resize(static_cast<std::size_t>(window));
    // The taper's energy is divided out at the end, so the density does not grow with the window.
    // With n = 2 both weights are about 0, and the 1e-12 floor keeps the scale finite.
    double hannPower = 0.0;
    for (int i = 0; i < window; ++i) {
        // A stretch shorter than m_window needs a Hann curve of its own length; the stored one
        // would be cut off before it falls back to zero.
        m_taper[i] = window == m_window ? m_hann[i] : 0.5 - 0.5 * std::cos(2.0 * kPi * i / (window - 1));
        hannPower += m_taper[i] * m_taper[i];
    }
    int windows = 0;
    // Only whole windows count, and samples after the last one are left out. 7500 samples with
    // window 1000 and hop 500 give 14 windows, so 7 transforms.
    for (int start = 0; start + window <= n; start += hop)
        ++windows;
    m_re.resize(static_cast<std::size_t>(m_size));
    m_im.resize(static_cast<std::size_t>(m_size));
    // Two real windows per transform: the first as the real part, the
    // second as the imaginary part, told apart by the spectrum's symmetry.
    auto meanOf = [&](int start) {
        if (start < 0)
            return 0.0;
        double mean = 0.0;
        for (int i = 0; i < window; ++i)
            mean += x[start + i];
        return mean / window;
    };
    for (int w = 0; w < windows; w += 2) {
        const int first = w * hop;
        // An odd count leaves the last window without a partner; -1 makes its imaginary part zero,
        // which adds no power.
        const int second = w + 1 < windows ? (w + 1) * hop : -1;
        const double mean1 = meanOf(first), mean2 = meanOf(second);
        for (int i = 0; i < window; ++i) {
            m_re[i] = (x[first + i] - mean1) * m_taper[i];
            m_im[i] = second < 0 ? 0.0 : (x[second + i] - mean2) * m_taper[i];
        }
        // Fft works in place, so the padding still holds the previous pair's output and must be
        // zeroed each time.
        std::fill(m_re.begin() + window, m_re.end(), 0.0);
        std::fill(m_im.begin() + window, m_im.end(), 0.0);
        Fft();
        for (int k = 0; k <= m_size / 2; ++k) {
            // The modulo sends k = 0 to itself instead of to index m_size, one past the end.
            const int j = (m_size - k) % m_size;
            // |X1|^2 + |X2|^2 with X1 = (Z[k] + conj Z[n-k]) / 2, X2 = (Z[k] - conj Z[n-k]) / 2i.
            const double sr = m_re[k] + m_re[j], si = m_im[k] - m_im[j];
            const double dr = m_re[k] - m_re[j], di = m_im[k] + m_im[j];
            m_psd[k] += 0.25 * (sr * sr + si * si + dr * dr + di * di);
        }
    }
    // One-sided density: |X|^2 / (rate * sum h^2), doubled except at 0 and Nyquist.
    const double scale = 1.0 / (windows * m_rate * std::max(hannPower, 1e-12));
    for (int k = 0; k <= m_size / 2; ++k)
        m_psd[k] *= scale * (k == 0 || k == m_size / 2 ? 1.0 : 2.0);
    return true;
}

double CSpectrum::BandPower(double lowHz, double highHz) const {
    double sum = 0.0;
    for (int k = 0; k < static_cast<int>(m_psd.size()); ++k) {
        const double f = k * m_binHz;
        // The upper limit is left out, so bands that meet at a frequency never count the same bin
        // twice.
        if (f >= lowHz && f < highHz)
            sum += m_psd[k];
    }
    return sum * m_binHz;
}

double CSpectrum::Moment(double lowHz, double highHz, int order) const {
    double sum = 0.0;
    for (int k = 0; k < static_cast<int>(m_psd.size()); ++k) {
        const double f = k * m_binHz;
        if (f >= lowHz && f < highHz)
            sum += std::pow(f, order) * m_psd[k];
    }
    return sum * m_binHz;
}

double CSpectrum::Edge(double lowHz, double highHz, double fraction) const {
    const double total = BandPower(lowHz, highHz);
    double sum = 0.0;
    for (int k = 0; k < static_cast<int>(m_psd.size()); ++k) {
        const double f = k * m_binHz;
        if (f < lowHz || f >= highHz)
            continue;
        sum += m_psd[k] * m_binHz;
        // The answer is a bin's own frequency, without interpolation. A band without power returns
        // its first bin, since 0 >= 0 holds there; a band that contains no bin returns highHz.
        if (sum >= fraction * total)
            return f;
    }
    return highHz;
}

} // namespace QEL::StageScoring

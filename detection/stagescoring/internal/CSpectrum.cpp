#include "detection/stagescoring/internal/CSpectrum.h"

#include <algorithm>
#include <cmath>

namespace QEL::StageScoring {

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

CSpectrum::CSpectrum(int rate, double windowSeconds)
    : m_rate(rate), m_window(std::max(8, static_cast<int>(std::lround(windowSeconds * rate)))) {
    m_size = 1;
    while (m_size < m_window)
        m_size *= 2;
    m_binHz = static_cast<double>(rate) / m_size;
    m_hann.resize(static_cast<std::size_t>(m_window));
    for (int i = 0; i < m_window; ++i)
        m_hann[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * i / (m_window - 1));
    m_psd.assign(static_cast<std::size_t>(m_size / 2 + 1), 0.0);
}

void CSpectrum::Fft(std::vector<std::complex<double>>& a) const {
    const int n = static_cast<int>(a.size());
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (int len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * kPi / len;
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (int i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (int k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

bool CSpectrum::Compute(const double* x, int n) {
    std::fill(m_psd.begin(), m_psd.end(), 0.0);
    if (n < 2)
        return false;
    const int window = std::min(m_window, n);
    const int hop = std::max(1, window / 2);
    double hannPower = 0.0;
    for (int i = 0; i < window; ++i) {
        const double h = window == m_window ? m_hann[i] : 0.5 - 0.5 * std::cos(2.0 * kPi * i / (window - 1));
        hannPower += h * h;
    }
    int windows = 0;
    m_work.resize(static_cast<std::size_t>(m_size));
    for (int start = 0; start + window <= n; start += hop) {
        double mean = 0.0;
        for (int i = 0; i < window; ++i)
            mean += x[start + i];
        mean /= window;
        for (int i = 0; i < m_size; ++i) {
            if (i < window) {
                const double h =
                    window == m_window ? m_hann[i] : 0.5 - 0.5 * std::cos(2.0 * kPi * i / (window - 1));
                m_work[i] = {(x[start + i] - mean) * h, 0.0};
            } else {
                m_work[i] = {0.0, 0.0};
            }
        }
        Fft(m_work);
        for (int k = 0; k <= m_size / 2; ++k)
            m_psd[k] += std::norm(m_work[k]);
        ++windows;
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
        if (sum >= fraction * total)
            return f;
    }
    return highHz;
}

} // namespace QEL::StageScoring

#include "detection/ecgdetect/internal/CCalmWindow.h"

#include "detection/ecgdetect/internal/EcgSignal.h"

#include <algorithm>
#include <cmath>

namespace QEL::EcgDetect {

namespace {

// Mains hum (its peak) above this share of the QRS peak moves the R peak
// and the shape: such a beat is described without the mains. Measured
// within this far of the detection, and no nearer than these before and
// after it.
constexpr double kHumShare = 0.05;
constexpr double kHumFarMs = 250.0;
constexpr double kHumNearMs = 80.0;
constexpr double kHumAfterMs = 120.0;

} // namespace

CCalmWindow::CCalmWindow(int rate) : m_rate(rate), m_mains(rate) {}

void CCalmWindow::Reset(const std::vector<double>& window) {
    m_window = &window;
    m_wholeReady = false;
}

bool CCalmWindow::Hummed(std::size_t peak, long reach, double typical) const {
    if (m_mains.IsEmpty() || m_window == nullptr) {
        return false;
    }
    // On each side of the QRS, clear of it and of the QRS before and after
    // at any rate scored: the QRS's own share of those frequencies does not
    // count, and hum that starts or ends at the beat counts.
    const std::vector<double>& m = *m_window;
    const long n = static_cast<long>(m.size());
    auto humOver = [&](double fromMs, double toMs) {
        const long from = std::max(0L, static_cast<long>(peak) + std::lround(fromMs * m_rate / 1000.0));
        const long to = std::min(n, static_cast<long>(peak) + std::lround(toMs * m_rate / 1000.0));
        return to > from
                   ? m_mains.Amplitude(m, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))
                   : 0.0;
    };
    const double hum = std::max(humOver(-kHumFarMs, -kHumNearMs), humOver(kHumAfterMs, kHumFarMs));
    // Against the larger of this complex and the typical R peak: a T wave or
    // noise taken for a peak here asks for no notching on its own.
    double qrs = typical;
    for (long i = std::max(0L, static_cast<long>(peak) - reach);
         i <= std::min(n - 1, static_cast<long>(peak) + reach); ++i) {
        qrs = std::max(qrs, std::fabs(m[static_cast<std::size_t>(i)]));
    }
    return hum > kHumShare * qrs;
}

void CCalmWindow::MakeWhole() {
    // The window's margins cover the notches' settling.
    if (m_wholeReady) {
        return;
    }
    m_whole.assign(m_window->begin(), m_window->end());
    m_mains.Remove(m_whole);
    CentralSlope(m_whole, m_rate, m_wholeSlope);
    m_wholeReady = true;
}

const std::vector<double>& CCalmWindow::Signal() {
    MakeWhole();
    return m_whole;
}

const std::vector<double>& CCalmWindow::Slope() {
    MakeWhole();
    return m_wholeSlope;
}

const std::vector<double>& CCalmWindow::StretchSlope(long from, long to) {
    m_stretch.assign(m_window->begin() + from, m_window->begin() + to);
    m_mains.Remove(m_stretch);
    CentralSlope(m_stretch, m_rate, m_stretchSlope);
    return m_stretchSlope;
}

} // namespace QEL::EcgDetect

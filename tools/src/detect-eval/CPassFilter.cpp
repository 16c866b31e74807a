/*
 * Builds up to two FIR stages for a channel, the mains notch and then the high-, low- or
 * band-pass, and runs 16-bit samples through them in that order. The constructor has SignalPrep
 * design the coefficients and takes each stage's delay from their number; an empty vector means
 * the stage is off. Handle chains the stages that exist and fails as soon as one has too few
 * samples.
 */
#include "tools/src/detect-eval/CPassFilter.h"

#include "signalprep/SignalPrep.h"

#include <cmath>

namespace QEL::Tools::DetectEval {

namespace {

constexpr int kLowPass = 0;
constexpr int kBandPass = 2;
constexpr int kNotch50 = 9;
constexpr int kNotch60 = 10;
constexpr int kNotchTaps = 71;

std::vector<double> Design(double low, double high, int taps, int kind) {
    // Sized for the order the library gives this kind, then cut to the order the design reports.
    // An empty result tells the constructor that the design failed.
    std::vector<double> coeffs(static_cast<std::size_t>(DataPrep_GetFirCoeOrder(taps, kind)));
    int order = taps;
    if (DataPrep_FirCoeDesign(low, high, coeffs.data(), &order, kind) != 1) {
        return {};
    }
    coeffs.resize(static_cast<std::size_t>(order));
    return coeffs;
}

} // namespace

CPassFilter::CPassFilter(const ChannelFilter& channel, int rate, int notchHz) : m_rate(rate) {
    if (channel.notch) {
        if (notchHz != 50 && notchHz != 60) {
            m_warnings.push_back("Unrecognized Notch Frequency! iNotchCurrentFre:" + std::to_string(notchHz));
        } else if (DataPrep_IsFixedChainRate(rate) != 0) {
            m_notch = Design(0.0, 0.0, kNotchTaps, notchHz == 50 ? kNotch50 : kNotch60);
        } else {
            // The fixed tables notch the mains only at 250 Hz.
            const int taps = DataPrep_TapsAtRate(kNotchTaps, rate);
            m_notch.assign(static_cast<std::size_t>(taps), 0.0);
            if (taps == 0 || DataPrep_NotchCoeDesign(notchHz, rate, m_notch.data(), taps) != 1) {
                m_notch.clear();
                m_warnings.push_back("No " + std::to_string(notchHz) + " Hz notch on a " +
                                     std::to_string(rate) + " Hz channel");
            }
        }
        // Stays 0 when the notch could not be designed, so no read-ahead is asked for a stage that
        // does not run.
        m_notchDelay = static_cast<int>(m_notch.size());
    }
    const bool high = channel.highPassHz > 0.0;
    bool low = channel.lowPassHz > 0.0;
    if (!low && !high) {
        return;
    }
    const int taps = DataPrep_DisplayBandTaps(rate);
    const bool fixedRate = DataPrep_IsFixedChainRate(rate) != 0;
    if (taps == 0) {
        return;
    }
    // Cutoffs are handed over as fractions of this value: 35 Hz at a rate of 250 becomes 35 / 125
    // = 0.28.
    const double nyquist = rate / 2;
    const std::string at = " on a " + std::to_string(rate) + " Hz channel";
    // A high-pass this high would leave nothing to pass, so the whole stage goes. A low-pass this
    // high merely drops out below, and a high-pass beside it stays.
    if (!fixedRate && high && channel.highPassHz >= nyquist) {
        m_warnings.push_back("No high-/low-pass stage" + at + ": high-pass at or above half the rate");
        return;
    }
    if (!fixedRate && low && channel.lowPassHz >= nyquist) {
        m_warnings.push_back("No low-pass" + at + ": at or above half the rate");
        low = false;
        if (!high) {
            return;
        }
    }
    if (low && !high) {
        m_band = Design(0.0, channel.lowPassHz / nyquist, taps, kLowPass);
    } else if (high && !low) {
        // A high-pass is a band-pass whose upper edge is half the rate.
        m_band = Design(channel.highPassHz / nyquist, 1.0, taps, kBandPass);
    } else {
        m_band = Design(channel.highPassHz / nyquist, channel.lowPassHz / nyquist, taps, kBandPass);
    }
    if (m_band.empty()) {
        m_warnings.push_back("No high-/low-pass stage" + at + ": no such band at this rate");
    }
    m_bandDelay = static_cast<int>(m_band.size());
}

// Rounded up to whole seconds, the unit the sources read in: a delay of 172 samples at 250 Hz is
// 0.688 s and gives 1000 ms.
int CPassFilter::ReadAheadMs() const {
    // In single precision, as the pass computes it.
    return static_cast<int>(std::ceil(static_cast<float>(Delay()) / static_cast<float>(m_rate))) * 1000;
}

bool CPassFilter::Stage(const std::vector<double>& coeffs, const std::vector<std::uint16_t>& in,
                        std::vector<std::uint16_t>& out) {
    const int taps = static_cast<int>(coeffs.size());
    // Without this test the size below would be zero or wrap around as an unsigned value.
    if (taps >= static_cast<int>(in.size())) {
        return false;
    }
    out.assign(in.size() - static_cast<std::size_t>(taps), 0);
    int count = 0;
    DataPrep_Filter_UnShort(in.data(), static_cast<int>(in.size()), coeffs.data(), taps, out.data(), &count);
    out.resize(static_cast<std::size_t>(count));
    return true;
}

bool CPassFilter::Handle(const std::vector<std::uint16_t>& in, std::vector<std::uint16_t>& out) const {
    if (IsPassThrough()) {
        out = in;
        return true;
    }
    std::vector<std::uint16_t> notched;
    // Without a notch the band stage reads the caller's samples directly, so in and out must not
    // be the same vector.
    const std::vector<std::uint16_t>* current = &in;
    if (!m_notch.empty()) {
        if (!Stage(m_notch, in, notched)) {
            return false;
        }
        current = &notched;
    }
    if (!m_band.empty()) {
        return Stage(m_band, *current, out);
    }
    out = *current;
    return true;
}

} // namespace QEL::Tools::DetectEval

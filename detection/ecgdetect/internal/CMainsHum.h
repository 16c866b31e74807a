#pragma once
// Mains hum at 50 and 60 Hz, those of the two a sample rate carries: no QRS
// or ST level is made of it, so the detectors measure it and take it out
// where it would hide them. One place names the frequencies, the notches
// and how far they ring, for the R-wave edges and the ST levels alike.

#include "detection/analysiscore/CIirFilter.h"

#include <cstddef>
#include <vector>

namespace QEL::EcgDetect {

class CMainsHum {
public:
    // A stretch taken out of the hum wants this much more on each side,
    // where the notches settle.
    static constexpr double kSettleMs = 250.0;

    explicit CMainsHum(int rate);

    // The rate carries neither frequency: there is nothing to take out.
    bool IsEmpty() const { return m_hz.empty(); }
    // Runs `x` through a notch at each frequency (about 12 Hz wide) forwards
    // and backwards.
    void Remove(std::vector<double>& x) const;
    // The larger amplitude of the two frequencies over the `n` samples of
    // `x` from `from`, the straight line between their ends taken off.
    double Amplitude(const std::vector<double>& x, std::size_t from, std::size_t n) const;

private:
    int m_rate;
    std::vector<double> m_hz;
    std::vector<AnalysisCore::CIirFilter> m_notches;
};

} // namespace QEL::EcgDetect

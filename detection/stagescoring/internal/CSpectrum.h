#pragma once
// Welch power spectra of short stretches: Hann windows with half overlap,
// each window's mean removed, one-sided density in µV²/Hz.

#include <vector>

namespace QEL::StageScoring {

class CSpectrum {
public:
    // Windows of `windowSeconds` at `rate`.
    CSpectrum(int rate, double windowSeconds);

    // The spectrum of x[0 .. n - 1]; a stretch shorter than one window is
    // taken as one zero-padded window. False for fewer than 2 samples.
    bool Compute(const double* x, int n);
    // Power in [lowHz, highHz) (density times bin width).
    double BandPower(double lowHz, double highHz) const;
    // Frequency below which `fraction` of the power in [lowHz, highHz) lies.
    double Edge(double lowHz, double highHz, double fraction) const;
    // The spectral moment sum of f^order x power over [lowHz, highHz).
    double Moment(double lowHz, double highHz, int order) const;
    int Rate() const { return m_rate; }

private:
    // In place over m_re and m_im.
    void Fft();

    int m_rate;
    int m_window;
    int m_size;
    double m_binHz;
    std::vector<double> m_hann;
    std::vector<double> m_psd;
    std::vector<double> m_twiddleRe, m_twiddleIm;
    std::vector<int> m_reversed;
    std::vector<double> m_taper;
    std::vector<double> m_re, m_im;
};

} // namespace QEL::StageScoring

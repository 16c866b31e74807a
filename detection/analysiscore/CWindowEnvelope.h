#pragma once
// The envelope of a signal over consecutive windows of a fixed number of
// samples: one value per full window, a window cut by a block end completed
// by the next call. Measures: root mean square, mean absolute value, peak
// absolute value, peak-to-peak.

#include "detection/analysiscore/analysiscore_export.h"

#include <vector>

namespace QEL::AnalysisCore {

enum class EnvelopeMeasure { Rms, MeanAbs, PeakAbs, PeakToPeak };

class ANALYSISCORE_EXPORT CWindowEnvelope {
public:
    // Windows of at least one sample.
    CWindowEnvelope(int windowSamples, EnvelopeMeasure measure);

    int WindowSamples() const { return m_window; }
    // Samples of the window in progress.
    int Pending() const { return m_taken; }

    // Appends one value per window completed by these samples to `out`.
    void Process(const double* x, int n, std::vector<double>& out);
    // Drops the window in progress (a gap in the data).
    void Reset();

private:
    double Value() const;

    int m_window;
    EnvelopeMeasure m_measure;
    int m_taken = 0;
    double m_sum = 0.0;
    double m_min = 0.0;
    double m_max = 0.0;
};

} // namespace QEL::AnalysisCore

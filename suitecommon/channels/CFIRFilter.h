#pragma once
// FIR stage of a channel's filter chain over SignalPrep: raw samples (int)
// through DataPrep_Filter_Int, stored samples (unsigned short) through
// DataPrep_Filter_UnShortFine around 32768. Each call gives `order` fewer
// samples than it takes; output m is centred on input m + order / 2, so a
// caller that filters a stream puts the last `order` samples of the previous
// block in front of the next one.
//
// The coefficient set is designed by SignalPrep (fixed tables for kinds 8,
// 9, 10, AnalysisCore for the others). The work array only grows.

#include "suitecommon/channels/CIFilter.h"
#include "suitecommon/suitecommon_export.h"

#include <vector>

namespace QEL::VY7::Common::Filter {

template <typename T>
class SUITECOMMON_EXPORT CFIRFilter : public CIFilter<T, T> {
public:
    CFIRFilter();
    ~CFIRFilter() override;
    CFIRFilter(const CFIRFilter&) = delete;
    CFIRFilter& operator=(const CFIRFilter&) = delete;

    int Filter(const T* in, T* out, int& count) override;
    T* Filter(const T* in, int& count) override;

    // Designs the coefficients of a filter kind (band edges as fractions of
    // half the sample rate; kinds 8, 9 and 10 ignore them and set their own
    // order). 1 when designed; 0 leaves the previous set in place.
    int Design(double low, double high, int order, int kind);
    int GetOrder() const { return m_order; }
    const double* GetCoefficients() const { return m_coefficients.data(); }

private:
    std::vector<double> m_coefficients;
    int m_order = 0;
    std::vector<T> m_work;
};

extern template class CFIRFilter<int>;
extern template class CFIRFilter<unsigned short>;

} // namespace QEL::VY7::Common::Filter

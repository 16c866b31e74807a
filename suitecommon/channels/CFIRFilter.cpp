/*
 * Runs a designed coefficient set over blocks of samples through SignalPrep. Design has to succeed
 * first, because both Filter calls read the coefficients and order it stores; the one returning a
 * pointer only sizes the work array and passes on to the other.
 */
#include "suitecommon/channels/CFIRFilter.h"

#include "signalprep/SignalPrep.h"

#include <type_traits>

namespace QEL::VY7::Common::Filter {

namespace {

// Stored samples are filtered around the zero line of the stored form.
constexpr unsigned short kStoredZero = 32768;

} // namespace

template <typename T>
CFIRFilter<T>::CFIRFilter() = default;

template <typename T>
CFIRFilter<T>::~CFIRFilter() = default;

template <typename T>
int CFIRFilter<T>::Filter(const T* in, T* out, int& count) {
    // count is overwritten even when the library call fails, so a caller that still needs the
    // input length keeps its own copy.
    int produced = 0;
    bool done = false;
    if constexpr (std::is_same_v<T, int>)
        done = DataPrep_Filter_Int(in, count, m_coefficients.data(), m_order, out, &produced);
    else
        done = DataPrep_Filter_UnShortFine(in, count, m_coefficients.data(), m_order, out, &produced, 1,
                                           kStoredZero);
    count = produced;
    return done ? 1 : 0;
}

template <typename T>
T* CFIRFilter<T>::Filter(const T* in, int& count) {
    // With an order of 100, 1000 samples need room for 900 values. A block no longer than the
    // order leaves the array as it is.
    const int needed = count - m_order;
    if (needed > 0 && static_cast<std::size_t>(needed) > m_work.size())
        m_work.resize(static_cast<std::size_t>(needed));
    Filter(in, m_work.data(), count);
    return m_work.data();
}

template <typename T>
int CFIRFilter<T>::Design(double low, double high, int order, int kind) {
    const int length = DataPrep_GetFirCoeOrder(order, kind);
    if (length < 1)
        return 0;
    std::vector<double> designed(static_cast<std::size_t>(length), 0.0);
    int designedOrder = order;
    if (!DataPrep_FirCoeDesign(low, high, designed.data(), &designedOrder, kind))
        return 0;
    // Set only after the design succeeded, so coefficients and order change together.
    m_coefficients = std::move(designed);
    m_order = length;
    return 1;
}

template class CFIRFilter<int>;
template class CFIRFilter<unsigned short>;

} // namespace QEL::VY7::Common::Filter

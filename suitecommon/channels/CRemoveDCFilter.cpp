/*
 * Takes the baseline out of raw samples in an int work array, then converts that array to 16 bits.
 * The state handle carries the baseline from one block to the next, so each block passes through
 * once.
 */
#include "suitecommon/channels/CRemoveDCFilter.h"

#include "signalprep/SignalPrep.h"

#include <type_traits>

namespace QEL::VY7::Common::Filter {

namespace {

// Never shrinks: after a block of 500 and one of 200, the last 300 values are left over from the
// first, so only count tells what is valid.
template <typename V>
void GrowTo(std::vector<V>& array, int count) {
    if (count > 0 && static_cast<std::size_t>(count) > array.size())
        array.resize(static_cast<std::size_t>(count));
}

} // namespace

template <typename In, typename Out>
CRemoveDCFilter<In, Out>::CRemoveDCFilter() = default;

template <typename In, typename Out>
CRemoveDCFilter<In, Out>::~CRemoveDCFilter() = default;

template <typename In, typename Out>
int CRemoveDCFilter<In, Out>::Filter(const In* in, Out* out, int& count) {
    GrowTo(m_work, count);
    // Chosen at compile time, so the library calls need to compile for int input only.
    if constexpr (std::is_same_v<In, int>) {
        if (count <= 0)
            return 0;
        if (!DataPrep_RemoveDCNew(m_channelCode, in, m_work.data(), count, m_state.get())) {
            count = 0;
            return 0;
        }
        return DataPrep_IntConvertUnShort(m_channelCode, m_work.data(), out, count) ? 1 : 0;
    } else {
        (void)in;
        (void)out;
        count = 0;
        return 0;
    }
}

template <typename In, typename Out>
Out* CRemoveDCFilter<In, Out>::Filter(const In* in, int& count) {
    if constexpr (std::is_same_v<In, int>) {
        GrowTo(m_output, count);
        if (Filter(in, m_output.data(), count))
            return m_output.data();
        count = 0;
        // Callers test for null before they read the samples.
        return nullptr;
    } else {
        GrowTo(m_work, count);
        (void)in;
        count = 0;
        return nullptr;
    }
}

template class CRemoveDCFilter<int, unsigned short>;
template class CRemoveDCFilter<unsigned short, unsigned short>;

} // namespace QEL::VY7::Common::Filter

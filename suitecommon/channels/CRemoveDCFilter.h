#pragma once
// DC removal and 16-bit conversion stage of a channel's filter chain: raw
// samples (int) lose their drifting baseline (DataPrep_RemoveDCNew, windows by
// the channel code) and become stored samples (DataPrep_IntConvertUnShort).
// Stored samples are never DC-filtered: the unsigned short instantiation gives
// no output.
//
// Holds the channel's DC state from construction to destruction; blocks must
// come in time order. The arrays only grow.

#include "signalprep/CDealParaHandle.h"
#include "suitecommon/channels/CIFilter.h"
#include "suitecommon/suitecommon_export.h"

#include <vector>

namespace QEL::VY7::Common::Filter {

template <typename In, typename Out>
class SUITECOMMON_EXPORT CRemoveDCFilter : public CIFilter<In, Out> {
public:
    CRemoveDCFilter();
    ~CRemoveDCFilter() override;
    CRemoveDCFilter(const CRemoveDCFilter&) = delete;
    CRemoveDCFilter& operator=(const CRemoveDCFilter&) = delete;

    // count samples in, count samples out; 0 and count 0 when nothing came out.
    int Filter(const In* in, Out* out, int& count) override;
    Out* Filter(const In* in, int& count) override;

    // The channel code chooses the DC windows and the zoom group; -1 until set.
    void SetChannelCode(int code) { m_channelCode = code; }
    int GetChannelCode() const { return m_channelCode; }

private:
    std::vector<int> m_work;
    std::vector<Out> m_output;
    int m_channelCode = -1;
    QEL::SignalPrep::CDealParaHandle m_state;
};

extern template class CRemoveDCFilter<int, unsigned short>;
extern template class CRemoveDCFilter<unsigned short, unsigned short>;

} // namespace QEL::VY7::Common::Filter

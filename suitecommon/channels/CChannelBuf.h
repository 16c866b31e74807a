#pragma once
// The sample buffer of one channel and its filter chain. The device listener
// appends samples as they arrive (numbered packets through
// AppendWithSequence, 1-Hz status values through Append); every `batch` new
// samples are handed to the handler together with the `history` samples
// before them, which the compensation FIR needs.
//
// The fields are a layout shared with the acquisition's device listener,
// which reads and writes them directly; their order stays as it is. A
// recorded channel uses `samples` as the output array of its page filters.
// UI thread only.

#include "suitecommon/channels/CDataHandler.h"
#include "suitecommon/suitecommon_export.h"

#include <memory>

namespace QEL::VY7::Common::Filter {

template <typename T>
class SUITECOMMON_EXPORT CChannelBuf {
public:
    CChannelBuf();
    virtual ~CChannelBuf();
    CChannelBuf(const CChannelBuf&) = delete;
    CChannelBuf& operator=(const CChannelBuf&) = delete;

    // Allocates `capacity` samples (more than `history`); handled starts at history.
    void Allocate(int capacity, int history, int batch);
    // A sample without a sequence number (status channels).
    void Append(T value);
    // A sample of a numbered packet. A forward gap is filled (fill mode 1:
    // fillValue, else the last sample); a repeated number is dropped; a step
    // backwards (unsigned 16-bit gap of 32768 or more) is a late packet,
    // dropped and counted in latePackets.
    void AppendWithSequence(unsigned short sequence, T value);
    // Hands the samples not yet handled to the handler.
    void Flush();

    std::unique_ptr<T[]> samples;
    int handled = 0;
    int count = 0;
    int sequenceKnown = 0;
    unsigned short lastSequence = 0;
    int ready = 0;
    int capacity = 0;
    int history = 0;
    int batch = 0;
    int fillMode = 0;
    T fillValue{};
    CDataHandler<T> handler;
    // Packets dropped because their number stepped backwards.
    int latePackets = 0;
    // The sample stored last; the gap fill of fill mode 0.
    T lastSample{};

private:
    void Store(T value);
    void FlushIfBatch();
};

extern template class CChannelBuf<int>;
extern template class CChannelBuf<unsigned short>;

} // namespace QEL::VY7::Common::Filter

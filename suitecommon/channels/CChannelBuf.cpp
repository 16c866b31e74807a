/*
 * Collects one channel's samples in a flat array and passes them on in blocks. Append and
 * AppendWithSequence both store first and then check for a full batch; Flush gives the handler the
 * unhandled samples with the history before them. Allocate must come first, since samples are
 * dropped while there is no array.
 */
#include "suitecommon/channels/CChannelBuf.h"

#include <algorithm>

namespace QEL::VY7::Common::Filter {

namespace {

// An unsigned 16-bit step this large or larger is a step backwards.
constexpr unsigned short kBackwards = 0x8000;

} // namespace

template <typename T>
CChannelBuf<T>::CChannelBuf() = default;

template <typename T>
CChannelBuf<T>::~CChannelBuf() = default;

template <typename T>
void CChannelBuf<T>::Allocate(int newCapacity, int newHistory, int newBatch) {
    capacity = std::max(newCapacity, 1);
    history = std::clamp(newHistory, 0, capacity - 1);
    batch = std::max(newBatch, 1);
    samples = std::make_unique<T[]>(static_cast<std::size_t>(capacity));
    // The first samples serve purely as lead-in: with history 50 and batch 10, the first block
    // goes out at count 60 and holds all 60 samples.
    handled = history;
    count = 0;
}

template <typename T>
void CChannelBuf<T>::Flush() {
    if (handled >= count)
        return;
    if (handler.Handle(samples.get() + (handled - history), count - handled + history))
        ready = 1;
    handled = count;
}

template <typename T>
void CChannelBuf<T>::Store(T value) {
    if (!samples)
        return;
    if (count >= capacity) {
        // Flushing must come before the copy, which overwrites the front of the array.
        Flush();
        // The compensation FIR needs the newest `history` samples before the next ones.
        std::copy(samples.get() + (count - history), samples.get() + count, samples.get());
        handled = count = history;
    }
    samples[static_cast<std::size_t>(count)] = value;
    ++count;
    lastSample = value;
}

template <typename T>
void CChannelBuf<T>::FlushIfBatch() {
    if (handled < count && count - handled >= batch)
        Flush();
}

template <typename T>
void CChannelBuf<T>::Append(T value) {
    Store(value);
    FlushIfBatch();
}

template <typename T>
void CChannelBuf<T>::AppendWithSequence(unsigned short sequence, T value) {
    int gap = 1;
    if (sequenceKnown) {
        // The subtraction wraps at 16 bits: from 65535 to 1 is a step of 2, so one filler is
        // stored.
        const auto step = static_cast<unsigned short>(sequence - lastSequence);
        if (step == 0)
            return;
        if (step >= kBackwards) {
            ++latePackets;
            return;
        }
        gap = step;
    } else {
        sequenceKnown = 1;
    }
    lastSequence = sequence;
    const T fill = fillMode == 1 ? fillValue : lastSample;
    for (int i = 1; i < gap; ++i)
        Store(fill);
    Store(value);
    FlushIfBatch();
}

template class CChannelBuf<int>;
template class CChannelBuf<unsigned short>;

} // namespace QEL::VY7::Common::Filter

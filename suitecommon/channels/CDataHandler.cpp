/*
 * Takes a channel's samples through its filter stages to the channel file and the curve. For int
 * samples with conversion on, Handle runs compensation, converts to 16 bits, records the converted
 * values and passes them with their lead-in to DisplayStep for the notch and display filters;
 * 16-bit samples enter at DisplayStep. Points get their times from an origin and a running sample
 * index, which is corrected for filter delays. The second Handle filters one block into a given
 * array and touches neither file nor curve.
 */
#include "suitecommon/channels/CDataHandler.h"

#include "buffer/CKXBufferFile.h"
#include "curve/CKXCurve.h"
#include "platform/log/CQelLog.h"
#include "suitecommon/channels/internal/CSampleClock.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace QEL::VY7::Common::Filter {

using internal::CSampleClock;

namespace {

constexpr int kCompensationKind = 8;

} // namespace

template <typename T>
CDataHandler<T>::CDataHandler() : m_display(kDisplayCapacity) {}

template <typename T>
CDataHandler<T>::~CDataHandler() = default;

template <typename T>
void CDataHandler<T>::SetRate(int samplesPerSecond) {
    // The current time is taken with the old rate before the index restarts, so the next point
    // follows on from the last at the new spacing.
    m_originMs = GetTime();
    m_nextIndex = 0;
    m_rate = std::max(samplesPerSecond, 0);
}

template <typename T>
int CDataHandler<T>::GetStep() const {
    return CSampleClock::ShortStep(m_rate);
}

template <typename T>
int CDataHandler<T>::GetTime() const {
    return CSampleClock::TimeOf(m_originMs, m_nextIndex, m_rate);
}

// Filters that are on delay the output by half their order each. SetTime starts the index that
// many samples early, at -50 for a single filter of order 100.
template <typename T>
int CDataHandler<T>::HalfOrders() const {
    return (m_compensationOn ? m_compensation.GetOrder() / 2 : 0) + (m_notchOn ? m_notch.GetOrder() / 2 : 0) +
           (m_displayFilterOn ? m_displayFilter.GetOrder() / 2 : 0);
}

template <typename T>
void CDataHandler<T>::SetTime(int ms) {
    m_originMs = ms;
    // Without a rate the step is 0 and the filters' delays shift nothing.
    m_nextIndex = m_rate > 0 ? -HalfOrders() : 0;
}

template <typename T>
int CDataHandler<T>::DesignCompensation() {
    return m_compensation.Design(0.0, 0.0, 0, kCompensationKind);
}

template <typename T>
void CDataHandler<T>::SetConversion(int on, int channelCode) {
    m_conversionOn = on ? 1 : 0;
    m_dc.SetChannelCode(channelCode);
}

template <typename T>
void CDataHandler<T>::RestartLine() {
    m_displayFill = 0;
    m_continuing = 0;
}

template <typename T>
int CDataHandler<T>::SwitchNotchOn(int kind) {
    if (!m_notch.Design(0.0, 0.0, 0, kind)) {
        QEL_LOG_ERROR("Notch filter of kind %d cannot be designed; notch off", kind);
        SwitchNotchOff();
        return 0;
    }
    // Applies on the change from off to on, not on a redesign. The new filter's first outputs lag
    // by order / 2 samples and would repeat points already drawn, so AddOrSkip drops that many.
    if (!m_notchOn) {
        m_notchOn = 1;
        m_skip = m_notch.GetOrder() / 2;
    }
    return 1;
}

template <typename T>
void CDataHandler<T>::SwitchNotchOff() {
    if (!m_notchOn)
        return;
    m_notchOn = 0;
    EmitHeldBack(m_notch.GetOrder(), m_displayFilterOn ? m_displayFilter.GetOrder() / 2 : 0);
}

template <typename T>
int CDataHandler<T>::SwitchDisplayFilterOn(double low, double high, int order, int kind) {
    if (!m_displayFilter.Design(low, high, order, kind)) {
        QEL_LOG_ERROR("Display filter %g..%g of %d taps cannot be designed; filter off", low, high, order);
        SwitchDisplayFilterOff();
        return 0;
    }
    if (!m_displayFilterOn) {
        m_displayFilterOn = 1;
        m_skip = m_displayFilter.GetOrder() / 2;
    }
    return 1;
}

template <typename T>
void CDataHandler<T>::SwitchDisplayFilterOff() {
    if (!m_displayFilterOn)
        return;
    m_displayFilterOn = 0;
    EmitHeldBack(m_displayFilter.GetOrder(), m_notchOn ? m_notch.GetOrder() / 2 : 0);
}

// The values a switched-off filter still held back are drawn unfiltered.
template <typename T>
void CDataHandler<T>::EmitHeldBack(int order, int otherHalf) {
    if (!m_displayEnabled || !m_continuing || m_curve == nullptr)
        return;
    // With 1000 samples filled, order 100 and an otherHalf of 30, samples 920 to 969 are drawn;
    // the last 30 are still held back by the other filter.
    const int first = std::max(m_displayFill - otherHalf - order / 2, 0);
    const int last = std::min(first + order / 2, m_displayFill);
    for (int i = first; i < last; ++i)
        AddOrSkip(m_display[static_cast<std::size_t>(i)]);
}

template <typename T>
void CDataHandler<T>::AddOrSkip(int value) {
    // Skipped values do not advance the time; values before time 0 do, but are not drawn.
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    const int time = GetTime();
    if (time >= 0) {
        m_curve->AddPoint(time, value, m_continuing);
        m_continuing = 1;
    }
    Advance();
}

// Returns 0 when a filter that is on gets no more samples than its order. Without display or curve
// the filters still run, and the result is 1.
template <typename T>
int CDataHandler<T>::DisplayStep(const unsigned short* values, int count) {
    if (m_notchOn) {
        if (m_notch.GetOrder() >= count)
            return 0;
        values = m_notch.Filter(values, count);
    }
    if (m_displayFilterOn) {
        if (m_displayFilter.GetOrder() >= count)
            return 0;
        values = m_displayFilter.Filter(values, count);
    }
    if (!m_displayEnabled || m_curve == nullptr)
        return 1;
    for (int i = 0; i < count; ++i)
        AddOrSkip(values[i]);
    return 1;
}

template <typename T>
void CDataHandler<T>::KeepDisplayTail(int incoming) {
    // The newest converted samples move to the front because later blocks need them as filter
    // lead-in; the ranges can overlap, hence memmove.
    const int kept = std::min(kDisplayKept, m_displayFill);
    std::memmove(m_display.data(), m_display.data() + (m_displayFill - kept),
                 static_cast<std::size_t>(kept) * sizeof(unsigned short));
    m_displayFill = kept;
    // A block longer than the buffer (rates far above the recorders') still fits.
    if (static_cast<std::size_t>(m_displayFill + incoming) > m_display.size())
        m_display.resize(static_cast<std::size_t>(m_displayFill + incoming));
}

// Little-endian 16-bit samples, one write per block.
template <typename T>
template <typename V>
void CDataHandler<T>::Write(const V* values, int count) {
    m_bytes.resize(static_cast<std::size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        const auto sample = static_cast<unsigned int>(values[i]) & 0xFFFFu;
        m_bytes[2 * static_cast<std::size_t>(i)] = static_cast<unsigned char>(sample & 0xFF);
        m_bytes[2 * static_cast<std::size_t>(i) + 1] = static_cast<unsigned char>(sample >> 8);
    }
    // A run of refused blocks is logged once; a successful write arms the message again.
    if (m_file->Write(m_bytes.data(), static_cast<int>(m_bytes.size()))) {
        m_writeFailed = 0;
    } else if (!m_writeFailed) {
        m_writeFailed = 1;
        QEL_LOG_ERROR("Channel file refused %d samples", count);
    }
}

template <typename T>
int CDataHandler<T>::Handle(const T* in, int count) {
    if constexpr (std::is_same_v<T, unsigned short>) {
        return DisplayStep(in, count);
    } else {
        const T* p = in;
        if (m_compensationOn) {
            if (m_compensation.GetOrder() >= count)
                return 0;
            p = m_compensation.Filter(in, count);
        }
        if (count <= 0)
            return 0;
        if (!m_conversionOn) {
            if (m_recordEnabled && m_file != nullptr)
                Write(p, count);
            if (m_displayEnabled && m_curve != nullptr) {
                for (int i = 0; i < count; ++i) {
                    m_curve->AddPoint(GetTime(), p[i], m_continuing);
                    m_continuing = 1;
                    Advance();
                }
            }
            return 1;
        }
        // Room is made before the pointer is taken, since the call may move the samples or
        // reallocate the buffer.
        if (static_cast<int>(m_display.size()) - m_displayFill < count)
            KeepDisplayTail(count);
        unsigned short* converted = m_display.data() + m_displayFill;
        if (!m_dc.Filter(p, converted, count) || count == 0)
            return 0;
        // Recorded before the notch and display filters, so switching those does not change the
        // file.
        if (m_recordEnabled && m_file != nullptr)
            Write(converted, count);
        const int held =
            (m_notchOn ? m_notch.GetOrder() : 0) + (m_displayFilterOn ? m_displayFilter.GetOrder() : 0);
        // Waits until the buffer holds the filters' full lead-in. With held 150 and blocks of 100,
        // the first two calls find 0 and 100 samples and return 0; the third finds 200 and passes
        // on 250, starting at index 50.
        if (m_displayFill < held) {
            m_displayFill += count;
            return 0;
        }
        const int result = DisplayStep(converted - held, held + count);
        m_displayFill += count;
        return result;
    }
}

template <typename T>
int CDataHandler<T>::Handle(const T* in, T* out, int& count) {
    if constexpr (std::is_same_v<T, unsigned short>) {
        // With both filters off, out and count stay untouched, so the caller has to use in.
        if (!m_notchOn && !m_displayFilterOn)
            return 1;
        const unsigned short* values = in;
        if (m_notchOn) {
            // Too few samples for the filter count as a valid, empty result: count 0 and return 1.
            if (m_notch.GetOrder() >= count) {
                count = 0;
                return 1;
            }
            if (m_displayFilterOn) {
                values = m_notch.Filter(values, count);
            } else {
                return m_notch.Filter(values, out, count);
            }
        }
        if (m_displayFilter.GetOrder() >= count) {
            count = 0;
            return 1;
        }
        return m_displayFilter.Filter(values, out, count);
    } else {
        (void)in;
        (void)out;
        (void)count;
        return 0;
    }
}

template class CDataHandler<int>;
template class CDataHandler<unsigned short>;

} // namespace QEL::VY7::Common::Filter

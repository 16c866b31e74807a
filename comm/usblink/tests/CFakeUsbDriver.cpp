/*
 * Stands in for a USB driver with in-memory queues. Push fills the receive queue that CheckRXQueue
 * counts and Read drains, while Write appends to a log that Written copies out. Scripted replies
 * are used up one per call, in order, before the normal behaviour returns. One mutex guards the
 * queues, scripts and time-outs, because the link's read thread polls while the test adds data;
 * the call counters are atomic instead.
 */
#include "comm/usblink/tests/CFakeUsbDriver.h"

#include <algorithm>
#include <cstring>

namespace QEL::Comm::Usb::Test {

namespace {
// A handle is this base plus the index, so device 2 gets 102.
constexpr USB_HANDLE kHandleBase = 100;
}

int CFakeUsbDriver::GetNumDevices(unsigned& count) {
    count = static_cast<unsigned>(devices.size());
    return countStatus;
}

int CFakeUsbDriver::GetProductString(unsigned index, char* buffer, unsigned) {
    if (index >= devices.size())
        return kUsbDeviceNotFound;
    const FakeDevice& d = devices[index];
    if (d.productStatus != kUsbSuccess)
        return d.productStatus;
    // snprintf cuts a long product name to kProductStringSize - 1 characters and always terminates
    // it.
    std::snprintf(buffer, kProductStringSize, "%s", d.product.c_str());
    return kUsbSuccess;
}

int CFakeUsbDriver::Open(unsigned index, USB_HANDLE& handle) {
    // The index is tested before devices is read, in the condition and again in the result. A
    // failed open is not counted and leaves the handle as it was.
    if (index >= devices.size() || devices[index].openStatus != kUsbSuccess)
        return index >= devices.size() ? kUsbDeviceNotFound : devices[index].openStatus;
    ++m_opens;
    handle = kHandleBase + static_cast<USB_HANDLE>(index);
    return kUsbSuccess;
}

int CFakeUsbDriver::Close(USB_HANDLE) {
    ++m_closes;
    return kUsbSuccess;
}

int CFakeUsbDriver::Read(USB_HANDLE, void* buffer, unsigned count, unsigned& delivered) {
    std::lock_guard<std::mutex> lock(m_mutex);
    delivered = static_cast<unsigned>(std::min<std::size_t>(count, m_rx.size()));
    std::memcpy(buffer, m_rx.data(), delivered);
    m_rx.erase(m_rx.begin(), m_rx.begin() + delivered);
    // An empty queue gives a time-out at once, without waiting. With 3 bytes queued, a request for
    // 1024 delivers 3 and succeeds.
    return delivered == 0 && count > 0 ? kUsbReadTimedOut : kUsbSuccess;
}

int CFakeUsbDriver::Write(USB_HANDLE, const void* data, unsigned count, unsigned& written) {
    Bytes block(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + count);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_writeScript.empty()) {
            const int status = m_writeScript.front();
            m_writeScript.pop_front();
            // A scripted failure logs nothing and does not call onWrite; a scripted success is
            // used up and the write goes on as usual.
            if (status != kUsbSuccess) {
                written = 0;
                return status;
            }
        }
        m_written.insert(m_written.end(), block.begin(), block.end());
    }
    written = count;
    // Called after the lock is released, so the callback can answer with Push, which takes the
    // same mutex.
    if (onWrite)
        onWrite(block);
    return kUsbSuccess;
}

int CFakeUsbDriver::FlushBuffers(USB_HANDLE, int, int receive) {
    ++m_flushes;
    // Only the receive side is emptied; the log of written bytes stays.
    if (receive != 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rx.clear();
    }
    return kUsbSuccess;
}

int CFakeUsbDriver::SetTimeouts(unsigned readMs, unsigned writeMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readTimeout = readMs;
    m_writeTimeout = writeMs;
    return kUsbSuccess;
}

int CFakeUsbDriver::GetTimeouts(unsigned& readMs, unsigned& writeMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    readMs = m_readTimeout;
    writeMs = m_writeTimeout;
    return kUsbSuccess;
}

int CFakeUsbDriver::CheckRXQueue(USB_HANDLE, unsigned& count, unsigned& queueStatus) {
    ++m_polls;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A scripted reply is returned as it stands, so its count need not match the bytes really
    // queued.
    if (!m_queueScript.empty()) {
        const QueueReply reply = m_queueScript.front();
        m_queueScript.pop_front();
        count = reply.count;
        queueStatus = reply.queueStatus;
        return reply.status;
    }
    count = static_cast<unsigned>(m_rx.size());
    queueStatus = m_rx.empty() ? kUsbQueueEmpty : kUsbQueueReady;
    return kUsbSuccess;
}

int CFakeUsbDriver::SetBaudRate(USB_HANDLE, unsigned baudRate) {
    m_baud.store(baudRate);
    return kUsbSuccess;
}

void CFakeUsbDriver::Push(const Bytes& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rx.insert(m_rx.end(), bytes.begin(), bytes.end());
}

void CFakeUsbDriver::ScriptQueue(QueueReply reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queueScript.push_back(reply);
}

void CFakeUsbDriver::ScriptWrite(int status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writeScript.push_back(status);
}

Bytes CFakeUsbDriver::Written() {
    // The copy is made under the lock, so a write running at the same time cannot change it.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

} // namespace QEL::Comm::Usb::Test

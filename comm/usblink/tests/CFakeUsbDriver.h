#pragma once
// A scripted USB bridge driver for the transport tests: devices with product
// strings and open results, a receive queue the test fills (or a device
// callback answers writes into), scripted statuses for queue polls, reads and
// writes, and counters of the calls made.

#include "comm/usblink/CIUsbDriver.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace QEL::Comm::Usb::Test {

using Bytes = std::vector<std::uint8_t>;

struct FakeDevice {
    std::string product = "USB Bridge";
    int productStatus = kUsbSuccess;
    int openStatus = kUsbSuccess;
};

struct QueueReply {
    int status = kUsbSuccess;
    unsigned queueStatus = kUsbQueueReady;
    unsigned count = 0;
};

class CFakeUsbDriver : public CIUsbDriver {
public:
    int GetNumDevices(unsigned& count) override;
    int GetProductString(unsigned index, char* buffer, unsigned option) override;
    int Open(unsigned index, USB_HANDLE& handle) override;
    int Close(USB_HANDLE handle) override;
    int Read(USB_HANDLE handle, void* buffer, unsigned count, unsigned& delivered) override;
    int Write(USB_HANDLE handle, const void* data, unsigned count, unsigned& written) override;
    int FlushBuffers(USB_HANDLE handle, int transmit, int receive) override;
    int SetTimeouts(unsigned readMs, unsigned writeMs) override;
    int GetTimeouts(unsigned& readMs, unsigned& writeMs) override;
    int CheckRXQueue(USB_HANDLE handle, unsigned& count, unsigned& queueStatus) override;
    int SetBaudRate(USB_HANDLE handle, unsigned baudRate) override;

    // Set-up (before the link opens, or under the driver's own lock).
    std::vector<FakeDevice> devices{FakeDevice{}};
    int countStatus = kUsbSuccess;
    void Push(const Bytes& bytes);
    void ScriptQueue(QueueReply reply);
    void ScriptWrite(int status);
    // The device side: called with every block written (outside the driver's lock).
    std::function<void(const Bytes&)> onWrite;

    Bytes Written();
    int QueuePolls() const { return m_polls.load(); }
    int Flushes() const { return m_flushes.load(); }
    int Opens() const { return m_opens.load(); }
    int Closes() const { return m_closes.load(); }
    unsigned BaudRate() const { return m_baud.load(); }

private:
    std::mutex m_mutex;
    Bytes m_rx;
    Bytes m_written;
    std::deque<QueueReply> m_queueScript;
    std::deque<int> m_writeScript;
    unsigned m_readTimeout = 0;
    unsigned m_writeTimeout = 0;
    std::atomic<int> m_polls{0};
    std::atomic<int> m_flushes{0};
    std::atomic<int> m_opens{0};
    std::atomic<int> m_closes{0};
    std::atomic<unsigned> m_baud{0};
};

} // namespace QEL::Comm::Usb::Test

#pragma once
// One USB bridge device: the device list, open with a baud rate, the
// library's time-outs, a read thread that polls the receive queue, read,
// write, flush and close, over the installed driver (CIUsbDriver).
//
// The read thread polls the queue and hands a waiting count to OnRead; while
// the queue is empty (or a poll fails) it waits one tick before it polls
// again, so an idle link makes at most one poll per tick. Close stops it
// cooperatively and waits for it; called from the read thread itself (from
// OnRead) it only ends the loop, and the thread then no longer touches the
// object, which may even be deleted in the callback.
//
// Events (OnEvent): type 0 open failed (wParam the device number), 1 time-out
// (wParam 1 read, 2 write), 2 error (wParam 0 queue poll, 1 read, 2 write).

#include "comm/usblink/CIUsbDriver.h"
#include "comm/usblink/usblink_export.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class USBLINK_EXPORT CUsbComm {
public:
    static constexpr std::chrono::milliseconds kPollTick{5};
    static constexpr unsigned kDefaultCloseWaitMs = 500;

    enum EVENT_TYPE { EVENT_OPEN_FAIL = 0, EVENT_TIMEOUT = 1, EVENT_ERROR = 2 };

    // Takes the driver installed now.
    CUsbComm();
    CUsbComm(const CUsbComm&) = delete;
    CUsbComm& operator=(const CUsbComm&) = delete;
    virtual ~CUsbComm();

    // The product strings (UTF-8) of the devices whose string can be read;
    // 0 when the device count cannot be had.
    static int GetDeviceList(std::vector<std::string>& products);

    // Opens the device, sets the baud rate and starts the read thread; 0 and
    // OnEvent(0, deviceNumber) when it cannot be opened.
    int Open(unsigned deviceNumber, unsigned baudRate);
    int SetTimeouts(unsigned readMs, unsigned writeMs);
    int GetTimeouts(unsigned& readMs, unsigned& writeMs);
    int IsOpen() const { return m_handle.load() != QEL::Comm::Usb::kInvalidUsbHandle ? 1 : 0; }
    int IsOverlappedMode() const { return 0; }
    // The bytes waiting; 0 after a failed poll or an overrun (both reported).
    int GetRXQueueCount();
    // Bytes delivered; `overlapped` is not used.
    int Read(void* buffer, int size, void* overlapped = nullptr);
    // Bytes written.
    int Write(const void* data, int size);
    void Flush();
    // Stops the read thread (waiting for it; a wait beyond `waitMs` is logged)
    // and closes the device.
    void Close(unsigned waitMs = kDefaultCloseWaitMs);
    // Whether the calling thread is the read thread.
    bool IsReadThread() const;

protected:
    // Bytes are waiting (read thread).
    virtual void OnRead(unsigned long count) = 0;
    virtual void OnEvent(unsigned type, long wParam);
    QEL::Comm::Usb::CIUsbDriver& Driver() { return *m_driver; }

private:
    struct ReadState;
    static void ReadThreadProc(std::shared_ptr<ReadState> state, CUsbComm* comm);
    void StopReadThread(unsigned waitMs);

    std::shared_ptr<QEL::Comm::Usb::CIUsbDriver> m_driver;
    std::atomic<QEL::Comm::Usb::USB_HANDLE> m_handle{QEL::Comm::Usb::kInvalidUsbHandle};
    std::shared_ptr<ReadState> m_readState;
    std::thread m_readThread;
    std::atomic<std::thread::id> m_readThreadId{};
};

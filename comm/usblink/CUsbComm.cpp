/*
 * Runs one USB device over the driver that was installed at construction. Open takes a handle and
 * starts the read thread, the thread turns queue polls into OnRead calls, and Close stops the
 * thread before it gives the handle back. The atomic m_handle doubles as the open flag that the
 * device calls test first. The object and its thread share a ReadState, whose flags tell the loop
 * to stop and tell the closer that it has stopped.
 */
#include "comm/usblink/CUsbComm.h"

#include "foundation/uitoolkit/CEncoding.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

using namespace QEL::Comm::Usb;

// Held by shared_ptr on both sides, so the loop can still read its flags after a callback has
// deleted the CUsbComm. The mutex guards both flags.
struct CUsbComm::ReadState {
    std::mutex mutex;
    std::condition_variable wake;
    bool running = true;
    bool ended = false;
};

CUsbComm::CUsbComm() : m_driver(CUsbDrivers::Current()) {}

CUsbComm::~CUsbComm() {
    // Destroying a joinable std::thread ends the program, so the thread is stopped here at the
    // latest. The derived OnRead is already gone by now, so a derived class must stop the thread
    // in its own destructor.
    if (IsOpen() || m_readThread.joinable())
        Close(kDefaultCloseWaitMs);
}

int CUsbComm::GetDeviceList(std::vector<std::string>& products) {
    const std::shared_ptr<CIUsbDriver> driver = CUsbDrivers::Current();
    unsigned count = 0;
    if (driver->GetNumDevices(count) != kUsbSuccess)
        return 0;
    const QEL::Util::CEncoding encoding;
    for (unsigned i = 0; i < count; ++i) {
        char text[CIUsbDriver::kProductStringSize + 1] = {};
        // A device without a readable string is skipped. If device 1 of three fails, 0 and 2 are
        // appended side by side, so a position in the list is not a device number.
        if (driver->GetProductString(i, text, 0) != kUsbSuccess)
            continue;
        text[CIUsbDriver::kProductStringSize] = '\0';
        products.push_back(encoding.MultiByteToWideChar(text));
    }
    return 1;
}

int CUsbComm::Open(unsigned deviceNumber, unsigned baudRate) {
    if (IsOpen())
        Close(kDefaultCloseWaitMs);
    USB_HANDLE handle = kInvalidUsbHandle;
    if (m_driver->Open(deviceNumber, handle) != kUsbSuccess || handle == kInvalidUsbHandle) {
        OnEvent(EVENT_OPEN_FAIL, static_cast<long>(deviceNumber));
        return 0;
    }
    // Stored before the thread starts, because GetRXQueueCount returns 0 without polling while the
    // handle is invalid.
    m_handle.store(handle);
    if (m_driver->SetBaudRate(handle, baudRate) != kUsbSuccess)
        QEL_LOG_WARN("USB: device %u refused the baud rate %u", deviceNumber, baudRate);
    // Each opening gets a fresh state, so a loop detached by an earlier Close still finds its own
    // running flag false.
    m_readState = std::make_shared<ReadState>();
    try {
        m_readThread = std::thread(ReadThreadProc, m_readState, this);
    } catch (...) {
        QEL_LOG_ERROR("USB: cannot start the read thread of device %u", deviceNumber);
        m_driver->Close(handle);
        m_handle.store(kInvalidUsbHandle);
        OnEvent(EVENT_OPEN_FAIL, static_cast<long>(deviceNumber));
        return 0;
    }
    return 1;
}

int CUsbComm::SetTimeouts(unsigned readMs, unsigned writeMs) {
    if (!IsOpen())
        return 0;
    return m_driver->SetTimeouts(readMs, writeMs) == kUsbSuccess ? 1 : 0;
}

int CUsbComm::GetTimeouts(unsigned& readMs, unsigned& writeMs) {
    if (!IsOpen())
        return 0;
    return m_driver->GetTimeouts(readMs, writeMs) == kUsbSuccess ? 1 : 0;
}

int CUsbComm::GetRXQueueCount() {
    if (!IsOpen())
        return 0;
    unsigned count = 0;
    unsigned status = kUsbQueueEmpty;
    if (m_driver->CheckRXQueue(m_handle.load(), count, status) != kUsbSuccess) {
        OnEvent(EVENT_ERROR, 0);
        return 0;
    }
    if (status == kUsbQueueEmpty || status == kUsbQueueReady)
        return static_cast<int>(count);
    // An overrun drops what is queued in both directions before it is reported.
    if (status == kUsbQueueOverrun) {
        Flush();
        OnEvent(EVENT_ERROR, 0);
    }
    return 0;
}

int CUsbComm::Read(void* buffer, int size, void* /*overlapped*/) {
    if (!IsOpen() || buffer == nullptr || size <= 0)
        return 0;
    unsigned delivered = 0;
    const int status = m_driver->Read(m_handle.load(), buffer, static_cast<unsigned>(size), delivered);
    if (status != kUsbSuccess) {
        // A time-out raises two events, EVENT_TIMEOUT and then EVENT_ERROR. Bytes delivered before
        // the failure still count in the result.
        if (status == kUsbReadTimedOut)
            OnEvent(EVENT_TIMEOUT, 1);
        OnEvent(EVENT_ERROR, 1);
    }
    // A driver never delivers more than it was asked for; a faulty one is held to it.
    return static_cast<int>(std::min(delivered, static_cast<unsigned>(size)));
}

int CUsbComm::Write(const void* data, int size) {
    if (!IsOpen() || data == nullptr || size <= 0)
        return 0;
    unsigned written = 0;
    const int status = m_driver->Write(m_handle.load(), data, static_cast<unsigned>(size), written);
    if (status != kUsbSuccess) {
        if (status == kUsbWriteTimedOut)
            OnEvent(EVENT_TIMEOUT, 2);
        OnEvent(EVENT_ERROR, 2);
    }
    // A partial write returns its count even after a failure, capped at the request: 80 reported
    // for a block of 64 gives 64.
    return static_cast<int>(std::min(written, static_cast<unsigned>(size)));
}

void CUsbComm::Flush() {
    if (IsOpen())
        m_driver->FlushBuffers(m_handle.load(), 1, 1);
}

bool CUsbComm::IsReadThread() const {
    return m_readThreadId.load() == std::this_thread::get_id();
}

void CUsbComm::StopReadThread(unsigned waitMs) {
    if (!m_readState)
        return;
    const std::shared_ptr<ReadState> state = m_readState;
    {
        // Changed under the mutex so that it cannot slip in between the loop's test of the flag
        // and its sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->running = false;
    }
    state->wake.notify_all();
    if (!m_readThread.joinable())
        return;
    // A thread cannot join itself, so a call from the read thread detaches it instead.
    if (IsReadThread()) {
        // Closed from a callback: the loop ends once it returns.
        m_readThread.detach();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        // waitMs only decides when the warning is logged; the join below waits without a limit.
        if (!state->wake.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return state->ended; }))
            QEL_LOG_WARN("USB: the read thread did not end within %u ms; still waiting for it", waitMs);
    }
    m_readThread.join();
    m_readThreadId.store(std::thread::id{});
}

void CUsbComm::Close(unsigned waitMs) {
    StopReadThread(waitMs);
    // The exchange hands the handle to one caller only, so a repeated Close does not close the
    // device twice.
    const USB_HANDLE handle = m_handle.exchange(kInvalidUsbHandle);
    if (handle != kInvalidUsbHandle)
        m_driver->Close(handle);
}

void CUsbComm::OnEvent(unsigned /*type*/, long /*wParam*/) {}

void CUsbComm::ReadThreadProc(std::shared_ptr<ReadState> state, CUsbComm* comm) {
    comm->m_readThreadId.store(std::this_thread::get_id());
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (!state->running)
                break;
        }
        const int count = comm->GetRXQueueCount();
        // A positive count skips the wait, so an OnRead that leaves bytes in the queue is called
        // again at once.
        if (count > 0) {
            comm->OnRead(static_cast<unsigned long>(count));
            continue; // `comm` is not touched again unless the loop still runs
        }
        std::unique_lock<std::mutex> lock(state->mutex);
        // The predicate is tested before sleeping too, so a stop requested during the poll ends
        // the loop without waiting out the tick.
        state->wake.wait_for(lock, kPollTick, [&] { return !state->running; });
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    state->ended = true;
    state->wake.notify_all();
}

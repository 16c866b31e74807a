#pragma once
// A serial port over POSIX termios, with a watch thread that notifies when
// bytes are waiting: the port kit the serial link derives from.
//
// Open() sets the line (raw mode, the given baud rate, data bits, parity and
// stop bits in the Win32 codes the device parameters use) and starts the watch
// thread, which calls OnPortData() whenever input is waiting (it looks at least
// every 50 ms). ClosePort() stops the thread and closes the device; called on
// the watch thread itself it does not wait for it (the thread ends after the
// callback returns without touching this object again), so a callback may close
// and even delete the port. A derived class must call ClosePort() in its own
// destructor so no callback reaches a half-destroyed object.

#include "platform/serialport/serialport_export.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace QEL::SerialPort {

// Win32 parity codes.
enum SerialParity : std::uint8_t {
    PARITY_NONE = 0,
    PARITY_ODD = 1,
    PARITY_EVEN = 2,
    PARITY_MARK = 3,
    PARITY_SPACE = 4
};
// Win32 stop-bit codes; 1.5 stop bits has no termios form and is refused.
enum SerialStopBits : std::uint8_t { STOPBITS_ONE = 0, STOPBITS_ONE_HALF = 1, STOPBITS_TWO = 2 };

struct LineSettings {
    std::uint32_t baudRate = 9600;
    std::uint8_t parity = PARITY_NONE;
    std::uint8_t byteSize = 8;
    std::uint8_t stopBits = STOPBITS_ONE;
};

class SERIALPORT_EXPORT CSerialPort {
public:
    // Device paths of this length or longer are refused.
    static constexpr std::size_t kMaxDeviceNameLength = 127;
    static constexpr std::chrono::milliseconds kWatchPeriod{50};
    static constexpr std::chrono::milliseconds kDefaultWriteStall{2000};

    CSerialPort();
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // 1 when the device is open with these settings and the watch thread runs;
    // 0 when the name is too long, the device is missing, busy or no terminal,
    // or the line settings are refused (nothing stays open then).
    int Open(const std::filesystem::path& device, const LineSettings& settings);
    void ClosePort();
    int IsOpen() const { return m_fd.load() >= 0 ? 1 : 0; }

    // Reads what is waiting, at most `maxBytes`, without blocking; the count
    // (0 when nothing waits or the port is closed). Meant for OnPortData.
    int Read(void* buffer, int maxBytes);
    // Writes the whole block, waiting for room in the output queue; returns the
    // bytes actually written, fewer when a write fails or the queue takes nothing
    // for the stall time. Any thread; writes are serialised.
    int Write(const void* data, int length);
    void SetWriteStallTimeout(std::chrono::milliseconds timeout) { m_writeStallMs.store(timeout.count()); }

    // Whether the calling thread is the watch thread.
    bool IsWatchThread() const;

protected:
    // Input is waiting; runs on the watch thread.
    virtual void OnPortData() {}

private:
    struct WatchState;
    static void Watch(std::shared_ptr<WatchState> state, CSerialPort* port);

    std::atomic<int> m_fd{-1};
    std::atomic<long long> m_writeStallMs{kDefaultWriteStall.count()};
    std::mutex m_writeMutex;
    std::mutex m_lifeMutex; // Open and ClosePort
    std::shared_ptr<WatchState> m_watchState;
    std::thread m_watchThread;
    std::atomic<std::thread::id> m_watchId{};
};

} // namespace QEL::SerialPort

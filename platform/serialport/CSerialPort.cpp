/*
 * Opens a terminal device as a raw serial line and runs a thread that polls it and calls a virtual
 * hook when input waits. Open publishes the descriptor in m_fd, starts the thread and keeps its
 * stop flag; the hook can then call Read, while Write calls take turns under m_writeMutex.
 * ClosePort sets the flag, waits for the thread unless it is running on it, and closes the
 * descriptor. A value of -1 in m_fd means closed.
 */
#include "platform/serialport/CSerialPort.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace QEL::SerialPort {

// Held by shared_ptr from both the port and its watch thread, so the thread can still read the
// flag after a callback has deleted the port.
struct CSerialPort::WatchState {
    std::atomic<bool> stop{false};
    int fd = -1;
};

namespace {

bool BaudConstant(std::uint32_t baud, speed_t& out) {
    static const struct {
        std::uint32_t rate;
        speed_t constant;
    } kRates[] = {{1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},
                  {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
                  {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
                  {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
                  {2000000, B2000000}, {3000000, B3000000}};
    for (const auto& r : kRates) {
        if (r.rate == baud) {
            out = r.constant;
            return true;
        }
    }
    return false;
}

bool ApplyLine(int fd, const LineSettings& settings) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    speed_t speed = 0;
    if (!BaudConstant(settings.baudRate, speed) || cfsetispeed(&tio, speed) != 0 ||
        cfsetospeed(&tio, speed) != 0)
        return false;
    // cfmakeraw leaves stop bits, odd or stick parity and RTS/CTS flow control as the last user
    // set them. CSIZE is a field, not a flag, and must be zero before a size is ORed in: on Linux
    // CS7 over CS8 would stay CS8.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (settings.byteSize) {
        case 5:
            tio.c_cflag |= CS5;
            break;
        case 6:
            tio.c_cflag |= CS6;
            break;
        case 7:
            tio.c_cflag |= CS7;
            break;
        case 8:
            tio.c_cflag |= CS8;
            break;
        default:
            return false;
    }
    switch (settings.parity) {
        case PARITY_NONE:
            break;
        case PARITY_ODD:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case PARITY_EVEN:
            tio.c_cflag |= PARENB;
            break;
        // CMSPAR makes the parity bit constant: with PARODD it is 1 (mark), without it 0 (space).
        case PARITY_MARK:
            tio.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case PARITY_SPACE:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            return false;
    }
    if (settings.parity != PARITY_NONE)
        tio.c_iflag |= INPCK;
    switch (settings.stopBits) {
        case STOPBITS_ONE:
            break;
        case STOPBITS_TWO:
            tio.c_cflag |= CSTOPB;
            break;
        default:
            return false;
    }
    tio.c_cflag |= CLOCAL | CREAD;
    // With both at zero a read returns at once with whatever is queued.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

} // namespace

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() {
    ClosePort();
}

int CSerialPort::Open(const std::filesystem::path& device, const LineSettings& settings) {
    std::lock_guard<std::mutex> life(m_lifeMutex);
    if (m_fd.load() >= 0 || device.empty() || device.native().size() >= kMaxDeviceNameLength)
        return 0;
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the device
    // from becoming the controlling terminal of the process.
    const int handle = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return 0;
    // A second program on the same port would steal bytes: take it exclusively.
    if (!isatty(handle) || ioctl(handle, TIOCEXCL) != 0 || !ApplyLine(handle, settings)) {
        ::close(handle);
        return 0;
    }
    tcflush(handle, TCIOFLUSH);
    auto state = std::make_shared<WatchState>();
    state->fd = handle;
    // Must come before the thread starts, because a callback may call Read at once.
    m_fd.store(handle);
    try {
        m_watchThread = std::thread(&CSerialPort::Watch, state, this);
        m_watchId.store(m_watchThread.get_id());
    } catch (...) {
        m_fd.store(-1);
        ::close(handle);
        return 0;
    }
    // m_lifeMutex is still held, so a callback that closes the port straight away waits until
    // state and thread are both in place.
    m_watchState = std::move(state);
    return 1;
}

void CSerialPort::ClosePort() {
    std::shared_ptr<WatchState> state;
    std::thread thread;
    {
        std::lock_guard<std::mutex> life(m_lifeMutex);
        // Moving both out leaves empty members, so of two concurrent calls just one gets the
        // thread to join or detach.
        state = std::move(m_watchState);
        thread = std::move(m_watchThread);
    }
    if (state)
        state->stop.store(true);
    // Wait without holding a lock: the watch thread may be closing too.
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach(); // the loop sees the stop flag once this callback returns
        else
            thread.join();
    }
    // A Write in progress ends first, so the descriptor cannot be closed, and its number reused,
    // underneath it. The exchange lets one caller at most do the closing.
    std::lock_guard<std::mutex> writing(m_writeMutex);
    const int handle = m_fd.exchange(-1);
    if (handle >= 0) {
        tcflush(handle, TCIOFLUSH);
        ::close(handle);
    }
}

bool CSerialPort::IsWatchThread() const {
    return m_watchId.load() == std::this_thread::get_id();
}

int CSerialPort::Read(void* buffer, int maxBytes) {
    const int handle = m_fd.load();
    if (handle < 0 || maxBytes <= 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(handle, buffer, static_cast<size_t>(maxBytes));
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && errno == EINTR)
            continue;
        return 0;
    }
}

int CSerialPort::Write(const void* data, int length) {
    if (data == nullptr || length <= 0)
        return 0;
    std::lock_guard<std::mutex> writing(m_writeMutex);
    const int handle = m_fd.load();
    if (handle < 0)
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    int written = 0;
    while (written < length) {
        const ssize_t n = ::write(handle, bytes + written, static_cast<size_t>(length - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        pollfd p{handle, POLLOUT, 0};
        // The stall time restarts with each wait, so it limits the time without progress and not
        // the whole call: a slow line that takes a few bytes now and then keeps the write going.
        const int ready = ::poll(&p, 1, static_cast<int>(m_writeStallMs.load()));
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            break; // no progress: report what went out
    }
    return written;
}

void CSerialPort::Watch(std::shared_ptr<WatchState> state, CSerialPort* port) {
    while (!state->stop.load()) {
        pollfd p{state->fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(kWatchPeriod.count()));
        // The flag may have been set during the wait; without this second look a closing port
        // would get one more callback.
        if (state->stop.load())
            break;
        if (ready > 0 && (p.revents & POLLIN) != 0) {
            port->OnPortData();
        } else if (ready > 0) {
            // Hang-up without input (the far end of a pseudo-terminal went away):
            // keep the 50 ms rhythm instead of spinning.
            std::this_thread::sleep_for(kWatchPeriod);
        }
    }
}

} // namespace QEL::SerialPort

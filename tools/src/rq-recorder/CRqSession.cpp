/*
 * Connects the simulator to a file descriptor. Run() reads what the PC sends, hands it to the
 * simulator under the mutex, takes the finished reply frames out and writes them after releasing
 * the lock. The getters copy simulator state under the same mutex, so another thread can look
 * while Run() is working. Stop() only sets a flag, which Run() and WriteAll() test between short
 * waits.
 */
#include "tools/src/rq-recorder/CRqSession.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace QEL::Tools::RqSim {

namespace {

// Limits how long an idle Run() takes to notice Stop().
constexpr int kPollMs = 5;

// Repeats until all bytes are out, since write() may accept only part of them. False means a
// failed write or a stop, so the caller has to look at the stop flag to tell which.
bool WriteAll(int fd, const Bytes& bytes, const std::atomic<bool>& stop) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (stop.load())
            return false;
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            // A full link is waited on for at most 50 ms at a time, so a PC that no longer reads
            // cannot keep Stop() from taking effect.
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 50);
            continue;
        }
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

CRqSession::CRqSession(RqConfig config, int fd, Log log, bool waitOnHangup)
    : m_sim(std::move(config)), m_fd(fd), m_log(std::move(log)), m_waitOnHangup(waitOnHangup) {
    if (m_log) {
        // The callback holds `this`, which is one reason a session must not be copied. It runs
        // inside OnReceive() with the mutex held, so a log function must not call the session's
        // getters: the mutex is not recursive and the thread would block on itself.
        m_sim.SetFrameLog([this](const RqRequest& request, const Bytes& frame) {
            char head[32];
            std::snprintf(head, sizeof(head), "received 0x%04X: ", request.command);
            m_log(head + Hex(frame));
        });
    }
}

CRqSession::~CRqSession() {
    // Run() sets the descriptor to -1 after closing it, so this closes only one that was never
    // run.
    if (m_fd >= 0)
        close(m_fd);
}

int CRqSession::Run() {
    Bytes buffer(4096);
    int result = 0;
    while (!m_stop.load() && m_fd >= 0) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, kPollMs) <= 0)
            continue;
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        const ssize_t n = read(m_fd, buffer.data(), buffer.size());
        // End of file and a real read error are treated alike, as the other side being gone. EINTR
        // and EAGAIN only mean trying again.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            if (m_waitOnHangup) {
                // With the other side closed, poll() returns at once each time, so without this
                // pause the loop would spin at full load.
                poll(nullptr, 0, 20);
                continue;
            }
            if (m_log)
                m_log("the PC closed the link");
            break;
        }
        if (n < 0)
            continue;
        std::deque<Bytes> frames;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sim.OnReceive(buffer.data(), static_cast<int>(n));
            m_sim.TakeFrames(frames);
        }
        for (const Bytes& frame : frames) {
            if (!WriteAll(m_fd, frame, m_stop)) {
                // A write broken off by Stop() is not an error and keeps the result 0. Otherwise
                // the remaining frames are dropped and Run() ends with 3.
                if (!m_stop.load()) {
                    if (m_log)
                        m_log(std::string("write failed: ") + std::strerror(errno));
                    result = 3;
                }
                break;
            }
        }
        if (result != 0)
            break;
    }
    close(m_fd);
    m_fd = -1;
    return result;
}

RqImage CRqSession::GetImage() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sim.GetImage();
}

std::vector<RqRequest> CRqSession::GetRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sim.GetRequests();
}

std::vector<Bytes> CRqSession::GetClockSettings() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sim.GetClockSettings();
}

int CRqSession::OpenSerial(const std::string& device) {
    // O_NOCTTY keeps the device from becoming the process's controlling terminal, where a received
    // control character could raise a signal.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    // Raw mode passes every byte value unchanged, which binary frames need. CLOCAL ignores the
    // modem lines and CREAD turns the receiver on. A device that has no terminal settings is
    // returned as opened.
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B230400);
        cfsetospeed(&tio, B230400);
        tio.c_cflag |= CLOCAL | CREAD;
        tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

int CRqSession::ConnectTcp(const std::string& hostPort) {
    // Splits at the last colon, so an IPv6 host keeps its own: "::1:5000" gives "::1" and "5000".
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos) {
        errno = EINVAL;
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostPort.substr(0, colon).c_str(), hostPort.substr(colon + 1).c_str(), &hints, &found) !=
        0) {
        // getaddrinfo reports through its own codes, so errno is set here to keep the promise made
        // to the caller.
        errno = EHOSTUNREACH;
        return -1;
    }
    int fd = -1;
    // Tries the addresses in turn until one connects. The error of connect() is put back after
    // close(), which could overwrite it.
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            const int error = errno;
            close(fd);
            fd = -1;
            errno = error;
        }
    }
    freeaddrinfo(found);
    return fd;
}

} // namespace QEL::Tools::RqSim

/*
 * Runs one loop that reads what the PC sent, moves the simulator's clock on, opens a link when one
 * is due and writes the frames produced. Stream time is real time since the start of the loop
 * multiplied by the speed, and delays, stalls and disconnects are measured in it. A lost link goes
 * through one helper that decides whether the loop ends or waits for the next link. The loop's
 * thread shares the link counts with other threads under a mutex, the stop and done flags as
 * atomics.
 */
#include "tools/src/vy7-recorder/CRecorderSession.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <utility>

namespace QEL::Tools::Vy7Sim {

namespace {

// Longest wait of one pass, with or without a link; it bounds how late due frames are noticed.
constexpr int kPollMs = 2;
// Data frame commands, as the recorder sends them.
constexpr std::uint16_t kEegFrame = 0xBF42;
constexpr std::uint16_t kSlowFrame = 0xBF43;
constexpr std::uint16_t kStatusFrame = 0xBF44;

// Waits for a full link (a non-blocking descriptor) until `stop` is set.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes, const std::atomic<bool>& stop) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Checked before each write, so a PC that stops reading cannot hold up Stop() for long:
        // the wait below ends after 100 ms at the latest.
        if (stop.load()) {
            errno = ECANCELED;
            return false;
        }
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 100);
            }
            continue;
        }
        if (n <= 0)
            return false;
        // A write may take only part of the bytes; the next one goes on from there.
        at += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

CRecorderSession::CRecorderSession(SimConfig sim, FaultConfig faults, SessionConfig session, Opener open,
                                   Log log)
    : m_sim(std::move(sim)), m_faults(faults), m_config(session), m_open(std::move(open)),
      m_log(std::move(log)) {}

void CRecorderSession::Say(const std::string& line) const {
    // The log is optional; an empty function would throw when called.
    if (m_log)
        m_log(line);
}

std::vector<LinkCount> CRecorderSession::GetLinks() const {
    std::lock_guard<std::mutex> lock(m_countMutex);
    return m_links;
}

std::uint64_t CRecorderSession::GetEegFramesSent() const {
    std::lock_guard<std::mutex> lock(m_countMutex);
    std::uint64_t sent = 0;
    for (const LinkCount& link : m_links)
        sent += link.eeg;
    return sent;
}

// Needs an open link: Run() adds the entry that back() refers to before it writes any frame.
void CRecorderSession::Count(const std::deque<std::vector<std::uint8_t>>& frames) {
    std::lock_guard<std::mutex> lock(m_countMutex);
    LinkCount& link = m_links.back();
    for (const auto& frame : frames) {
        if (frame.size() < 6)
            continue;
        // The command's high byte is at offset 2 and its low byte at offset 5: 0xBF and 0x42 make
        // 0xBF42. Replies match none of the three and are not counted.
        const auto command = static_cast<std::uint16_t>((frame[2] << 8) | frame[5]);
        link.eeg += command == kEegFrame ? 1 : 0;
        link.slow += command == kSlowFrame ? 1 : 0;
        link.status += command == kStatusFrame ? 1 : 0;
    }
}

bool CRecorderSession::LoseLink(int& fd, std::int64_t streamMs, const std::string& why) {
    close(fd);
    // Marks the link as gone for Run(), which then neither polls nor closes this descriptor again.
    fd = -1;
    // Ends the upload and drops queued frames, so nothing meant for the old link reaches the next
    // one.
    m_sim.DropLink();
    if (m_config.reconnectAfterMs < 0) {
        Say(why);
        return false;
    }
    Say(why + "; reconnecting at stream time " + std::to_string(streamMs + m_config.reconnectAfterMs) +
        " ms");
    return true;
}

int CRecorderSession::Run() {
    int fd = -1;
    const auto start = std::chrono::steady_clock::now();
    std::deque<std::vector<std::uint8_t>> frames;
    std::vector<std::uint8_t> buffer(4096);
    // Zero makes the first pass open the first link at once.
    std::int64_t reconnectAtMs = 0;
    int result = kDone;
    while (!m_stop.load()) {
        std::int64_t streamMs = 0;
        auto now = [&] {
            const double elapsedMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // At speed 10, 250 ms of real time are 2500 ms of stream time.
            return static_cast<std::int64_t>(elapsedMs * m_config.speed);
        };
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, kPollMs) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t n = read(fd, buffer.data(), buffer.size());
                if (n > 0) {
                    m_sim.OnReceive(buffer.data(), static_cast<int>(n));
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    if (!LoseLink(fd, now(), "the PC closed the link"))
                        break;
                    reconnectAtMs = now() + m_config.reconnectAfterMs;
                }
            }
        } else {
            poll(nullptr, 0, kPollMs);
        }
        streamMs = now();
        // Also runs without a link, so the recorder's time goes on while the PC is away.
        m_sim.Advance(static_cast<std::uint64_t>(streamMs));
        if (fd < 0 && streamMs >= reconnectAtMs) {
            fd = m_open ? m_open() : -1;
            if (fd < 0) {
                Say("cannot open " + m_config.linkName + ": " + std::strerror(errno));
                if (m_config.reconnectAfterMs < 0) {
                    result = kLinkFailed;
                    break;
                }
                reconnectAtMs = streamMs + m_config.reconnectAfterMs; // the PC is not there yet: try again
                continue;
            }
            std::size_t count = 0;
            {
                std::lock_guard<std::mutex> lock(m_countMutex);
                m_links.emplace_back();
                count = m_links.size();
            }
            // The first link uses the state the simulator was constructed with; only a later one
            // has to be announced to it.
            if (count > 1) {
                m_sim.NewLink();
                Say("link " + std::to_string(count) + " open at stream time " + std::to_string(streamMs) +
                    " ms");
            }
            continue;
        }
        if (fd >= 0 && m_faults.DisconnectDue(streamMs)) {
            // Set beforehand for the case that the session ends here; taken back below when a new
            // link will follow.
            result = kLinkFailed;
            if (!LoseLink(fd, streamMs, "disconnecting at " + std::to_string(streamMs) + " ms as asked"))
                break;
            result = kDone;
            reconnectAtMs = streamMs + m_config.reconnectAfterMs;
            continue;
        }
        // During a stall the PC's bytes are still read and frames pile up in the simulator; the
        // first pass after it writes them all.
        if (fd >= 0 && !m_faults.StallDue(streamMs)) {
            m_sim.TakeFrames(frames);
            // Must come before Process(), which empties the queue. A frame that the injector then
            // leaves out is counted as well.
            Count(frames);
            bool failed = false;
            // After one failed chunk the rest are skipped, since a gap in the stream would follow.
            for (const auto& chunk : m_faults.Process(frames))
                failed = failed || !WriteAll(fd, chunk, m_stop);
            // A write cut short by Stop() is not a lost link: the result stays kDone.
            if (failed && m_stop.load())
                break;
            if (failed) {
                result = kLinkFailed;
                if (!LoseLink(fd, streamMs, std::string("write failed: ") + std::strerror(errno)))
                    break;
                result = kDone;
                reconnectAtMs = streamMs + m_config.reconnectAfterMs;
                continue;
            }
        }
        // Tested after the write, so that with a working link the last frames go out first. It
        // also ends a session that is waiting to reconnect.
        if (m_sim.IsStreamDone()) {
            m_streamDone.store(true);
            break;
        }
    }
    if (fd >= 0)
        close(fd);
    // Works on a copy, so the mutex is not held while the log function runs.
    const std::vector<LinkCount> links = GetLinks();
    for (std::size_t i = 0; i < links.size(); ++i) {
        Say("link " + std::to_string(i + 1) + ": sent " + std::to_string(links[i].eeg) + " EEG/ECG, " +
            std::to_string(links[i].slow) + " 50 Hz and " + std::to_string(links[i].status) +
            " status frames");
    }
    return result;
}

int CRecorderSession::ConnectTcp(const std::string& hostPort) {
    // Splits at the last colon, so a host may contain colons itself: "::1:5000" gives "::1" and
    // "5000".
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos) {
        errno = EINVAL;
        return -1;
    }
    const std::string host = hostPort.substr(0, colon);
    const std::string port = hostPort.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        // getaddrinfo reports through its return value, while the caller prints errno, so one is
        // set here.
        errno = EHOSTUNREACH;
        return -1;
    }
    int fd = -1;
    // Tries the addresses in turn until one accepts the connection.
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            // close() may change errno; the reason for the failed connect is what the caller
            // needs.
            const int error = errno;
            close(fd);
            fd = -1;
            errno = error;
        }
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)); // keep the injected splits
    }
    return fd;
}

int CRecorderSession::OpenSerial(const std::string& device) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    // A device without terminal settings fails here and is returned as it is.
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B230400);
        cfsetospeed(&tio, B230400);
        // CLOCAL ignores the modem control lines, CREAD turns the receiver on; cfmakeraw has
        // already set 8 data bits.
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB);
        tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

} // namespace QEL::Tools::Vy7Sim

/*
 * Drives the simulator over one open link at a time. In a turn, Run() waits up to 5 ms for bytes
 * from the PC, hands them to the simulator, turns the real time gone by into stream time and
 * writes the frames that fell due. The same simulator serves each new link, so stream time and
 * counters carry on over a reconnect. It belongs to the thread in Run(); other threads see the
 * atomics and the copy of the received commands that Take() makes under m_mutex.
 */
#include "tools/src/ventilator/CVentilatorSession.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace QEL::Tools::VentilatorSim {

namespace {

using Clock = std::chrono::steady_clock;

// The parameter is shown as its two halves: 0x00010002 prints as param1 1 param2 2.
std::string Describe(const Received& r) {
    char line[96];
    std::snprintf(line, sizeof(line), "received command 0x%04X codec %d param1 %u param2 %u", r.command,
                  r.codec, static_cast<unsigned>(r.param >> 16), static_cast<unsigned>(r.param & 0xFFFF));
    return line;
}

} // namespace

CVentilatorSession::CVentilatorSession(SimConfig sim, FaultConfig faults, SessionConfig session, Opener open,
                                       Log log)
    : m_sim(std::move(sim), faults), m_config(session), m_open(std::move(open)), m_log(std::move(log)) {}

void CVentilatorSession::Say(const std::string& line) const {
    // The log is optional, and calling an empty std::function would throw.
    if (m_log)
        m_log(line);
}

std::vector<Received> CVentilatorSession::GetReceived() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

int CVentilatorSession::ConnectTcp(const std::string& hostPort) {
    // Splits at the last colon; text without one counts as a failure.
    const std::size_t colon = hostPort.rfind(':');
    if (colon == std::string::npos)
        return -1;
    const std::string host = hostPort.substr(0, colon);
    const std::string port = hostPort.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr)
        return -1;
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // ai_addr points into the list that getaddrinfo() made, so the list is freed only after
    // connect(). Just its first address is tried.
    const bool ok = fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
    freeaddrinfo(found);
    if (!ok) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

std::int64_t CVentilatorSession::EndMs() const {
    // Before the first realtime request the duration counts from stream time 0, after it from that
    // request. With a start of 2000 and a duration of 10000 the end is 11999: the record at 11000
    // still goes, the one at 12000 does not.
    const std::int64_t start = m_sim.GetStreamStartMs();
    // Records fall on start, start + 1000 ...: the last one at start + duration - 1000.
    return start < 0 ? m_config.durationMs : start + m_config.durationMs - 1;
}

// Empties the simulator's queue onto the link. False means the link is lost; frames not yet
// written are then dropped with the local queue and not sent on the next link.
bool CVentilatorSession::Flush(int fd) {
    std::deque<Bytes> frames;
    m_sim.TakeFrames(frames);
    m_realtimeSent.store(m_sim.GetRealtimeSent());
    for (const Bytes& frame : frames) {
        std::size_t at = 0;
        while (at < frame.size()) {
            // May take just part of a frame, hence the loop over `at`. MSG_NOSIGNAL turns a closed
            // peer into an error return instead of a SIGPIPE that would end the process.
            ssize_t n = ::send(fd, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
            if (n < 0 && errno == ENOTSOCK) // a serial line (a pseudo-terminal in tests)
                n = ::write(fd, frame.data() + at, frame.size() - at);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                if (errno == EAGAIN)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (n <= 0)
                return false;
            at += static_cast<std::size_t>(n);
        }
    }
    return true;
}

// `reported` is how many of the simulator's commands were already passed on. Run() keeps it across
// links, as the simulator's list is not cleared by a new connection.
void CVentilatorSession::Take(std::size_t& reported) {
    m_authenticated.store(m_sim.IsAuthenticated());
    const std::vector<Received>& all = m_sim.GetReceived();
    // Held while the log is called too, so a log callback must not call GetReceived(): the mutex
    // is not recursive.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (; reported < all.size(); ++reported) {
        m_received.push_back(all[reported]);
        Say(Describe(all[reported]));
    }
}

bool CVentilatorSession::WaitToReconnect() {
    // The device stays on while its link is down: the wait counts towards
    // the duration, so that a PC that never comes back ends the session.
    m_downMs += static_cast<std::int64_t>(static_cast<double>(m_config.reconnectAfterMs) * m_config.speed);
    // Stream time itself stands still without a link, so the waits are added here: 2000 ms at
    // speed 10 count as 20000.
    if (m_config.durationMs >= 0 && m_sim.GetStreamMs() + m_downMs >= EndMs())
        return false;
    // The sleep is not cut short by Stop(), which is noticed once it is over.
    std::this_thread::sleep_for(std::chrono::milliseconds(m_config.reconnectAfterMs));
    return !m_stop.load();
}

int CVentilatorSession::Run() {
    std::size_t reported = 0;
    bool disconnected = false;
    while (!m_stop.load()) {
        const int fd = m_open ? m_open() : -1;
        if (fd < 0) {
            Say("cannot open the link");
            // Once connected, a PC that went away is waited for.
            if (m_config.reconnectAfterMs < 0 || m_connections.load() == 0)
                return kLinkFailed;
            if (!WaitToReconnect())
                break;
            continue;
        }
        m_connections.fetch_add(1);
        Say("connected");
        m_sim.Connect();
        // Writes the challenge and key that Connect() queued before anything is read.
        bool lost = !Flush(fd);
        // Starts anew with each link, so that the time without one does not make the stream jump
        // ahead.
        auto last = Clock::now();
        double carry = 0;
        std::uint8_t buffer[4096];
        while (!lost && !m_stop.load()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                const ssize_t n = ::read(fd, buffer, sizeof(buffer));
                if (n <= 0) {
                    Say("the PC closed the link");
                    Take(reported);
                    if (m_config.reconnectAfterMs < 0) {
                        ::close(fd);
                        m_done.store(true);
                        return kDone;
                    }
                    lost = true;
                    break;
                }
                m_sim.OnReceive(buffer, static_cast<std::size_t>(n));
                Take(reported);
            }
            const auto now = Clock::now();
            // Keeps the fraction that whole milliseconds lose. At speed 0.5 a turn of 5 ms gives
            // 2.5: step 2, carry 0.5; the next gives 3.0: step 3, carry 0.
            carry += std::chrono::duration<double, std::milli>(now - last).count() * m_config.speed;
            last = now;
            auto step = static_cast<std::int64_t>(carry);
            // Stops exactly at the end, however large the speed-up, so no record beyond the
            // duration is sent. The max() keeps stream time from going back.
            if (m_config.durationMs >= 0 && m_sim.GetStreamMs() + step >= EndMs())
                step = std::max<std::int64_t>(0, EndMs() - m_sim.GetStreamMs());
            carry -= static_cast<double>(step);
            m_sim.Advance(step);
            // The exchange takes a request once; of several made between two turns the last one
            // wins.
            if (const int state = m_unaskedStandby.exchange(-1); state >= 0)
                m_sim.SendUnaskedStandbyReply(state);
            lost = !Flush(fd);
            if (m_config.durationMs >= 0 && m_sim.GetStreamMs() >= EndMs()) {
                // Give the PC a moment to answer the last frames, then end.
                const auto end = Clock::now() + std::chrono::milliseconds(200);
                // Stream time no longer moves here, but requests are still answered.
                while (Clock::now() < end) {
                    pollfd q{fd, POLLIN, 0};
                    if (::poll(&q, 1, 10) > 0) {
                        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
                        if (n <= 0)
                            break;
                        m_sim.OnReceive(buffer, static_cast<std::size_t>(n));
                        Flush(fd);
                    }
                }
                Take(reported);
                ::close(fd);
                Say("done");
                m_done.store(true);
                return kDone;
            }
            // `disconnected` outlives the link, so the cut happens once per Run() and not again
            // after the reconnect, when stream time is still past the mark.
            if (!disconnected && m_config.disconnectAtMs >= 0 &&
                m_sim.GetStreamMs() >= m_config.disconnectAtMs) {
                disconnected = true;
                Say("disconnecting on request");
                lost = true;
            }
        }
        ::close(fd);
        if (m_stop.load())
            break;
        // Reached after a failed write or the requested disconnect. A PC that closes the link is
        // handled at the read above and ends with kDone instead.
        if (m_config.reconnectAfterMs < 0) {
            m_done.store(true);
            return kLinkFailed;
        }
        if (!WaitToReconnect())
            break;
    }
    m_done.store(true);
    return kDone;
}

} // namespace QEL::Tools::VentilatorSim

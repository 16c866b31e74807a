#pragma once
// Plays the ventilator simulator over a link (a TCP connection to the PC's
// ventilator port, or a serial line): feeds the PC's bytes to it, advances it at a speed-up of
// real time and writes its frames. Every command the PC sends is reported
// through the log. A requested disconnect closes the link; with a reconnect
// delay a new link (and a new handshake) follows that much real time later,
// also after the PC closed the link or went away (a PC that does not answer
// is tried again after each delay; the waits count towards the duration).
//
// Run() blocks on the calling thread; Stop() and the getters may be called
// from any thread.

#include "tools/src/ventilator/CVentilatorSimulator.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace QEL::Tools::VentilatorSim {

struct SessionConfig {
    double speed = 1.0;                 // stream time per real time
    std::int64_t durationMs = -1;       // stream time; -1: until stopped or the PC closes
    std::int64_t disconnectAtMs = -1;   // stream time of one requested disconnect
    std::int64_t reconnectAfterMs = -1; // real time; -1: a lost or closed link ends the session
};

class CVentilatorSession {
public:
    using Opener = std::function<int()>;
    using Log = std::function<void(const std::string&)>;

    static constexpr int kDone = 0;
    static constexpr int kLinkFailed = 3;

    CVentilatorSession(SimConfig sim, FaultConfig faults, SessionConfig session, Opener open, Log log = {});
    CVentilatorSession(const CVentilatorSession&) = delete;
    CVentilatorSession& operator=(const CVentilatorSession&) = delete;

    int Run();
    void Stop() { m_stop.store(true); }

    bool IsDone() const { return m_done.load(); }
    int GetRealtimeSent() const { return m_realtimeSent.load(); }
    int GetConnections() const { return m_connections.load(); }
    // Whether the PC answered the challenge of the last connection rightly.
    bool IsAuthenticated() const { return m_authenticated.load(); }
    std::vector<Received> GetReceived() const;
    // Has the simulator send a standby reply nobody asked for, with this run
    // state, on the session's thread at its next turn.
    void SendUnaskedStandbyReply(int state) { m_unaskedStandby.store(state); }

    // A TCP connection to HOST:PORT (IPv4 dotted or a name); -1 on failure.
    static int ConnectTcp(const std::string& hostPort);

private:
    void Say(const std::string& line) const;
    bool Flush(int fd);
    // The last stream time the session plays.
    std::int64_t EndMs() const;
    void Take(std::size_t& reported);
    // Waits the reconnect delay; false when the session's duration has run out.
    bool WaitToReconnect();

    CVentilatorSimulator m_sim;
    SessionConfig m_config;
    Opener m_open;
    Log m_log;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_realtimeSent{0};
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_authenticated{false};
    std::atomic<int> m_unaskedStandby{-1};
    std::int64_t m_downMs = 0; // stream time the link was down
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
};

} // namespace QEL::Tools::VentilatorSim

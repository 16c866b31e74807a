#pragma once
// Plays the recorder over a link (a socket or a serial device): feeds the
// PC's bytes to the simulator, advances it at a speed-up of real time and
// writes its frames through the fault injector. When the link is lost (a
// requested disconnect, the PC closing, a failed write) the session ends, or,
// with a reconnect delay, opens a new link that much stream time later and
// goes on streaming once the PC has read the recorder again.
//
// Run() blocks on the calling thread; Stop() and the getters may be called
// from any thread.

#include "tools/src/vy7-recorder/CFaultInjector.h"
#include "tools/src/vy7-recorder/CRecorderSimulator.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace QEL::Tools::Vy7Sim {

struct SessionConfig {
    double speed = 1.0;                 // stream time per real time
    std::int64_t reconnectAfterMs = -1; // stream time; -1: the first lost link ends the session
    std::string linkName = "the link";  // for messages
};

// Data frames the PC was sent over one link.
struct LinkCount {
    std::uint64_t eeg = 0;    // 24-bit EEG/ECG
    std::uint64_t slow = 0;   // 50 Hz
    std::uint64_t status = 0; // 1 Hz
};

class CRecorderSession {
public:
    // Opens a new link; a file descriptor the session then owns, or -1 (errno set).
    using Opener = std::function<int()>;
    // Progress and failures, one line each.
    using Log = std::function<void(const std::string&)>;

    // Exit codes of Run().
    static constexpr int kDone = 0;
    static constexpr int kLinkFailed = 3;

    CRecorderSession(SimConfig sim, FaultConfig faults, SessionConfig session, Opener open, Log log = {});
    CRecorderSession(const CRecorderSession&) = delete;
    CRecorderSession& operator=(const CRecorderSession&) = delete;

    // Until the stream is done (kDone), the PC closed a link that is not
    // reopened (kDone), the link failed or a requested disconnect ended the
    // session (kLinkFailed), or Stop() (kDone). With a reconnect delay a link
    // that cannot be opened is tried again after that delay, also the first.
    int Run();
    void Stop() { m_stop.store(true); }

    bool IsStreamDone() const { return m_streamDone.load(); }
    // The counts of each link so far, the current one last.
    std::vector<LinkCount> GetLinks() const;
    std::uint64_t GetEegFramesSent() const;

    // Openers of the tool's links: a TCP connection to HOST:PORT, a serial
    // device in raw 230400 8N1.
    static int ConnectTcp(const std::string& hostPort);
    static int OpenSerial(const std::string& device);

private:
    void Say(const std::string& line) const;
    void Count(const std::deque<std::vector<std::uint8_t>>& frames);
    // Closes the link; true when the session goes on (a new link follows).
    bool LoseLink(int& fd, std::int64_t streamMs, const std::string& why);

    CRecorderSimulator m_sim;
    CFaultInjector m_faults;
    SessionConfig m_config;
    Opener m_open;
    Log m_log;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_streamDone{false};
    mutable std::mutex m_countMutex;
    std::vector<LinkCount> m_links;
};

} // namespace QEL::Tools::Vy7Sim

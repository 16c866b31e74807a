#pragma once
// Plays a simulated RQ recorder over a link (a serial device or a socket):
// feeds the PC's bytes to the simulator and writes its replies, until the PC
// closes the link or Stop(). Run() blocks on the calling thread; Stop() may be
// called from any thread.

#include "tools/src/rq-recorder/CRqSimulator.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace QEL::Tools::RqSim {

class CRqSession {
public:
    using Log = std::function<void(const std::string&)>;

    // `fd` is the session's own descriptor; it is closed when Run ends. With
    // `waitOnHangup` a pseudo-terminal master whose other side is not (or no
    // longer) open is waited on instead of ending the session.
    CRqSession(RqConfig config, int fd, Log log = {}, bool waitOnHangup = false);
    CRqSession(const CRqSession&) = delete;
    CRqSession& operator=(const CRqSession&) = delete;
    ~CRqSession();

    // 0 when the PC closed the link or Stop() was called, 3 when a write failed.
    int Run();
    void Stop() { m_stop.store(true); }

    // A copy of the memory image as it stands (with what the PC wrote).
    RqImage GetImage() const;
    std::vector<RqRequest> GetRequests() const;
    std::vector<Bytes> GetClockSettings() const;

    // Openers of the tool's links: a serial device in raw 8N1, a TCP
    // connection to HOST:PORT; -1 with errno set on failure.
    static int OpenSerial(const std::string& device);
    static int ConnectTcp(const std::string& hostPort);

private:
    mutable std::mutex m_mutex;
    CRqSimulator m_sim;
    int m_fd;
    Log m_log;
    bool m_waitOnHangup = false;
    std::atomic<bool> m_stop{false};
};

} // namespace QEL::Tools::RqSim

#pragma once
// The transport-independent part of every transport client: an idle timer and
// the byte counters that the transport keeps.
//
// OnTimer runs on the timer's own thread. Once KillTimer has returned no
// further OnTimer starts. A derived class must call KillTimer in its own
// destructor when its OnTimer touches derived state.

#include "comm/devproto/CICommClient.h"
#include "comm/devproto/devproto_export.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace QEL::Comm {

class CPeriodicTimer;

class DEVPROTO_EXPORT CBaseClient : public CICommClient {
public:
    CBaseClient();
    CBaseClient(const CBaseClient&) = delete;
    CBaseClient& operator=(const CBaseClient&) = delete;
    ~CBaseClient() override;

    // Stops a running timer, sets the last tick to now and starts a periodic
    // timer of `elapseMs`; 1 when it runs, else 0. `resolutionMs` is advisory.
    virtual int SetTimer(unsigned elapseMs, unsigned resolutionMs);
    virtual void KillTimer();
    virtual void OnTimer();

    std::uint32_t GetLastTick() const { return m_lastTick.load(); }
    void SetTickToNow();
    std::uint32_t GetRecvBytes() const { return m_recvBytes.load(); }
    std::uint32_t GetSendBytes() const { return m_sendBytes.load(); }
    std::uint32_t GetTimerId() const { return m_timerId.load(); }

    // Milliseconds of a monotonic clock, wrapping like GetTickCount.
    static std::uint32_t GetTickCount();

protected:
    // For the transport.
    void AddRecvBytes(std::uint32_t n) { m_recvBytes.fetch_add(n); }
    void AddSendBytes(std::uint32_t n) { m_sendBytes.fetch_add(n); }

private:
    static void TimerCallBack(CBaseClient* client);

    std::atomic<std::uint32_t> m_timerId{0};
    std::atomic<std::uint32_t> m_lastTick{0};
    std::atomic<std::uint32_t> m_recvBytes{0};
    std::atomic<std::uint32_t> m_sendBytes{0};
    std::mutex m_timerMutex;
    std::unique_ptr<CPeriodicTimer> m_timer;
};

} // namespace QEL::Comm

/*
 * Runs one periodic timer per client and stamps the client's last tick. SetTimer first retires the
 * old timer through KillTimer, then publishes the new one with a nonzero id; each expiry goes
 * through TimerCallBack to the virtual OnTimer.
 */
#include "comm/devproto/CBaseClient.h"

#include "comm/devproto/internal/CPeriodicTimer.h"

#include <chrono>

namespace QEL::Comm {

namespace {
std::atomic<std::uint32_t> nextTimerId{1};
}

CBaseClient::CBaseClient() {
    SetTickToNow();
}

CBaseClient::~CBaseClient() {
    // Qualified because virtual dispatch no longer reaches derived overrides during destruction.
    CBaseClient::KillTimer();
}

std::uint32_t CBaseClient::GetTickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Cut to 32 bits, so it wraps after about 49.7 days.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void CBaseClient::SetTickToNow() {
    m_lastTick.store(GetTickCount());
}

int CBaseClient::SetTimer(unsigned elapseMs, unsigned /*resolutionMs*/) {
    KillTimer();
    SetTickToNow();
    std::unique_ptr<CPeriodicTimer> started;
    try {
        started = std::make_unique<CPeriodicTimer>(std::chrono::milliseconds(elapseMs),
                                                   [this] { TimerCallBack(this); });
    } catch (...) {
        m_timerId.store(0);
        return 0;
    }
    std::lock_guard<std::mutex> guard(m_timerMutex);
    m_timer = std::move(started);
    std::uint32_t id = nextTimerId.fetch_add(1);
    // Id 0 means no timer, so the counter's wrap skips it.
    if (id == 0)
        id = nextTimerId.fetch_add(1);
    m_timerId.store(id);
    return 1;
}

void CBaseClient::KillTimer() {
    std::unique_ptr<CPeriodicTimer> stopping;
    {
        std::lock_guard<std::mutex> guard(m_timerMutex);
        stopping = std::move(m_timer);
        m_timerId.store(0);
    }
    // Stopped after the mutex is released, so an OnTimer calling KillTimer meanwhile is not
    // blocked on it.
    if (stopping)
        stopping->Stop();
}

void CBaseClient::OnTimer() {}

void CBaseClient::TimerCallBack(CBaseClient* client) {
    client->OnTimer();
}

} // namespace QEL::Comm

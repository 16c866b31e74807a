/*
 * Runs a window-message queue inside the Qt event loop. The queue's wake handler posts one Qt
 * event; handling it on the loop's thread pumps the queue, then arms a single-shot timer for the
 * next window timer due. The other CIMessageLoop calls pass straight to m_queue.
 */
#include "platform/ui/CQtMessageLoop.h"

#include "platform/win32/WindowFunctions.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace QEL::UI {

namespace {
const QEvent::Type kPumpEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

CQtMessageLoop::CQtMessageLoop(QObject* parent) : QObject(parent) {
    m_timerWake.setSingleShot(true);
    m_timerWake.setTimerType(Qt::PreciseTimer);
    connect(&m_timerWake, &QTimer::timeout, this, [this] { PumpPending(); });
    // The wake hook runs on the posting thread with the window registry
    // locked: it only posts a Qt event, which is thread-safe.
    m_queue.SetWakeHandler([this] { RequestPump(); });
}

CQtMessageLoop::~CQtMessageLoop() {
    // Detaching comes first, while m_queue is still whole; then the wake handler goes, because it
    // captures this.
    Win32::DetachMessageLoop(*this);
    m_queue.SetWakeHandler({});
}

bool CQtMessageLoop::IsLoopThread() const {
    return m_queue.IsLoopThread();
}

bool CQtMessageLoop::Post(const Win32::MSG& message) {
    return m_queue.Post(message);
}

void CQtMessageLoop::WakeAfterBatch() {
    m_queue.WakeAfterBatch();
}

bool CQtMessageLoop::Send(const std::shared_ptr<Win32::CSentMessage>& sent) {
    return m_queue.Send(sent);
}

Win32::LRESULT CQtMessageLoop::WaitForReply(const std::shared_ptr<Win32::CSentMessage>& sent) {
    return m_queue.WaitForReply(sent);
}

bool CQtMessageLoop::SetTimer(Win32::HWND hwnd, Win32::UINT_PTR id, std::chrono::milliseconds period) {
    return m_queue.SetTimer(hwnd, id, period);
}

bool CQtMessageLoop::KillTimer(Win32::HWND hwnd, Win32::UINT_PTR id) {
    return m_queue.KillTimer(hwnd, id);
}

void CQtMessageLoop::DiscardWindow(Win32::HWND hwnd) {
    m_queue.DiscardWindow(hwnd);
}

std::size_t CQtMessageLoop::PumpPending() {
    // Cleared before pumping, so a wake that comes during PumpAll posts a fresh event. Cleared
    // afterwards, that request would be wiped out and its message could be left waiting.
    m_pumpRequested.store(false);
    const std::size_t count = m_queue.PumpAll();
    ScheduleTimer();
    return count;
}

bool CQtMessageLoop::event(QEvent* event) {
    if (event->type() == kPumpEvent) {
        PumpPending();
        return true;
    }
    return QObject::event(event);
}

void CQtMessageLoop::RequestPump() {
    // One pending event is enough however many messages arrive meanwhile.
    if (!m_pumpRequested.exchange(true))
        QCoreApplication::postEvent(this, new QEvent(kPumpEvent));
}

void CQtMessageLoop::ScheduleTimer() {
    const auto due = m_queue.NextTimerDue();
    if (!due) {
        m_timerWake.stop();
        return;
    }
    // A timer due in 15.7 ms gives 15. One overdue by 5 ms gives -5, which is raised to 0 and
    // fires as soon as the event loop gets to it.
    const auto waitMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(*due - Win32::CQueueMessageLoop::Clock::now());
    m_timerWake.start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(waitMs.count(), 0)));
}

} // namespace QEL::UI

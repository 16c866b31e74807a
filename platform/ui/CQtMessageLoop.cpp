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
    timerWake_.setSingleShot(true);
    timerWake_.setTimerType(Qt::PreciseTimer);
    connect(&timerWake_, &QTimer::timeout, this, [this] { PumpPending(); });
    // The wake hook runs on the posting thread with the window registry
    // locked: it only posts a Qt event, which is thread-safe.
    queue_.SetWakeHandler([this] { RequestPump(); });
}

CQtMessageLoop::~CQtMessageLoop() {
    Win32::DetachMessageLoop(*this);
    queue_.SetWakeHandler({});
}

bool CQtMessageLoop::IsLoopThread() const {
    return queue_.IsLoopThread();
}

bool CQtMessageLoop::Post(const Win32::MSG& message) {
    return queue_.Post(message);
}

bool CQtMessageLoop::Send(const std::shared_ptr<Win32::CSentMessage>& sent) {
    return queue_.Send(sent);
}

Win32::LRESULT CQtMessageLoop::WaitForReply(const std::shared_ptr<Win32::CSentMessage>& sent) {
    return queue_.WaitForReply(sent);
}

bool CQtMessageLoop::SetTimer(Win32::HWND hwnd, Win32::UINT_PTR id, std::chrono::milliseconds period) {
    return queue_.SetTimer(hwnd, id, period);
}

bool CQtMessageLoop::KillTimer(Win32::HWND hwnd, Win32::UINT_PTR id) {
    return queue_.KillTimer(hwnd, id);
}

void CQtMessageLoop::DiscardWindow(Win32::HWND hwnd) {
    queue_.DiscardWindow(hwnd);
}

std::size_t CQtMessageLoop::PumpPending() {
    pumpRequested_.store(false);
    const std::size_t count = queue_.PumpAll();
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
    if (!pumpRequested_.exchange(true))
        QCoreApplication::postEvent(this, new QEvent(kPumpEvent));
}

void CQtMessageLoop::ScheduleTimer() {
    const auto due = queue_.NextTimerDue();
    if (!due) {
        timerWake_.stop();
        return;
    }
    const auto waitMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(*due - Win32::CQueueMessageLoop::Clock::now());
    timerWake_.start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(waitMs.count(), 0)));
}

} // namespace QEL::UI

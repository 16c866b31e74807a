#pragma once
// The window-message loop of the GUI thread, carried by the Qt event loop.
//
// Windows created on it (CreateWindowHandle, CWidgetHandle) receive their
// posted and sent messages and their timers on the thread that constructed
// the loop, between Qt's own events. Any thread may post or send; a worker's
// SendMessage blocks until the GUI thread has handled it. Construct it on the
// GUI thread after the QApplication, destroy it before the QApplication.

#include "platform/ui/platformui_export.h"
#include "platform/win32/CIMessageLoop.h"
#include "platform/win32/CQueueMessageLoop.h"

#include <QObject>
#include <QTimer>

#include <atomic>

namespace QEL::UI {

class PLATFORMUI_EXPORT CQtMessageLoop final : public QObject, public Win32::CIMessageLoop {
    Q_OBJECT
public:
    explicit CQtMessageLoop(QObject* parent = nullptr);
    ~CQtMessageLoop() override;

    bool IsLoopThread() const override;
    bool Post(const Win32::MSG& message) override;
    void WakeAfterBatch() override;
    bool Send(const std::shared_ptr<Win32::CSentMessage>& sent) override;
    Win32::LRESULT WaitForReply(const std::shared_ptr<Win32::CSentMessage>& sent) override;
    bool SetTimer(Win32::HWND hwnd, Win32::UINT_PTR id, std::chrono::milliseconds period) override;
    bool KillTimer(Win32::HWND hwnd, Win32::UINT_PTR id) override;
    void DiscardWindow(Win32::HWND hwnd) override;

    // Dispatches what is ready now (tests that do not spin the Qt loop).
    std::size_t PumpPending();

protected:
    bool event(QEvent* event) override;

private:
    void RequestPump();
    void ScheduleTimer();

    Win32::CQueueMessageLoop m_queue;
    QTimer m_timerWake;
    std::atomic<bool> m_pumpRequested{false};
};

} // namespace QEL::UI

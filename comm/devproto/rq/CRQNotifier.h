#pragma once
// Posts an RQ recorder client's window messages to its owner window; nothing
// is posted while no window is set. The family notifiers add one On... per
// message.

#include "comm/devproto/devproto_export.h"
#include "platform/win32/Win32Types.h"

#include <atomic>

namespace QEL::Comm {

class DEVPROTO_EXPORT CRQNotifier {
public:
    void SetHwnd(QEL::Win32::HWND hwnd) { m_window.store(hwnd); }
    QEL::Win32::HWND GetHwnd() const { return m_window.load(); }

protected:
    // 1 when the message was queued.
    int Post(QEL::Win32::UINT message, unsigned wParam, void* lParam);

private:
    std::atomic<QEL::Win32::HWND> m_window{nullptr};
};

} // namespace QEL::Comm

/*
 * Queues a message for the owner window, if one is set.
 */
#include "comm/devproto/rq/CRQNotifier.h"

#include "platform/win32/WindowFunctions.h"

namespace QEL::Comm {

int CRQNotifier::Post(QEL::Win32::UINT message, unsigned wParam, void* lParam) {
    // Loaded once, so the null test and the post use the same window even if SetHwnd runs in
    // between.
    const QEL::Win32::HWND hwnd = m_window.load();
    if (hwnd == nullptr)
        return 0;
    return QEL::Win32::PostMessage(hwnd, message, static_cast<QEL::Win32::WPARAM>(wParam),
                                   reinterpret_cast<QEL::Win32::LPARAM>(lParam))
               ? 1
               : 0;
}

} // namespace QEL::Comm

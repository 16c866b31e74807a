/*
 * Holds one window handle in an atomic and queues messages to that window, each carrying a bare
 * pointer as lParam.
 */
#include "comm/devproto/vtlt/CVtltNotifier.h"

#include "platform/win32/WindowFunctions.h"

namespace QEL::Comm::Vtlt {

void CVtltNotifier::SetHwnd(QEL::Win32::HWND hwnd) {
    // An invalid handle leaves the earlier window in place.
    if (QEL::Win32::IsWindow(hwnd))
        m_window.store(hwnd);
}

int CVtltNotifier::OnGetRealtime(CQelRealtime* record, int value) {
    const QEL::Win32::HWND hwnd = m_window.load();
    if (hwnd == nullptr || !QEL::Win32::IsWindow(hwnd))
        return 0;
    return Post(WM_VTLT_GET_REALTIME, value, record);
}

int CVtltNotifier::Post(QEL::Win32::UINT message, int wParam, void* lParam) {
    const QEL::Win32::HWND hwnd = m_window.load();
    if (hwnd == nullptr)
        return 0;
    // PostMessage returns before the window handles the message, so what lParam points to must
    // stay valid until then.
    return QEL::Win32::PostMessage(hwnd, message, static_cast<QEL::Win32::WPARAM>(wParam),
                                   reinterpret_cast<QEL::Win32::LPARAM>(lParam))
               ? 1
               : 0;
}

} // namespace QEL::Comm::Vtlt

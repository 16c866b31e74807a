/*
 * Hands transfer notices to the owner through one atomic window handle, which SetHwnd stores and
 * Send loads.
 */
#include "comm/devproto/service/CServiceNotifier.h"

#include "platform/win32/WindowFunctions.h"

namespace QEL::Comm::Service {

void CServiceNotifier::SetHwnd(QEL::Win32::HWND hwnd) {
    // A handle that fails this test leaves the earlier window in place.
    if (QEL::Win32::IsWindow(hwnd))
        m_window.store(hwnd);
}

void CServiceNotifier::Send(QEL::Win32::UINT message, std::uint32_t wParam, CServiceClient* client) {
    // Loaded once, so the handle tested is the one used even if SetHwnd runs in between.
    const QEL::Win32::HWND hwnd = m_window.load();
    if (hwnd == nullptr)
        return;
    QEL::Win32::SendMessage(hwnd, message, static_cast<QEL::Win32::WPARAM>(wParam),
                            reinterpret_cast<QEL::Win32::LPARAM>(client));
}

} // namespace QEL::Comm::Service

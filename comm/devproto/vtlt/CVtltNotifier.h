#pragma once
// Posts the ventilator client's window messages to its owner window. Nothing
// is posted while no window is set; SetHwnd keeps only a valid window. Each
// On... returns 1 when the message was queued; a caller that handed over a
// record takes it back on 0.

#include "comm/devproto/devproto_export.h"
#include "comm/devproto/vtlt/VtltMessages.h"
#include "platform/win32/Win32Types.h"

#include <atomic>

namespace QEL::Comm::Vtlt {

class CIVtltClient;
class CQelRealtime;

class DEVPROTO_EXPORT CVtltNotifier {
public:
    void SetHwnd(QEL::Win32::HWND hwnd);
    QEL::Win32::HWND GetHwnd() const { return m_window.load(); }

    int OnGetFlag(CIVtltClient* client) { return Post(WM_VTLT_GET_FLAG, 0, client); }
    int OnGetConfig(CIVtltClient* client) { return Post(WM_VTLT_GET_CONFIG, 0, client); }
    int OnGetSetup(CIVtltClient* client) { return Post(WM_VTLT_GET_SETUP, 0, client); }
    int OnSetSetup(CIVtltClient* client, int ok) { return Post(WM_VTLT_SET_SETUP, ok != 0 ? 1 : 0, client); }
    // Only while the window is still a valid window.
    int OnGetRealtime(CQelRealtime* record, int value);
    int OnStandby(CIVtltClient* client, int state) { return Post(WM_VTLT_STANDBY, state, client); }
    int OnGetState(CIVtltClient* client, int state) { return Post(WM_VTLT_GET_STATE, state, client); }
    int OnGetHeartbeat(CIVtltClient* client) { return Post(WM_VTLT_GET_HEARTBEAT, 0, client); }
    int OnMsgDecryptFail(CIVtltClient* client) { return Post(WM_VTLT_MSG_DECRYPT_FAIL, 0, client); }
    int OnMsgCheckFail(CIVtltClient* client) { return Post(WM_VTLT_MSG_CHECK_FAIL, 0, client); }

private:
    int Post(QEL::Win32::UINT message, int wParam, void* lParam);

    std::atomic<QEL::Win32::HWND> m_window{nullptr};
};

} // namespace QEL::Comm::Vtlt

/*
 * Turns the events of the USB link into messages posted to an owner window and passes received
 * bytes on to the protocol side through OnReceive. Connect opens the device and arms a timer, each
 * read refreshes the activity tick, and the timer reports when that tick grows too old. Closing
 * stops the timer first, then the link.
 */
#include "comm/usblink/CUsbClient.h"

#include "comm/devproto/CProtocolClientFactory.h"
#include "comm/usblink/CUsbClientFor.h"
#include "comm/usblink/CUsbManager.h"
#include "comm/usblink/UsbMessages.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/CPostBatch.h"
#include "platform/win32/WindowFunctions.h"

namespace QEL::Comm::Usb {

CUsbClient::CUsbClient(CUsbManager* manager, const CUsbCommParameter& p)
    : m_parameter(p), m_timeout(p.GetTimeout()) {
    if (manager != nullptr)
        m_managerLink = manager->GetLink();
    // Without a valid window the owner stays unset and Notify drops its messages.
    if (QEL::Win32::IsWindow(p.GetWnd()))
        m_owner = p.GetWnd();
}

CUsbClient::~CUsbClient() {
    Shutdown();
    if (m_managerLink) {
        std::lock_guard<std::mutex> lock(m_managerLink->mutex);
        // The link may already name another client, so it is cleared only if it still points here.
        // The lock keeps this apart from other users of the link.
        if (m_managerLink->current == this)
            m_managerLink->current = nullptr;
    }
}

void CUsbClient::Shutdown() {
    KillTimer();
    CUsbComm::Close(kDefaultCloseWaitMs);
}

int CUsbClient::Connect(CICommParameter* parameter) {
    // A null parameter or one of another transport yields null here and fails the connect.
    auto* usb = dynamic_cast<CUsbCommParameter*>(parameter);
    if (usb == nullptr)
        return 0;
    if (!Open(usb->GetDeviceNumber(), usb->GetBaudRate()))
        return 0;
    const unsigned timeout = usb->GetTimeout() > 0 ? static_cast<unsigned>(usb->GetTimeout()) : 0;
    SetTimeouts(timeout, timeout);
    // A period of 0 would report at every millisecond.
    if (timeout > 0)
        SetTimer(timeout, 10);
    return 1;
}

int CUsbClient::Send(const void* data, int length) {
    if (data == nullptr || length <= 0 || !IsOpen())
        return 0;
    const auto* p = static_cast<const unsigned char*>(data);
    int sent = 0;
    // A write may take only part of the data, so the rest is offered again. If 60 of 100 bytes go
    // out before a write fails, 60 are added to the statistics and the result is still 0.
    while (sent < length) {
        const int written = Write(p + sent, length - sent);
        if (written <= 0)
            break;
        sent += written;
    }
    if (sent > 0)
        AddSendBytes(static_cast<std::uint32_t>(sent));
    return sent == length ? 1 : 0;
}

void CUsbClient::Close() {
    KillTimer();
    // A link that is not open posts no close message, so a repeated Close stays silent.
    if (!IsOpen())
        return;
    CUsbComm::Close(kDefaultCloseWaitMs);
    Notify(WM_USB_CLOSE, 0, reinterpret_cast<QEL::Win32::LPARAM>(this));
}

void CUsbClient::OnTimer() {
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32.
    // With a time-out of 5000, 5000 elapsed is still quiet and 5001 reports. Nothing records that
    // a report was made, so continued silence can report again.
    if (static_cast<std::uint32_t>(GetTickCount() - GetLastTick()) > static_cast<std::uint32_t>(m_timeout))
        Notify(WM_USB_TIMEOUT, 0, reinterpret_cast<QEL::Win32::LPARAM>(this));
}

void CUsbClient::OnRead(unsigned long count) {
    // The frames of one read reach the owner's loop with one wake-up.
    const QEL::Win32::CPostBatch batch;
    // Refreshed before reading, so the arrival itself counts as activity even if the read then
    // fails.
    SetTickToNow();
    unsigned char block[kReadBlock];
    // IsOpen is asked again for each block, since the link may be closed while a long read is
    // being handled.
    while (count > 0 && IsOpen()) {
        const int piece = static_cast<int>(std::min<unsigned long>(count, kReadBlock));
        const int n = Read(block, piece);
        if (n <= 0)
            return;
        // The view is built on the local block, which the next pass overwrites, so OnReceive must
        // take what it needs before returning.
        QEL::Util::CByteBuf view(block, n);
        view.SetIndex(0, n);
        OnReceive(view);
        AddRecvBytes(static_cast<std::uint32_t>(n));
        count -= static_cast<unsigned long>(piece);
    }
}

void CUsbClient::OnEvent(unsigned type, long wParam) {
    const auto self = reinterpret_cast<QEL::Win32::LPARAM>(this);
    switch (type) {
        case EVENT_OPEN_FAIL:
            // Init reports it once, handing the client over; a caller of
            // Connect has its result (a second message with the client
            // would invite a second release).
            QEL_LOG_WARN("USB: device %ld cannot be opened", wParam);
            break;
        case EVENT_TIMEOUT:
            Notify(WM_USB_TIMEOUT, 0, self);
            break;
        case EVENT_ERROR:
            Notify(WM_USB_ERROR, 0, self);
            break;
        default:
            break;
    }
}

void CUsbClient::Deallocate() {
    KillTimer();
    if (IsOpen()) {
        CUsbComm::Close(kDefaultCloseWaitMs);
        // Sends 0 in place of the client, unlike Close, because the object is deleted before the
        // owner could use the pointer.
        Notify(WM_USB_CLOSE, 0, 0);
    }
    // The object must be on the heap, and nothing may touch it after this call.
    delete this;
}

void CUsbClient::Notify(QEL::Win32::UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM lParam) {
    if (m_owner != nullptr)
        QEL::Win32::PostMessage(m_owner, message, wParam, lParam);
}

CUsbClient* CUsbClient::GetUsbClient(CUsbManager* manager, CUsbCommParameter* p) {
    if (p == nullptr)
        return nullptr;
    return CProtocolClientFactory::Create<CUsbClientFor, CUsbClient>(p->GetProtocol(), COMM_TYPE_USB,
                                                                     p->GetWnd(), manager, *p);
}

} // namespace QEL::Comm::Usb

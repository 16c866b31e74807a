/*
 * Runs one serial link: opens the port with a copy of its settings, passes each block read to
 * OnReceive, and posts time-outs and closes to the owner window. The port's watch thread enters at
 * OnPortData and the timer thread at OnTimer. Close reports with the client's pointer, Deallocate
 * with 0, and Shutdown posts nothing. A derived class calls Shutdown in its own destructor, before
 * the parts that OnReceive uses are gone.
 */
#include "comm/seriallink/CSerialClient.h"

#include "comm/devproto/CProtocolClientFactory.h"
#include "comm/seriallink/CSerialClientFor.h"
#include "comm/seriallink/CSerialManager.h"
#include "comm/seriallink/SerialMessages.h"
#include "platform/win32/CPostBatch.h"
#include "platform/win32/WindowFunctions.h"

#include <new>

namespace QEL::Comm::Serial {

CSerialClient::CSerialClient(CSerialManager* manager, const CSerialCommParameter& p)
    : m_parameter(p), m_timeout(p.GetTimeout()) {
    if (manager != nullptr)
        m_managerLink = manager->GetLink();
    // A handle that is no window leaves m_owner null, and Notify then drops its messages.
    if (QEL::Win32::IsWindow(p.GetWnd()))
        m_owner = p.GetWnd();
}

CSerialClient::~CSerialClient() {
    Shutdown();
    if (m_managerLink) {
        std::lock_guard<std::mutex> lock(m_managerLink->mutex);
        // A client that failed to open never became current, so it must not clear another client's
        // pointer.
        if (m_managerLink->current == this)
            m_managerLink->current = nullptr;
    }
}

void CSerialClient::Shutdown() {
    KillTimer();
    ClosePort();
}

int CSerialClient::Connect(CICommParameter* /*parameter*/) {
    return 0;
}

int CSerialClient::Open() {
    QEL::SerialPort::LineSettings line;
    line.baudRate = m_parameter.GetBaudRate();
    line.parity = m_parameter.GetParity();
    line.byteSize = m_parameter.GetByteSize();
    line.stopBits = m_parameter.GetStopBits();
    return CSerialPort::Open(m_parameter.GetName(), line);
}

int CSerialClient::Send(const void* data, int length) {
    if (data == nullptr || length <= 0 || !IsOpen())
        return 0;
    const int written = Write(data, length);
    // A partial write counts too: 600 of 1000 bytes adds 600, and the result is still 0.
    if (written > 0)
        AddSendBytes(static_cast<std::uint32_t>(written));
    return written == length ? 1 : 0;
}

void CSerialClient::Close() {
    KillTimer();
    if (!IsOpen())
        return;
    ClosePort();
    Notify(WM_SERIAL_CLOSE, reinterpret_cast<QEL::Win32::LPARAM>(this));
}

void CSerialClient::OnTimer() {
    // The unsigned difference survives a wrap of the tick count: from 0xFFFFFF00 to 0x00000100 is
    // 512 ms. A time-out of -1 becomes 4294967295, which no difference exceeds.
    if (static_cast<std::uint32_t>(GetTickCount() - GetLastTick()) > static_cast<std::uint32_t>(m_timeout))
        Notify(WM_SERIAL_TIMEOUT, reinterpret_cast<QEL::Win32::LPARAM>(this));
}

void CSerialClient::OnPortData() {
    // The frames of one read reach the owner's loop with one wake-up.
    const QEL::Win32::CPostBatch batch;
    unsigned char block[kReadBlock];
    const int n = Read(block, kReadBlock);
    if (n <= 0)
        return;
    SetTickToNow();
    QEL::Util::CByteBuf view(block, n);
    view.SetIndex(0, n);
    OnReceive(view);
    AddRecvBytes(static_cast<std::uint32_t>(n));
}

void CSerialClient::Deallocate() {
    KillTimer();
    if (IsOpen()) {
        ClosePort();
        // The owner may read this after the delete below, so it carries no pointer.
        Notify(WM_SERIAL_CLOSE, 0);
    }
    delete this;
}

void CSerialClient::Notify(QEL::Win32::UINT message, QEL::Win32::LPARAM lParam) {
    if (m_owner != nullptr)
        QEL::Win32::PostMessage(m_owner, message, 0, lParam);
}

CSerialClient* CSerialClient::GetSerialClient(CSerialManager* manager, CSerialCommParameter* p) {
    if (p == nullptr)
        return nullptr;
    return CProtocolClientFactory::Create<CSerialClientFor, CSerialClient>(p->GetProtocol(), COMM_TYPE_SERIAL,
                                                                           p->GetWnd(), manager, *p);
}

} // namespace QEL::Comm::Serial

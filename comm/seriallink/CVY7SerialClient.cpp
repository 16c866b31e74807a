/*
 * Runs the family's connect step, then an idle timer if a time-out is set, and cancels pending
 * retries on destruction.
 */
#include "comm/seriallink/CVY7SerialClient.h"

#include "comm/seriallink/SerialMessages.h"

namespace QEL::Comm::Serial::VY7 {

CVY7SerialClient::CVY7SerialClient(CSerialManager* manager, const CSerialCommParameter& parameter)
    : CSerialBridge(manager, parameter) {}

CVY7SerialClient::~CVY7SerialClient() {
    CancelPendingRetries();
}

void CVY7SerialClient::OnConnected() {
    CSerialBridge::OnConnected();
    if (GetTimeout() > 0)
        SetTimer(kTickMs, 10);
}

void CVY7SerialClient::OnTimer() {
    if (static_cast<std::uint32_t>(GetTickCount() - GetLastTick()) <=
        static_cast<std::uint32_t>(GetTimeout()))
        return;
    // Stopping the timer before posting keeps later ticks from repeating the report.
    KillTimer();
    // The cast fixes which base address goes into lParam, since the receiver casts it back to
    // CSerialClient.
    Notify(WM_SERIAL_TIMEOUT, reinterpret_cast<QEL::Win32::LPARAM>(static_cast<CSerialClient*>(this)));
}

} // namespace QEL::Comm::Serial::VY7

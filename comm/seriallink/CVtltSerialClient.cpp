/*
 * Runs the family's connect step and then an idle timer, which a time-out of 0 or less leaves off.
 */
#include "comm/seriallink/CVtltSerialClient.h"

#include "comm/seriallink/SerialMessages.h"

namespace QEL::Comm::Serial::Vtlt {

CVtltSerialClient::CVtltSerialClient(CSerialManager* manager, const CSerialCommParameter& parameter)
    : CSerialBridge(manager, parameter) {}

CVtltSerialClient::~CVtltSerialClient() = default;

void CVtltSerialClient::OnConnected() {
    CSerialBridge::OnConnected();
    if (GetTimeout() > 0)
        SetTimer(kTickMs, 10);
}

void CVtltSerialClient::OnTimer() {
    // Silence equal to the time-out still passes: at 3000 ms the report needs at least 3001.
    if (static_cast<std::uint32_t>(GetTickCount() - GetLastTick()) <=
        static_cast<std::uint32_t>(GetTimeout()))
        return;
    KillTimer();
    // The receiver casts lParam back to CSerialClient, so that base's address has to be sent.
    Notify(WM_SERIAL_TIMEOUT, reinterpret_cast<QEL::Win32::LPARAM>(static_cast<CSerialClient*>(this)));
}

} // namespace QEL::Comm::Serial::Vtlt

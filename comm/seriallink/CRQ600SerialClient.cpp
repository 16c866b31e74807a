/*
 * Starts a one-second idle timer if the link is still open after the family's connect step, and
 * drains the port in a loop on each data notification.
 */
#include "comm/seriallink/CRQ600SerialClient.h"

#include "platform/win32/CPostBatch.h"

namespace QEL::Comm::Serial::RQ600 {

CRQ600SerialClient::CRQ600SerialClient(CSerialManager* manager, const CSerialCommParameter& parameter)
    : CSerialBridge(manager, parameter) {}

CRQ600SerialClient::~CRQ600SerialClient() = default;

void CRQ600SerialClient::OnConnected() {
    CSerialBridge::OnConnected();
    if (IsConnected())
        SetTimer(kTickMs, 10);
}

void CRQ600SerialClient::OnPortData() {
    // The frames of one read reach the owner's loop with one wake-up.
    const QEL::Win32::CPostBatch batch;
    unsigned char block[kReadBlock];
    for (;;) {
        const int n = Read(block, kReadBlock);
        if (n <= 0)
            return;
        SetTickToNow();
        QEL::Util::CByteBuf view(block, n);
        view.SetIndex(0, n);
        OnReceive(view);
        AddRecvBytes(static_cast<std::uint32_t>(n));
        // A short block means the port is drained: 2500 bytes come as 1024, 1024 and 452, and the
        // third ends the loop. After exactly 2048 a third Read has to find nothing.
        if (n < kReadBlock)
            return;
    }
}

} // namespace QEL::Comm::Serial::RQ600

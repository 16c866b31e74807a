/*
 * Creates a client through the set factory or the default one, opens its port, makes it the
 * current client and tells the owner window how that went. The client starts with one reference,
 * which the owner gives up after a failed open and Exit gives up for a current client. The current
 * pointer lives in the shared link, under its mutex, because the client's destructor clears it.
 */
#include "comm/seriallink/CSerialManager.h"

#include "comm/seriallink/CSerialClient.h"
#include "comm/seriallink/SerialMessages.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/WindowFunctions.h"

namespace QEL::Comm::Serial {

CSerialManager::CSerialManager() : m_link(std::make_shared<SerialManagerLink>()) {}

CSerialManager::~CSerialManager() {
    Exit();
}

void CSerialManager::SetClientFactory(SerialClientFactory f) {
    m_factory = std::move(f);
}

CSerialClient* CSerialManager::GetCurrentClient() {
    std::lock_guard<std::mutex> lock(m_link->mutex);
    // The pointer carries no reference of its own, so it is valid only while somebody else holds
    // one.
    return m_link->current;
}

int CSerialManager::Init(CICommParameter* parameter) {
    auto* serial = dynamic_cast<CSerialCommParameter*>(parameter);
    if (serial == nullptr)
        return 0;
    const QEL::Win32::HWND owner = QEL::Win32::IsWindow(serial->GetWnd()) ? serial->GetWnd() : nullptr;
    CSerialClient* client = nullptr;
    // A factory that throws is handled like one that returns null.
    try {
        client = m_factory ? m_factory(this, serial) : CSerialClient::GetSerialClient(this, serial);
    } catch (...) {
        client = nullptr;
    }
    if (client == nullptr) {
        QEL_LOG_ERROR("Serial: no client for protocol %u", static_cast<unsigned>(serial->GetProtocol()));
        if (owner != nullptr)
            QEL::Win32::PostMessage(owner, WM_SERIAL_OPEN_FAIL, 0, 0);
        return 0;
    }
    if (!client->Open()) {
        QEL_LOG_WARN("Serial: cannot open %s", serial->GetName().c_str());
        // The owner releases the client it is handed; without one nobody would.
        if (owner == nullptr || !QEL::Win32::PostMessage(owner, WM_SERIAL_OPEN_FAIL, 0,
                                                         reinterpret_cast<QEL::Win32::LPARAM>(client)))
            client->Release();
        return 0;
    }
    {
        // Set before the open message and OnConnected, so that both find the client through
        // GetCurrentClient.
        std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->current = client;
    }
    if (owner != nullptr)
        QEL::Win32::PostMessage(owner, WM_SERIAL_OPEN, 0, reinterpret_cast<QEL::Win32::LPARAM>(client));
    client->OnConnected();
    return 1;
}

void CSerialManager::Exit() {
    for (;;) {
        // Release returns 0 while references remain. With one extra holder the first call gives 0,
        // the second destroys the client, and the next pass finds null and returns.
        CSerialClient* client = GetCurrentClient();
        if (client == nullptr)
            return;
        // The last release runs the destructor, which clears the pointer.
        while (client->Release() == 0) {
        }
    }
}

} // namespace QEL::Comm::Serial

#pragma once
// Opens one serial link described by a CSerialCommParameter and reports it to
// the owner window (SerialMessages.h). Init and Exit belong to the owner's
// thread.

#include "comm/devproto/CICommManager.h"
#include "comm/seriallink/CSerialCommParameter.h"
#include "comm/seriallink/seriallink_export.h"

#include <functional>
#include <memory>
#include <mutex>

namespace QEL::Comm::Serial {

class CSerialClient;

// Makes the client for a parameter; null when it cannot.
using SerialClientFactory = std::function<CSerialClient*(class CSerialManager*, CSerialCommParameter*)>;

// Shared by the manager and its clients, so a client that outlives the
// manager can still clear the current-client pointer safely.
struct SerialManagerLink {
    std::mutex mutex;
    CSerialClient* current = nullptr;
};

class SERIALLINK_EXPORT CSerialManager : public CICommManager {
public:
    CSerialManager();
    ~CSerialManager() override;
    CSerialManager(const CSerialManager&) = delete;
    CSerialManager& operator=(const CSerialManager&) = delete;

    // 1 when the port is open (WM_SERIAL_OPEN, then the client's OnConnected on
    // this thread); 0 with WM_SERIAL_OPEN_FAIL otherwise. A failed client that
    // no valid owner window can take is released here.
    int Init(CICommParameter* parameter) override;
    // Destroys the current client whatever its reference count.
    void Exit() override;

    CSerialClient* GetCurrentClient();
    void SetClientFactory(SerialClientFactory factory);
    const std::shared_ptr<SerialManagerLink>& GetLink() const { return m_link; }

private:
    std::shared_ptr<SerialManagerLink> m_link;
    SerialClientFactory m_factory;
};

} // namespace QEL::Comm::Serial

#pragma once
// One serial link: a termios port joined to the transport face of a client.
//
// Bytes waiting on the port are read in blocks of at most 1024 on the port's
// watch thread and handed to OnReceive(CByteBuf&); Send writes under the
// port's lock from any thread. The idle timer (CBaseClient) runs on its own
// thread. Created with one reference by the manager; the owner window gets it
// with WM_SERIAL_OPEN or WM_SERIAL_OPEN_FAIL. A bridge (CSerialBridge) joins a
// protocol family; its destructor calls Shutdown() before the family goes.

#include "comm/devproto/CBaseClient.h"
#include "comm/seriallink/CSerialCommParameter.h"
#include "comm/seriallink/seriallink_export.h"
#include "foundation/utility/CReferenceCounted.h"
#include "platform/serialport/CSerialPort.h"

#include <atomic>
#include <memory>

namespace QEL::Comm::Serial {

class CSerialManager;
struct SerialManagerLink;

class SERIALLINK_EXPORT CSerialClient : public QEL::SerialPort::CSerialPort,
                                        public CBaseClient,
                                        public QEL::Util::CReferenceCounted {
public:
    static constexpr int kReadBlock = 1024;

    ~CSerialClient() override;

    COMM_TYPE GetCommType() override { return COMM_TYPE_SERIAL; }
    // The manager opens the port; nothing to do here.
    int Connect(CICommParameter* parameter) override;
    int IsConnected() override { return IsOpen(); }
    // 1 when the whole block was written; 0 when the port is closed or a write
    // failed or stalled (the sent counter holds what went out).
    int Send(const void* data, int length) override;
    // Closes the port; WM_SERIAL_CLOSE is posted only when it was open.
    void Close() override;
    // Reports silence longer than the time-out at every tick.
    void OnTimer() override;

    // Opens the port with the copied line settings; 1 when open.
    int Open();
    int GetTimeout() const { return m_timeout; }
    const CSerialCommParameter& GetParameter() const { return m_parameter; }

    // The default factory: VY7, RQ600 and RQ1000 for protocols 1, 3 and 4, an echo client for numbers
    // without a family; null for families this build does not carry.
    static CSerialClient* GetSerialClient(CSerialManager* manager, CSerialCommParameter* parameter);

protected:
    CSerialClient(CSerialManager* manager, const CSerialCommParameter& parameter);
    void Deallocate() override;
    void OnPortData() override;
    // Stops the timer and the port without a message; for destructors.
    void Shutdown();
    void Notify(QEL::Win32::UINT message, QEL::Win32::LPARAM lParam);

private:
    CSerialCommParameter m_parameter;
    int m_timeout = 0;
    std::shared_ptr<SerialManagerLink> m_managerLink;
    QEL::Win32::HWND m_owner = nullptr;
};

} // namespace QEL::Comm::Serial

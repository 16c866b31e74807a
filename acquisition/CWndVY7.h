#pragma once
// The hidden window of the recorder link: owns the TCP and serial transports,
// decides which connected recorder is the active one and turns every message
// of the link and of the active client into a call of the recorder listener.
//
// The first client, TCP or serial, whose channel configuration arrives while
// none is active becomes active; a TCP connection accepted while one is
// active is closed at once. While a required recorder is set (serial number
// and GUID, set once a night is being recorded), no other recorder becomes
// active: it is logged with its serial and address and its link is closed.
// The night's patient registered on the recorder brings the GUID the
// recorder reports from then on; that GUID is the night's as well.
// Everything runs on the thread of the message loop given at construction.

#include "acquisition/acquisition_export.h"
#include "comm/devproto/CIVY7Client.h"
#include "comm/seriallink/CSerialManager.h"
#include "comm/tcplink/CTcpManager.h"
#include "foundation/uitoolkit/CHiddenDialog.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace QEL::DAq {

class CIVY7Listener;

class ACQUISITION_EXPORT CWndVY7 : public QEL::Util::UI::CHiddenDialog {
public:
    static constexpr int kTcpTimeoutMs = 4000;
    // A streaming recorder is read in batches this far apart: some tens of
    // wakes a second instead of one per frame, well inside the view's sweep.
    static constexpr int kTcpStreamReadPaceMs = 40;
    static constexpr int kSerialTimeoutMs = 3000;
    static constexpr unsigned long kSerialBaudRate = 230400;
    static constexpr int kRecordCommandRepeats = 10;

    explicit CWndVY7(QEL::Win32::CIMessageLoop& loop);
    ~CWndVY7() override;
    CWndVY7(const CWndVY7&) = delete;
    CWndVY7& operator=(const CWndVY7&) = delete;

    void SetListener(CIVY7Listener* listener) { m_listener = listener; }
    CIVY7Listener* GetListener() const { return m_listener; }
    // The listen address of the recorder port (dotted IPv4; empty: all interfaces).
    void SetListenAddress(const std::string& dottedIPv4) { m_listenAddress = dottedIPv4; }

    // 1 when the listener (or the serial port) was set up; the recorder port
    // listens once ListenTcp returns 1. GetListenError says why it did not.
    int ListenTcp(unsigned port);
    std::string GetListenError() { return m_tcp.GetInitError(); }
    // The port the recorder listener holds (the system's pick when port 0
    // was asked); 0 while it does not listen.
    std::uint16_t GetListenPort() { return m_tcp.GetListenPort(); }
    int OpenSerial(const std::string& device);
    void CloseTcp();
    void CloseSerial();
    void Close();

    QEL::Comm::VY7::CIVY7Client* GetActiveClient() const { return m_active; }
    std::string GetActiveSN() const;
    std::string GetActiveGUID() const;
    const QEL::VY7::Device::_IndexItemD* GetActiveKValue() const;
    void RecordData(int on);
    // Registers the night's patient on the active recorder; its GUID (the
    // record's, which the recorder reports from then on) is kept. 0 without
    // an active recorder.
    int RegisterPatient(const QEL::VY7::Device::_PatientInfoB& block);
    // The GUID of the patient registered last (no braces); empty before one.
    const std::string& GetRegisteredGUID() const { return m_registeredGuid; }

    // A client that reaches this window other than through its transports
    // (tests, tools); the caller keeps it alive while the window may see it.
    void AcceptClient(QEL::Comm::VY7::CIVY7Client* client) { m_otherClients.insert(client); }

    // Only this recorder may become active (empty serial: any).
    void SetRequiredRecorder(const std::string& serial, const std::string& guid);
    void ClearRequiredRecorder() { SetRequiredRecorder({}, {}); }

    QEL::Win32::LRESULT WndProc(QEL::Win32::HWND hwnd, QEL::Win32::UINT message, QEL::Win32::WPARAM wParam,
                                QEL::Win32::LPARAM lParam) override;

    // Where a client is: "address:port" of a TCP peer, the device of a serial link.
    static std::string PeerText(QEL::Comm::VY7::CIVY7Client* client);

private:
    void CloseOfType(QEL::Comm::COMM_TYPE type);
    // True when the client was refused (foreign recorder) and its link closed.
    bool RefuseForeign(QEL::Comm::VY7::CIVY7Client* client);
    // The family face of a known connection; null for an unknown one.
    QEL::Comm::VY7::CIVY7Client* KnownTcp(QEL::Win32::LPARAM lParam) const;
    QEL::Comm::VY7::CIVY7Client* KnownSerial(QEL::Win32::LPARAM lParam) const;
    bool IsKnownFace(QEL::Comm::VY7::CIVY7Client* client) const;

    CIVY7Listener* m_listener = nullptr;
    QEL::Comm::VY7::CIVY7Client* m_active = nullptr;
    QEL::Comm::Tcp::CTcpManager m_tcp;
    QEL::Comm::Serial::CSerialManager m_serial;
    std::string m_listenAddress;
    std::string m_requiredSerial;
    std::string m_requiredGuid;
    std::string m_registeredGuid;
    // Refused clients: closed by us, never to become active.
    std::set<QEL::Comm::VY7::CIVY7Client*> m_refused;
    // Open connections. A manager's Exit destroys its clients without a
    // message, so a pointer in a message still queued is followed only while
    // its connection is known here.
    std::map<QEL::Comm::Tcp::CTcpClient*, QEL::Comm::VY7::CIVY7Client*> m_tcpClients;
    std::map<QEL::Comm::Serial::CSerialClient*, QEL::Comm::VY7::CIVY7Client*> m_serialClients;
    std::set<QEL::Comm::VY7::CIVY7Client*> m_otherClients;
    bool m_tcpOpen = false;
};

} // namespace QEL::DAq

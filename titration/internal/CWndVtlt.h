#pragma once
// The hidden window behind CQelVtlt: owns the TCP server for the ventilator
// protocol, keeps one connected ventilator as the active one, mirrors its
// blocks into the setup model and reports to the listener. A ventilator whose
// serial is not the expected one never becomes (or stays) the active one; the
// listener hears of it and of each of its frames. So does one that calls
// beside the active ventilator (a second one while the night's records, or
// the one that reports second in a fresh night): once its flag names it and
// the night's serial is known, it is told as a stranger, its link left open;
// the active ventilator's own serial calling again is closed, as it is
// taken once its old link is gone. Everything runs on the thread of the
// message loop it was created on.

#include "comm/devproto/vtlt/CIVtltClient.h"
#include "comm/tcplink/CTcpManager.h"
#include "foundation/uitoolkit/CHiddenDialog.h"
#include "titration/CIVtltListener.h"
#include "titration/CVtltSetupModel.h"

#include <map>
#include <set>
#include <string>

namespace QEL::Comm::Tcp {
class CTcpClient;
}

namespace QEL::Titration {

class CWndVtlt : public QEL::Util::UI::CHiddenDialog {
public:
    static constexpr int kReceiveTimeoutMs = 8000;

    CWndVtlt(QEL::Win32::CIMessageLoop& loop, CIVtltListener* listener);
    ~CWndVtlt() override;

    // Listens on the listen address and port; false when the manager would not start.
    bool Open(int port);
    void Close();
    bool IsOpen() const { return m_open; }
    std::uint16_t GetListenPort() { return m_manager.GetListenPort(); }

    CIVtltListener* GetListener() const { return m_listener; }
    void SetListener(CIVtltListener* listener) { m_listener = listener; }
    int GetState() const { return m_runState; }
    void StandBy(int enter);
    // Sends the pending changes; false when nothing went out.
    bool UpdateSetup();

    CVtltSetupModel& Model() { return m_model; }
    const CVtltSetupModel& Model() const { return m_model; }
    bool HasActive() const { return m_active != nullptr; }

    void SetListenAddress(const std::string& dottedIPv4) { m_listenAddress = dottedIPv4; }
    void SetExpectedSerial(const std::wstring& serial) { m_expectedSerial = serial; }
    const std::wstring& GetExpectedSerial() const { return m_expectedSerial; }
    void SetReceiveTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int GetReceiveTimeout() const { return m_timeoutMs; }

    QEL::Win32::LRESULT WndProc(QEL::Win32::HWND hwnd, QEL::Win32::UINT message, QEL::Win32::WPARAM wParam,
                                QEL::Win32::LPARAM lParam) override;

private:
    void OnSetupArrived(QEL::Comm::Vtlt::CIVtltClient* client);
    // A connection whose serial is not the expected one: never active again,
    // logged and told to the listener; its link stays open and its realtime
    // frames go to OnStrangerRealtime.
    bool RefuseStranger(QEL::Comm::Vtlt::CIVtltClient* client);
    // Never active again, logged, told to the listener as not the expected
    // `expected`; its link stays open.
    void TellStranger(QEL::Comm::Vtlt::CIVtltClient* client, const std::string& serial,
                      const std::string& expected);
    // The night's ventilator: the expected serial, else the active one's as its flag told it.
    std::string NightSerial() const;
    // A connection beside the active one, once its serial and the night's
    // are known: another ventilator is told (TellStranger), the night's own
    // calling again closed.
    void DecideWaiting(QEL::Comm::Vtlt::CIVtltClient* client);
    void DecideAllWaiting();
    // A frame that failed to decrypt or its check before the session key:
    // the device did not prove itself with our key; closed, logged, told.
    void RefuseUnproven(QEL::Comm::Vtlt::CIVtltClient* client);
    QEL::Comm::Tcp::CTcpClient* TransportOf(QEL::Comm::Vtlt::CIVtltClient* client) const;
    bool IsOpenConnection(QEL::Comm::Vtlt::CIVtltClient* client) const {
        return m_connections.count(client) != 0;
    }
    static std::string PeerText(QEL::Comm::Tcp::CTcpClient* transport);

    CVtltSetupModel m_model;
    int m_runState = 0;
    QEL::Comm::Vtlt::CIVtltClient* m_active = nullptr;
    CIVtltListener* m_listener;
    QEL::Comm::Tcp::CTcpManager m_manager;
    // Open connections by their ventilator face, so a pointer in a late
    // message is only compared, never followed, once its connection is gone.
    std::map<QEL::Comm::Vtlt::CIVtltClient*, QEL::Comm::Tcp::CTcpClient*> m_connections;
    std::set<QEL::Comm::Vtlt::CIVtltClient*> m_refused;              // never to become active
    std::set<QEL::Comm::Vtlt::CIVtltClient*> m_strangers;            // refused for their serial, still open
    std::map<QEL::Comm::Vtlt::CIVtltClient*, std::string> m_serials; // as each one's flag told it
    bool m_activeTold = false; // the listener heard the active ventilator's setup
    std::string m_listenAddress;
    std::wstring m_expectedSerial;
    int m_timeoutMs = kReceiveTimeoutMs;
    bool m_open = false;
};

} // namespace QEL::Titration

/*
 * Turns the window messages of the TCP transport and the ventilator protocol into one active
 * connection, a filled setup model and calls to the listener. A connection is registered when the
 * transport reports it, may become active with its first state reply, and is judged by serial once
 * its flag arrives. Its setup and realtime data are passed on as long as it stays active, and its
 * close message removes it from the containers. Messages are queued, so a client pointer in one
 * may outlive its connection: look it up in the containers or compare it with the active one
 * before following it.
 */
#include "titration/internal/CWndVtlt.h"

#include "comm/devproto/CommTypes.h"
#include "comm/devproto/vtlt/CQelRealtime.h"
#include "comm/devproto/vtlt/CVtltClient.h"
#include "comm/devproto/vtlt/CVtltSettings.h"
#include "comm/devproto/vtlt/VtltMessages.h"
#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/CTcpCommParameter.h"
#include "comm/tcplink/TcpMessages.h"
#include "foundation/uitoolkit/DialogTypes.h"
#include "platform/log/CQelLog.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace QEL::Titration {

using namespace QEL::Comm;
using namespace QEL::Comm::Vtlt;
using namespace QEL::Comm::Tcp;
using QEL::Win32::HWND;
using QEL::Win32::LPARAM;
using QEL::Win32::LRESULT;
using QEL::Win32::UINT;
using QEL::Win32::WPARAM;

namespace {

// Keeps ASCII and writes '?' for each other wide character, so a serial stays printable in the
// log; a null text gives an empty string.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

} // namespace

CWndVtlt::CWndVtlt(QEL::Win32::CIMessageLoop& loop, CIVtltListener* listener)
    : CHiddenDialog(loop), m_listener(listener) {
    InitDialog(0, "", nullptr, QEL::Util::UI::kHiddenDialogStyle, nullptr);
}

// Close reports a still active ventilator to the listener, so the listener must outlive this
// window or be set to null before.
CWndVtlt::~CWndVtlt() {
    Close();
    DestroyWindow();
}

// The listen address and the receive timeout are read here, so a change to either takes effect
// with the next Close and Open. An Open while already open returns false and leaves the running
// server as it is.
bool CWndVtlt::Open(int port) {
    if (m_open)
        return false;
    CTcpCommParameter parameter;
    parameter.SetProtocol(COMM_PROTOCOL_VTLT);
    parameter.SetWnd(GetSafeHwnd());
    parameter.SetPort(static_cast<std::uint16_t>(port));
    parameter.SetTimeout(m_timeoutMs);
    if (!m_listenAddress.empty() && parameter.SetAddress(m_listenAddress) == 0)
        QEL_LOG_WARN("Titration: listen address %s is no IPv4 address; listening on all",
                     m_listenAddress.c_str());
    // True means that the manager started. A port that cannot be bound is reported later, by
    // WM_TCP_BIND_FAIL.
    m_open = m_manager.Init(&parameter) == 1;
    return m_open;
}

void CWndVtlt::Close() {
    if (m_active != nullptr) {
        // Cleared before the listener is called, so a listener that asks HasActive, or calls Close
        // again, finds no active ventilator and is not told twice.
        m_active = nullptr;
        m_activeTold = false;
        if (m_listener != nullptr)
            m_listener->OnDisconnected();
    }
    // Exit destroys every client without a message; messages still queued
    // for this window must not reach them.
    m_refused.clear();
    m_strangers.clear();
    m_serials.clear();
    m_connections.clear();
    m_manager.Exit();
    m_open = false;
}

void CWndVtlt::StandBy(int enter) {
    // Sets the expected state at once, without waiting for the device: StandBy(1) gives 0,
    // StandBy(0) gives 1. The low word of the active ventilator's next state or standby reply
    // replaces it.
    m_runState = enter == 0 ? 1 : 0;
    if (m_active != nullptr)
        m_active->Standby(enter);
}

bool CWndVtlt::UpdateSetup() {
    const std::uint64_t flags = m_model.GetSetupFlag();
    // Without an active ventilator the flags stay set, so the changes remain pending for a later
    // call.
    if (flags == 0 || m_active == nullptr)
        return false;
    QEL::Vtlt::Device::_SysSetup setup{};
    std::copy(m_model.Setup().begin(), m_model.Setup().end(), setup.bytes);
    m_active->UpdateSetup(&setup, static_cast<std::int64_t>(flags));
    // Cleared on sending, not on the reply, so a second call right after sends nothing. The flags
    // were copied above because this wipes them.
    m_model.ClearSetupFlags();
    return true;
}

CTcpClient* CWndVtlt::TransportOf(CIVtltClient* client) const {
    const auto found = m_connections.find(client);
    return found == m_connections.end() ? nullptr : found->second;
}

std::string CWndVtlt::PeerText(CTcpClient* transport) {
    if (transport == nullptr)
        return "?";
    // Reads the address as IPv4; the port is stored in network byte order, so ntohs is needed
    // before it is printed.
    const auto* peer = reinterpret_cast<const sockaddr_in*>(transport->GetAddr());
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer->sin_addr, text, sizeof(text));
    return std::string(text) + ":" + std::to_string(ntohs(peer->sin_port));
}

// An empty expected serial accepts every ventilator. On true the client is no longer active and
// has been reported, so the handler must stop treating its data as the night's.
bool CWndVtlt::RefuseStranger(CIVtltClient* client) {
    if (m_expectedSerial.empty() || m_expectedSerial == client->GetSerail())
        return false;
    TellStranger(client, Narrow(client->GetSerail()), Narrow(m_expectedSerial.c_str()));
    return true;
}

// Has no guard against repeats. Each connection is told once because RefuseStranger is reached for
// the active client alone, which loses that place here, and DecideWaiting skips clients already
// refused.
void CWndVtlt::TellStranger(CIVtltClient* client, const std::string& serial, const std::string& expected) {
    QEL_LOG_WARN("Titration: the ventilator at %s with serial %s is not the expected %s; it is not recorded",
                 PeerText(TransportOf(client)).c_str(), serial.c_str(), expected.c_str());
    // Must be read before the reset below. The listener gets OnDisconnected just for a ventilator
    // whose setup it had heard of.
    const bool told = client == m_active && m_activeTold;
    if (client == m_active) {
        m_active = nullptr;
        m_activeTold = false;
    }
    m_refused.insert(client);
    m_strangers.insert(client);
    if (m_listener != nullptr) {
        m_listener->OnStrangerRefused(serial, expected);
        if (told)
            m_listener->OnDisconnected();
    }
}

std::string CWndVtlt::NightSerial() const {
    if (!m_expectedSerial.empty())
        return Narrow(m_expectedSerial.c_str());
    // With no active ventilator this looks up null, which is never a key, so the result is empty
    // and the decisions wait.
    const auto active = m_serials.find(m_active);
    return active != m_serials.end() ? active->second : std::string();
}

// Leaves the connection alone until both serials are known, so it can be called again with each
// flag or frame. A connection with the night's own serial and no active ventilator also stays
// untouched, and its next state reply can make it active.
void CWndVtlt::DecideWaiting(CIVtltClient* client) {
    if (client == m_active || m_refused.count(client) != 0)
        return;
    const auto known = m_serials.find(client);
    const std::string night = NightSerial();
    if (known == m_serials.end() || night.empty())
        return;
    if (known->second != night) {
        TellStranger(client, known->second, night);
    } else if (m_active != nullptr) {
        // The night's ventilator calling again while its old link still
        // counts as active: it is taken once that link is gone.
        QEL_LOG_INFO("Titration: ventilator %s is active; closed its second connection from %s",
                     night.c_str(), PeerText(TransportOf(client)).c_str());
        // Marked before closing, so that a state reply still queued cannot make it active. It is
        // not added to the strangers, so its frames are not counted.
        m_refused.insert(client);
        if (CTcpClient* transport = TransportOf(client))
            transport->Close();
    }
}

void CWndVtlt::DecideAllWaiting() {
    // Works on a copy of the keys because DecideWaiting calls the listener and closes transports,
    // and a change to m_serials from there would break a loop over the map itself. A client
    // removed meanwhile is not found and is skipped.
    std::vector<CIVtltClient*> waiting;
    for (const auto& [client, serial] : m_serials)
        waiting.push_back(client);
    for (CIVtltClient* client : waiting)
        DecideWaiting(client);
}

void CWndVtlt::RefuseUnproven(CIVtltClient* client) {
    // The lookup comes first: the cast below follows the pointer, which is valid only while the
    // connection is registered.
    if (!IsOpenConnection(client) || m_refused.count(client) != 0 || client == m_active)
        return;
    // A frame of an established session that fails is a damaged frame, not a stranger.
    auto* link = dynamic_cast<CVtltClient*>(client);
    if (link == nullptr || link->HasCommKey())
        return;
    CTcpClient* transport = TransportOf(client);
    const std::string peer = PeerText(transport);
    const std::string keyFile = CVtltSettings::GetPublicKeyFile();
    QEL_LOG_ERROR("Titration: the ventilator at %s failed its challenge: its frames do not read with the "
                  "public key %s; connection closed",
                  peer.c_str(), keyFile.c_str());
    // Marked first, so that further failed frames already queued from this connection do not
    // report it again.
    m_refused.insert(client);
    if (transport != nullptr)
        transport->Close();
    if (m_listener != nullptr)
        m_listener->OnChallengeFailed(peer, keyFile);
}

void CWndVtlt::OnSetupArrived(CIVtltClient* client) {
    if (const auto* setup = client->GetSetup())
        m_model.SetBlocks(nullptr, nullptr, setup->bytes);
    wchar_t version[16];
    std::swprintf(version, 16, L"%x", static_cast<unsigned>(client->GetFileVersion()));
    // The first hex digit of the file version selects the generation: 0x2103 prints as "2103" and
    // gives 2, 0x1205 gives 1, as does any other leading digit.
    const int generation = version[0] == L'2' ? 2 : 1;
    m_model.SetDeviceInfo(generation, client->GetSerail());
    m_model.DecodeSetup();
}

// The protocol messages carry a CIVtltClient in lParam, the realtime message a record that names
// its client, and the connection messages a CTcpClient.
LRESULT CWndVtlt::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_VTLT_GET_STATE: {
            auto* client = reinterpret_cast<CIVtltClient*>(lParam);
            // The first state reply takes the free place before any serial is known; the serial is
            // checked when the flag or setup arrives. A refused connection cannot take it, even
            // when nobody is active.
            if (m_active == nullptr && IsOpenConnection(client) && m_refused.count(client) == 0) {
                m_active = client;
                m_activeTold = false;
            }
            if (client == m_active)
                m_runState = static_cast<int>(wParam & 0xFFFF);
            return 0;
        }
        case WM_VTLT_GET_FLAG: {
            // The flag names the ventilator: a connection beside the active
            // one is refused and told once its serial (and the night's) is known.
            auto* client = reinterpret_cast<CIVtltClient*>(lParam);
            if (!IsOpenConnection(client))
                return 0;
            // Stored before any decision, since NightSerial and DecideWaiting read the serials
            // from this map.
            m_serials[client] = Narrow(client->GetSerail());
            if (client != m_active) {
                DecideWaiting(client);
                return 0;
            }
            if (RefuseStranger(client)) {
                DecideAllWaiting();
                return 0;
            }
            if (const auto* flag = client->GetFlag())
                m_model.SetBlocks(flag->bytes, nullptr, nullptr);
            // The active serial may have just become the night's serial, so connections whose
            // flags came earlier can be decided now.
            DecideAllWaiting();
            return 0;
        }
        case WM_VTLT_GET_CONFIG: {
            auto* client = reinterpret_cast<CIVtltClient*>(lParam);
            if (client == m_active) {
                if (const auto* config = client->GetConfig())
                    m_model.SetBlocks(nullptr, config->bytes, nullptr);
            }
            return 0;
        }
        case WM_VTLT_GET_SETUP:
        case WM_VTLT_SET_SETUP: {
            auto* client = reinterpret_cast<CIVtltClient*>(lParam);
            if (client != m_active || RefuseStranger(client))
                return 0;
            OnSetupArrived(client);
            m_activeTold = true;
            if (m_listener != nullptr) {
                if (message == WM_VTLT_GET_SETUP)
                    m_listener->OnGetSetup();
                else
                    m_listener->OnSetSetup();
            }
            return 0;
        }
        case WM_VTLT_GET_REALTIME: {
            auto* record = reinterpret_cast<CQelRealtime*>(lParam);
            if (record == nullptr)
                return 0;
            auto* client = static_cast<CIVtltClient*>(record->client);
            // Catches a connection whose flag came before the night's serial was known or changed.
            if (client != m_active && IsOpenConnection(client))
                DecideWaiting(client);
            // The expected serial may have changed since it became active.
            if (m_active != nullptr && client == m_active && !RefuseStranger(client)) {
                if (m_listener != nullptr)
                    m_listener->OnGetRealTimingData(&record->data, record->receiveTime);
            } else if (m_strangers.count(client) != 0 && m_listener != nullptr) {
                m_listener->OnStrangerRealtime();
            }
            // Gives back the message's reference to the record, so no path after the null check
            // may return early. The listener was handed pointers into the record and must copy
            // what it wants to keep.
            record->Release();
            return 0;
        }
        case WM_VTLT_STANDBY: {
            auto* client = reinterpret_cast<CIVtltClient*>(lParam);
            // The listener hears the standby reply of any connection, but the run state follows
            // the active one alone.
            if (client == m_active)
                m_runState = static_cast<int>(wParam & 0xFFFF);
            if (m_listener != nullptr)
                m_listener->OnStandby();
            return 0;
        }
        case WM_VTLT_MSG_DECRYPT_FAIL:
        case WM_VTLT_MSG_CHECK_FAIL:
            RefuseUnproven(reinterpret_cast<CIVtltClient*>(lParam));
            return 0;
        case WM_TCP_BIND_FAIL:
            QEL_LOG_ERROR("Titration: cannot listen for the ventilator on port %u",
                          static_cast<unsigned>(wParam));
            return 0;
        case WM_TCP_CONNECTED: {
            // After Close the manager's Exit destroyed the clients still open:
            // a connection reported before it is not followed.
            if (!m_open)
                return 0;
            auto* transport = reinterpret_cast<CTcpClient*>(lParam);
            // The two faces of one client may have different addresses, so the map keeps both:
            // protocol messages are matched by key, transport messages by value.
            auto* client = dynamic_cast<CIVtltClient*>(transport);
            if (client == nullptr)
                return 0;
            m_connections[client] = transport;
            // Beside an active ventilator a connection stays open until its
            // flag names it: another ventilator is told, not closed unheard.
            if (m_active != nullptr)
                QEL_LOG_INFO("Titration: a ventilator is active; the connection from %s waits for its serial",
                             PeerText(transport).c_str());
            return 0;
        }
        case WM_TCP_TIMEOUT: {
            auto* transport = reinterpret_cast<CTcpClient*>(lParam);
            for (const auto& [client, open] : m_connections) {
                // Compared before use, so a timeout still queued after Close finds an empty map
                // and touches nothing. The entry itself goes with the close message that follows.
                if (open == transport) {
                    transport->Close();
                    break;
                }
            }
            return 0;
        }
        case WM_TCP_CONN_CLOSE: {
            // A close that names its client hands back the reference this window
            // holds, also when it arrives after Close (the manager's Exit only
            // destroys the clients that were still open; a client keeps its
            // stopped worker, so this late release reaches nothing freed).
            auto* transport = reinterpret_cast<CTcpClient*>(lParam);
            if (transport == nullptr)
                return 0;
            CIVtltClient* client = nullptr;
            for (const auto& [face, open] : m_connections) {
                if (open == transport)
                    client = face;
            }
            if (client != nullptr) {
                if (m_strangers.count(client) != 0)
                    QEL_LOG_WARN("Titration: the ventilator %s, not recorded, left",
                                 m_serials[client].c_str());
                // All entries go together: a later client may be allocated at the same address and
                // would otherwise inherit a refusal or a serial.
                m_connections.erase(client);
                m_refused.erase(client);
                m_strangers.erase(client);
                m_serials.erase(client);
                if (m_active != nullptr && client == m_active) {
                    m_active = nullptr;
                    m_activeTold = false;
                    if (m_listener != nullptr)
                        m_listener->OnDisconnected();
                }
            }
            // Comes last, as the client above is a face of this same object. It also runs when no
            // entry was found, because the reference is held either way.
            transport->Release();
            return 0;
        }
        default:
            return CHiddenDialog::WndProc(hwnd, message, wParam, lParam);
    }
}

} // namespace QEL::Titration

/*
 * Turns the window messages that the serial and TCP links send for VY7 recorders into calls on one
 * listener, and settles which single client counts as the active recorder. A new connection is at
 * first only entered in a map from its transport to its client interface; it becomes active when
 * its channel configuration arrives, if no other is active and it passes the serial and GUID
 * check. Data records and command replies are then matched by pointer against the active client,
 * and those of other clients go no further. Commands go the other way, straight to the active
 * client, and their outcome comes back as a later message. WndProc and the closing methods share
 * the maps and the active pointer without a lock, so they have to run on one thread.
 */
#include "acquisition/CWndVY7.h"

#include "acquisition/CIVY7Listener.h"
#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/CVY7OtherData1Hz.h"
#include "comm/devproto/CVY7OtherData50Hz.h"
#include "comm/devproto/CommTypes.h"
#include "comm/devproto/VY7Messages.h"
#include "comm/seriallink/CSerialClient.h"
#include "comm/seriallink/CSerialCommParameter.h"
#include "comm/seriallink/SerialMessages.h"
#include "comm/tcplink/CTcpClient.h"
#include "comm/tcplink/CTcpCommParameter.h"
#include "comm/tcplink/TcpMessages.h"
#include "foundation/uitoolkit/DialogTypes.h"
#include "foundation/utility/CReferenceCounted.h"
#include "platform/log/CQelLog.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace QEL::DAq {

using namespace QEL::Comm;
using namespace QEL::Comm::VY7;
using QEL::Win32::HWND;
using QEL::Win32::LPARAM;
using QEL::Win32::LRESULT;
using QEL::Win32::UINT;
using QEL::Win32::WPARAM;

namespace {

// For the WM_VY7_* messages only, whose lParam is the client interface. The link messages carry
// the transport pointer instead; the two may differ in address for one object, and this cast
// adjusts nothing, so they must not be mixed.
CIVY7Client* FaceOf(LPARAM lParam) {
    return reinterpret_cast<CIVY7Client*>(lParam);
}

} // namespace

// The hidden window has to exist before ListenTcp or OpenSerial, because both pass its handle to
// the link as the target of its messages.
CWndVY7::CWndVY7(QEL::Win32::CIMessageLoop& loop) : CHiddenDialog(loop) {
    InitDialog(0, "", nullptr, QEL::Util::UI::kHiddenDialogStyle, nullptr);
}

CWndVY7::~CWndVY7() {
    // Cleared first, so that Close ends the active connection without calling OnDisconnected on a
    // listener that may be going away too. The window goes last, since the links hold its handle
    // until they are shut down.
    m_listener = nullptr;
    Close();
    DestroyWindow();
}

// Returns 1 when the listener started, else 0. A listen address that cannot be parsed does not
// fail the call: it is logged and the port is opened on all addresses.
int CWndVY7::ListenTcp(unsigned port) {
    Tcp::CTcpCommParameter parameter;
    parameter.SetWnd(GetSafeHwnd());
    parameter.SetPort(static_cast<std::uint16_t>(port));
    parameter.SetProtocol(COMM_PROTOCOL_VY7);
    parameter.SetTimeout(kTcpTimeoutMs);
    parameter.SetStreamReadPace(kTcpStreamReadPaceMs);
    if (!m_listenAddress.empty() && parameter.SetAddress(m_listenAddress) == 0)
        QEL_LOG_WARN("vy7 listen address %s is no IPv4 address; listening on all", m_listenAddress.c_str());
    // WndProc takes new connections only while this flag is set, so a failed Init leaves them
    // ignored.
    m_tcpOpen = m_tcp.Init(&parameter) == 1;
    return m_tcpOpen ? 1 : 0;
}

// Returns the result of Init. The opened client itself arrives later with WM_SERIAL_OPEN, and a
// failure with WM_SERIAL_OPEN_FAIL.
int CWndVY7::OpenSerial(const std::string& device) {
    Serial::CSerialCommParameter parameter;
    parameter.SetWnd(GetSafeHwnd());
    parameter.SetName(device);
    parameter.SetBaudRate(kSerialBaudRate);
    parameter.SetByteSize(8);
    parameter.SetParity(0);
    parameter.SetStopBits(0);
    parameter.SetProtocol(COMM_PROTOCOL_VY7);
    parameter.SetTimeout(kSerialTimeoutMs);
    return m_serial.Init(&parameter);
}

// Ends the active role only if the active client came over this link: closing TCP leaves an active
// serial recorder as it is. The pointer is cleared before the callback, so a listener that asks
// for the active serial number there already gets an empty string.
void CWndVY7::CloseOfType(COMM_TYPE type) {
    if (m_active != nullptr && m_active->GetCommType() == type) {
        m_active = nullptr;
        if (m_listener != nullptr)
            m_listener->OnDisconnected(type);
    }
}

void CWndVY7::CloseTcp() {
    // Comes first because it asks the active client for its type, which needs the object alive;
    // the releases below may delete it.
    CloseOfType(COMM_TYPE_TCP);
    // Exit destroys the clients without a message; later messages naming them
    // must not be followed.
    m_refused.clear();
    // Hand back every connection while its worker still lives: an open one is
    // dropped and deleted by the worker before Exit, a closed one whose close
    // is still queued here is deleted now (its late close is ignored). A
    // release after Exit would reach a worker that is gone.
    for (const auto& [transport, face] : m_tcpClients)
        transport->Release();
    m_tcpClients.clear();
    m_tcpOpen = false;
    m_tcp.Exit();
}

void CWndVY7::CloseSerial() {
    CloseOfType(COMM_TYPE_SERIAL);
    // Once the map is empty, a WM_SERIAL_CLOSE still queued finds no entry, so it neither releases
    // the transport nor reports a second disconnect.
    m_serialClients.clear();
    m_serial.Exit();
}

void CWndVY7::Close() {
    CloseTcp();
    CloseSerial();
}

std::string CWndVY7::GetActiveSN() const {
    return m_active != nullptr ? m_active->GetSN() : std::string();
}

std::string CWndVY7::GetActiveGUID() const {
    return m_active != nullptr ? m_active->GetGUID() : std::string();
}

const QEL::VY7::Device::_IndexItemD* CWndVY7::GetActiveKValue() const {
    return m_active != nullptr ? m_active->GetChannelKValue() : nullptr;
}

// Sends the same command kRecordCommandRepeats times and returns nothing; without an active
// recorder nothing is sent. The recorder's answer reaches the listener through OnStartRecordData
// or OnStopRecordData.
void CWndVY7::RecordData(int on) {
    if (m_active == nullptr)
        return;
    for (int i = 0; i < kRecordCommandRepeats; ++i)
        m_active->RecordData(on);
}

// A result of 1 means only that the block was handed to the active client; the answer comes later
// through OnSetPatient. The GUID is remembered so that RefuseForeign lets the required recorder
// back in under it after a reconnect.
int CWndVY7::RegisterPatient(const QEL::VY7::Device::_PatientInfoB& block) {
    if (m_active == nullptr)
        return 0;
    // The GUID of the record, as the patient block carries it: without braces.
    m_registeredGuid = block.Guid();
    m_active->RegisterPatientInfo(&block);
    return 1;
}

// Two empty strings switch the check off. The values are read when a channel configuration arrives
// while no recorder is active, so a recorder that is already active is not checked again.
void CWndVY7::SetRequiredRecorder(const std::string& serial, const std::string& guid) {
    m_requiredSerial = serial;
    m_requiredGuid = guid;
}

std::string CWndVY7::PeerText(CIVY7Client* client) {
    // A null client is allowed: dynamic_cast of null yields null, both branches are skipped and
    // the text is "?". The connect handler relies on this for a transport without a VY7 interface.
    if (auto* tcp = dynamic_cast<Tcp::CTcpClient*>(client)) {
        const auto* peer = reinterpret_cast<const sockaddr_in*>(tcp->GetAddr());
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer->sin_addr, text, sizeof(text));
        return std::string(text) + ":" + std::to_string(ntohs(peer->sin_port));
    }
    if (auto* serial = dynamic_cast<Serial::CSerialClient*>(client))
        return serial->GetParameter().GetName();
    return "?";
}

// Returns true when the client was turned away, which also closes it and tells the listener, so
// this is not a mere query.
bool CWndVY7::RefuseForeign(CIVY7Client* client) {
    if (m_requiredSerial.empty() && m_requiredGuid.empty())
        return false;
    const std::string serial = client->GetSN();
    const std::string guid = client->GetGUID();
    // The serial must match, and the GUID must be the required or the last registered one. With
    // serial A, required GUID G1 and registered G2, A/G1 and A/G2 pass, while B/G1 and A with an
    // empty GUID are refused. The test for an empty GUID keeps a recorder without one from
    // matching when nothing has been registered yet.
    if (serial == m_requiredSerial && (guid == m_requiredGuid || (!guid.empty() && guid == m_registeredGuid)))
        return false;
    QEL_LOG_WARN("vy7 refused recorder %s (GUID %s) at %s: the night belongs to %s", serial.c_str(),
                 guid.c_str(), PeerText(client).c_str(), m_requiredSerial.c_str());
    // Marked before the close, because more messages from this client may arrive until the close
    // is handled; a repeated channel configuration is then dropped without a second report.
    m_refused.insert(client);
    client->Close();
    if (m_listener != nullptr)
        m_listener->OnRecorderRefused(serial, guid);
    return true;
}

// Only compares the pointer value and never follows it, so it can be asked about a connection that
// is already gone. Null means either an unknown transport or a known one without a VY7 interface;
// callers that must tell these apart look in the map themselves.
CIVY7Client* CWndVY7::KnownTcp(LPARAM lParam) const {
    const auto found = m_tcpClients.find(reinterpret_cast<Tcp::CTcpClient*>(lParam));
    return found != m_tcpClients.end() ? found->second : nullptr;
}

CIVY7Client* CWndVY7::KnownSerial(LPARAM lParam) const {
    const auto found = m_serialClients.find(reinterpret_cast<Serial::CSerialClient*>(lParam));
    return found != m_serialClients.end() ? found->second : nullptr;
}

bool CWndVY7::IsKnownFace(CIVY7Client* client) const {
    // Needed because a transport without a VY7 interface is stored with a null value, which a null
    // client would otherwise match.
    if (client == nullptr)
        return false;
    for (const auto& [transport, face] : m_tcpClients) {
        if (face == client)
            return true;
    }
    for (const auto& [transport, face] : m_serialClients) {
        if (face == client)
            return true;
    }
    return m_otherClients.count(client) != 0;
}

LRESULT CWndVY7::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Read once per message: if a callback changes m_listener, the rest of this message still goes
    // to the old one, which must therefore stay alive until the message is done.
    CIVY7Listener* const listener = m_listener;
    switch (message) {
        case Serial::WM_SERIAL_OPEN:
            if (lParam != 0)
                m_serialClients[reinterpret_cast<Serial::CSerialClient*>(lParam)] =
                    dynamic_cast<CIVY7Client*>(reinterpret_cast<Serial::CSerialClient*>(lParam));
            if (listener != nullptr)
                listener->OnSerialOpen();
            return 0;
        case Serial::WM_SERIAL_OPEN_FAIL:
            if (listener != nullptr)
                listener->OnSerialOpenFail();
            // This client never entered the map, so no later close message would release it; its
            // reference is given back here.
            if (auto* client = reinterpret_cast<Serial::CSerialClient*>(lParam))
                client->Release();
            return 0;
        case Serial::WM_SERIAL_ERROR:
            if (CIVY7Client* client = KnownSerial(lParam);
                client != nullptr && client == m_active && listener)
                listener->OnCommError(client->GetCommType());
            return 0;
        case Serial::WM_SERIAL_TIMEOUT:
            // Tests the map and not KnownSerial, so that a transport without a VY7 interface is
            // closed on timeout as well.
            if (m_serialClients.count(reinterpret_cast<Serial::CSerialClient*>(lParam)) == 0)
                return 0;
            reinterpret_cast<Serial::CSerialClient*>(lParam)->Close();
            if (listener != nullptr)
                listener->OnCommTimeout(COMM_TYPE_SERIAL);
            return 0;
        case Serial::WM_SERIAL_CLOSE: {
            auto* transport = reinterpret_cast<Serial::CSerialClient*>(lParam);
            if (transport == nullptr || m_serialClients.count(transport) == 0)
                return 0;
            // Looked up before the erase, after which the lookup would return null and m_active
            // would keep pointing at a released client.
            CIVY7Client* client = KnownSerial(lParam);
            m_serialClients.erase(transport);
            if (client != nullptr && client == m_active)
                m_active = nullptr;
            transport->Release();
            if (listener != nullptr)
                listener->OnDisconnected(COMM_TYPE_SERIAL);
            return 0;
        }
        case Tcp::WM_TCP_BIND_FAIL:
            if (listener != nullptr)
                listener->OnTcpBindFail(static_cast<unsigned>(wParam));
            return 0;
        case Tcp::WM_TCP_CONNECTED: {
            // After CloseTcp the manager's Exit has destroyed the connection.
            auto* transport = reinterpret_cast<Tcp::CTcpClient*>(lParam);
            if (transport == nullptr || !m_tcpOpen)
                return 0;
            // Entered even if it is turned away just below: WM_TCP_CONN_CLOSE releases only
            // transports it finds in the map.
            m_tcpClients[transport] = dynamic_cast<CIVY7Client*>(transport);
            if (m_active != nullptr) {
                CIVY7Client* client = KnownTcp(lParam);
                QEL_LOG_INFO("vy7 a recorder is active; closed the connection from %s",
                             PeerText(client).c_str());
                // Without this mark the newcomer could still become active, if the present
                // recorder dropped out and a channel configuration from the newcomer were handled
                // before its close.
                if (client != nullptr)
                    m_refused.insert(client);
                transport->Close();
            }
            return 0;
        }
        case Tcp::WM_TCP_ERROR:
            if (CIVY7Client* client = KnownTcp(lParam); client != nullptr && client == m_active && listener)
                listener->OnCommError(client->GetCommType());
            return 0;
        case Tcp::WM_TCP_TIMEOUT: {
            auto* transport = reinterpret_cast<Tcp::CTcpClient*>(lParam);
            if (transport == nullptr || m_tcpClients.count(transport) == 0)
                return 0;
            CIVY7Client* client = KnownTcp(lParam);
            // Only starts the close. The map entry and m_active stay until WM_TCP_CONN_CLOSE, so
            // for an active recorder the listener hears OnCommTimeout first and OnDisconnected
            // afterwards.
            transport->Close();
            if (client != nullptr && client == m_active && listener != nullptr)
                listener->OnCommTimeout(COMM_TYPE_TCP);
            return 0;
        }
        case Tcp::WM_TCP_CONN_CLOSE: {
            // Only a known connection: CloseTcp handed back the others already.
            auto* transport = reinterpret_cast<Tcp::CTcpClient*>(lParam);
            if (transport == nullptr || m_tcpClients.count(transport) == 0)
                return 0;
            CIVY7Client* client = KnownTcp(lParam);
            m_tcpClients.erase(transport);
            // Must go before the release: a later client could be allocated at the same address
            // and would then be taken for a refused one.
            m_refused.erase(client);
            if (client != nullptr && client == m_active) {
                m_active = nullptr;
                if (listener != nullptr)
                    listener->OnDisconnected(COMM_TYPE_TCP);
            }
            transport->Release();
            return 0;
        }
        case Tcp::WM_TCP_EXIT:
            if (m_active != nullptr) {
                m_active = nullptr;
                if (listener != nullptr)
                    listener->OnDisconnected(COMM_TYPE_TCP);
            }
            return 0;
        case WM_VY7_GET_STATE:
            // The null test matters when no recorder is active: a zero lParam would equal the null
            // m_active, and GetState would be called on null.
            if (FaceOf(lParam) != nullptr && FaceOf(lParam) == m_active && listener != nullptr)
                listener->OnStateChanged(m_active->GetState());
            return 0;
        case WM_VY7_GET_CHANNEL_CONFIG: {
            CIVY7Client* client = FaceOf(lParam);
            // RefuseForeign stands last because it closes the client and reports it; the earlier
            // tests keep it from running for unknown or already refused clients. A repeated
            // configuration from the active recorder also ends here, so OnConnected comes once per
            // activation.
            if (!IsKnownFace(client) || m_active != nullptr || m_refused.count(client) != 0 ||
                RefuseForeign(client))
                return 0;
            // Set before the callbacks, so that the listener can already send commands or read the
            // serial number and GUID from within OnConnected.
            m_active = client;
            if (listener != nullptr) {
                listener->OnConnected(client->GetCommType());
                listener->OnStateChanged(client->GetState());
            }
            return 0;
        }
        case WM_VY7_START_AUTO_UPLOAD:
        case WM_VY7_STOP_AUTO_UPLOAD:
            if (FaceOf(lParam) != nullptr && FaceOf(lParam) == m_active && listener != nullptr) {
                if (message == WM_VY7_START_AUTO_UPLOAD)
                    listener->OnStartAutoUpload();
                else
                    listener->OnStopAutoUpload();
            }
            return 0;
        // The message carries a reference to the record, which is released here whether or not the
        // listener was called; a record from a client that is not active is released unseen. A
        // listener that keeps the record beyond the call needs its own reference. The 50 Hz and
        // 24-bit EEG/ECG records below follow the same rule.
        case WM_VY7_OTHER_DATA_1HZ: {
            auto* record = reinterpret_cast<CVY7OtherData1Hz*>(lParam);
            if (record == nullptr)
                return 0;
            if (record->client != nullptr && record->client == m_active && listener != nullptr)
                listener->OnOtherData1(record);
            record->Release();
            return 0;
        }
        case WM_VY7_OTHER_DATA_50HZ: {
            auto* record = reinterpret_cast<CVY7OtherData50Hz*>(lParam);
            if (record == nullptr)
                return 0;
            if (record->client != nullptr && record->client == m_active && listener != nullptr)
                listener->OnOtherData2(record);
            record->Release();
            return 0;
        }
        case WM_VY7_EEG_ECG_DATA24: {
            auto* record = reinterpret_cast<CVY7EEGECGData24*>(lParam);
            if (record == nullptr)
                return 0;
            if (record->client != nullptr && record->client == m_active && listener != nullptr)
                listener->OnEEGECGData24(record);
            record->Release();
            return 0;
        }
        case WM_VY7_EEG_ECG_DATA:
        case WM_VY7_OTHER_DATA:
            // 16-bit EEG/ECG and other-channel frames are not used.
            if (auto* record = reinterpret_cast<QEL::Util::CReferenceCounted*>(lParam))
                record->Release();
            return 0;
        case WM_VY7_GET_ELECTRODE_IMPEDANCE:
            if (FaceOf(lParam) != nullptr && FaceOf(lParam) == m_active && listener != nullptr) {
                // The message brings no values itself; they are fetched from the active client,
                // which also fills in the count.
                int count = 0;
                const unsigned char* values = m_active->GetElectrodeImpedance(count);
                listener->OnElectrodeImpedance(values, count);
            }
            return 0;
        // These replies share one check for the active client and are told apart afterwards. The
        // last else takes whatever is left as a checksum failure, so a message added to this group
        // needs its own branch before it. For impedance detection and the patient, wParam is
        // passed on as a number; for start and stop of recording, any nonzero value means true.
        case WM_VY7_IMPEDANCE_DETECTION:
        case WM_VY7_WAVEFORM_CALIBRATION:
        case WM_VY7_BIOLOGICAL_CALIBRATION:
        case WM_VY7_START_RECORD_DATA:
        case WM_VY7_STOP_RECORD_DATA:
        case WM_VY7_SET_PATIENT:
        case WM_VY7_MSG_CHECK_FAIL: {
            CIVY7Client* client = FaceOf(lParam);
            if (client == nullptr || client != m_active || listener == nullptr)
                return 0;
            if (message == WM_VY7_IMPEDANCE_DETECTION)
                listener->OnImpedanceDetection(static_cast<int>(wParam));
            else if (message == WM_VY7_WAVEFORM_CALIBRATION)
                listener->OnWaveformCalibration();
            else if (message == WM_VY7_BIOLOGICAL_CALIBRATION)
                listener->OnBiologicalCalibration();
            else if (message == WM_VY7_START_RECORD_DATA)
                listener->OnStartRecordData(wParam != 0);
            else if (message == WM_VY7_STOP_RECORD_DATA)
                listener->OnStopRecordData(wParam != 0);
            else if (message == WM_VY7_SET_PATIENT)
                listener->OnSetPatient(static_cast<int>(wParam));
            else
                listener->OnCrcCheckFail(client->GetCommType());
            return 0;
        }
        default:
            return CHiddenDialog::WndProc(hwnd, message, wParam, lParam);
    }
}

} // namespace QEL::DAq

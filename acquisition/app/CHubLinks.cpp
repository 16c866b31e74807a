/*
 * Carries the link commands of the connection settings to the hub's recorder window, serial search
 * and ventilator. A listen address is set before its link opens, because the open call itself
 * takes only the port.
 */
#include "acquisition/app/CHubLinks.h"

#include "acquisition/CDeviceHub.h"
#include "platform/log/CQelLog.h"

namespace QEL::DAq {

int CHubLinks::ListenRecorder(unsigned port, const std::string& address) {
    m_hub.GetWnd().SetListenAddress(address);
    return m_hub.GetWnd().ListenTcp(m_anyRecorderPort ? 0 : port);
}

void CHubLinks::CloseRecorderTcp() {
    m_hub.GetWnd().CloseTcp();
}

void CHubLinks::StartSerialDiscovery() {
    m_hub.SetSerialEnabled(true);
    m_hub.StartSerialDiscovery();
}

void CHubLinks::StopSerial() {
    // Off before the close: a closed serial link must not start the search again.
    m_hub.SetSerialEnabled(false);
    m_hub.StopSerialDiscovery();
    m_hub.GetWnd().CloseSerial();
}

void CHubLinks::OpenVentilator(int port, const std::string& address, const std::string& peer) {
    m_hub.GetVtlt().SetListenAddress(address);
    // An installed setter is called for an empty peer too, so it also learns that any peer is
    // allowed. Without one, only a non-empty address is logged.
    if (m_peerSetter)
        m_peerSetter(peer);
    else if (!peer.empty())
        QEL_LOG_WARN("the ventilator link takes any peer; the peer address %s is kept only", peer.c_str());
    m_hub.GetVtlt().Open(port);
}

void CHubLinks::CloseVentilator() {
    m_hub.GetVtlt().Close();
}

} // namespace QEL::DAq

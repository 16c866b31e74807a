#pragma once
// The device hub's links as the connection settings drive them.

#include "acquisition/app/CConnSettingModel.h"
#include "acquisition/app/acquisitionapp_export.h"

#include <functional>
#include <string>

namespace QEL::DAq {

class CDeviceHub;

class ACQUISITIONAPP_EXPORT CHubLinks : public CILinkControl {
public:
    // Hands the ventilator's peer address to the ventilator link (dotted
    // IPv4, empty: any peer). The titration module takes no peer address
    // yet; until it does the address is kept and logged only.
    using PeerSetter = std::function<void(const std::string& peer)>;

    explicit CHubLinks(CDeviceHub& hub) : m_hub(hub) {}

    int ListenRecorder(unsigned port, const std::string& address) override;
    void CloseRecorderTcp() override;
    void StartSerialDiscovery() override;
    void StopSerial() override;
    void OpenVentilator(int port, const std::string& address, const std::string& peer) override;
    void CloseVentilator() override;

    void SetPeerSetter(PeerSetter setter) { m_peerSetter = std::move(setter); }
    // The recorder is listened for on a port the system picks, whatever port
    // the settings give (tests, which ask the hub's link window for it: a
    // port chosen beforehand could be taken by another program meanwhile).
    void SetAnyRecorderPort(bool on) { m_anyRecorderPort = on; }

private:
    CDeviceHub& m_hub;
    PeerSetter m_peerSetter;
    bool m_anyRecorderPort = false;
};

} // namespace QEL::DAq

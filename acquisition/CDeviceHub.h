#pragma once
// The acquisition's one device object: the live channel set of the recorder
// model, the recorder listener and its link window, the ventilator listener
// and the ventilator link, the battery model and the search for a USB serial
// port. One per program, on the user-interface thread; only the discovery
// thread runs beside it (it opens the port it finds and ends).

#include "acquisition/CVY7Listener.h"
#include "acquisition/CVtltListener.h"
#include "acquisition/CWndVY7.h"
#include "acquisition/acquisition_export.h"
#include "suitecommon/CVY7Battery.h"
#include "suitecommon/channels/CVY7ChannelRealtime.h"
#include "titration/CQelVtlt.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace QEL::DAq {

class CIAcquisitionOwner;
class CIDeviceListRows;

class ACQUISITION_EXPORT CDeviceHub : public CVY7ChannelRealtime {
public:
    static constexpr int kDiscoveryPeriodMs = 3000;

    // Battery tables from the given folder (empty: the program's "Battery" folder).
    explicit CDeviceHub(QEL::Win32::CIMessageLoop& loop, const std::filesystem::path& batteryFolder = {});
    ~CDeviceHub() override;

    CVY7Listener& GetListener() { return *m_listener; }
    CWndVY7& GetWnd() { return *m_wnd; }
    CVtltListener& GetVtltListener() { return *m_vtltListener; }
    QEL::Titration::CQelVtlt& GetVtlt() { return *m_vtlt; }
    const QEL::VY7::Common::CVY7Battery& GetBattery() const { return *m_battery; }

    void SetOwner(CIAcquisitionOwner* owner) { m_owner = owner; }
    CIAcquisitionOwner* GetOwner() const { return m_owner; }
    // An alarm the listeners held back while they handled a packet, told to
    // the owner at the end of it (its message box runs the loop, which may
    // bring the next packets) and then emptied; before the main window it
    // goes to the open device list.
    void TellAlarm(std::string& pending);
    // The open device list of the start-up (null while none is open).
    void SetDeviceList(CIDeviceListRows* list) { m_deviceList = list; }
    CIDeviceListRows* GetDeviceList() const { return m_deviceList; }

    int GetBatteryType() const { return m_batteryType; }
    // The user's choice of battery; 0 and nothing stored when it is the one set.
    int ChooseBatteryType(int type);
    double GetMaxBatteryTime() const { return m_maxBatteryTime; }
    void SetMaxBatteryTime(double hours) { m_maxBatteryTime = hours; }
    double GetLastRemainingTime() const { return m_lastRemainingTime; }
    void SetLastRemainingTime(double hours) { m_lastRemainingTime = hours; }

    unsigned GetModelCode() const { return m_modelCode; }
    void SetModelCode(unsigned code) { m_modelCode = code; }
    unsigned GetVtltCode() const { return m_vtltCode; }
    void SetVtltCode(unsigned code) { m_vtltCode = code; }
    int IsImpedanceRunning() const { return m_impedance; }
    void SetImpedanceRunning(int on) { m_impedance = on; }

    // The connection setting "search for a USB serial recorder".
    void SetSerialEnabled(bool on) { m_serialEnabled = on; }
    bool IsSerialEnabled() const { return m_serialEnabled; }
    // The first serial port whose friendly name holds "USB"; empty when none.
    static std::string FindUsbSerialPort();
    void StartSerialDiscovery();
    void StopSerialDiscovery() { m_discoveryStop.store(true); }
    bool IsDiscoveryRunning() const { return m_discoveryRunning.load(); }

private:
    void Discover();

    std::unique_ptr<CVY7Listener> m_listener;
    std::unique_ptr<CWndVY7> m_wnd;
    int m_batteryType = 0;
    double m_maxBatteryTime = -1.0;
    double m_lastRemainingTime = -1.0;
    std::unique_ptr<CVtltListener> m_vtltListener;
    std::unique_ptr<QEL::Titration::CQelVtlt> m_vtlt;
    std::unique_ptr<QEL::VY7::Common::CVY7Battery> m_battery;
    int m_impedance = 0;
    unsigned m_modelCode = 0;
    unsigned m_vtltCode = 0;
    std::thread m_discovery;
    std::atomic<bool> m_discoveryStop{false};
    std::atomic<bool> m_discoveryRunning{false};
    bool m_serialEnabled = false;
    CIAcquisitionOwner* m_owner = nullptr;
    CIDeviceListRows* m_deviceList = nullptr;
};

} // namespace QEL::DAq

/*
 * Builds the recorder and ventilator links with their listeners, restores the stored battery type
 * and searches for a USB serial port. Each link is handed a plain pointer to its listener, which
 * sets the order of setup and teardown. A search looks once on the calling thread; if that finds
 * nothing, a worker thread repeats the look, steered by one atomic flag that asks it to stop and
 * reporting through another that it runs.
 */
#include "acquisition/CDeviceHub.h"

#include "acquisition/CIAcquisitionOwner.h"
#include "acquisition/CIDeviceListRows.h"
#include "platform/log/CQelLog.h"
#include "platform/serialport/CSerialPortList.h"
#include "suitecommon/CAppConfig.h"

#include <chrono>

namespace QEL::DAq {

using QEL::VY7::Common::CAppConfig;
using QEL::VY7::Common::CVY7Battery;

CDeviceHub::CDeviceHub(QEL::Win32::CIMessageLoop& loop, const std::filesystem::path& batteryFolder)
    : m_listener(std::make_unique<CVY7Listener>(*this)), m_wnd(std::make_unique<CWndVY7>(loop)) {
    m_wnd->SetListener(m_listener.get());
    m_vtltListener = std::make_unique<CVtltListener>(*this);
    m_vtlt = std::make_unique<QEL::Titration::CQelVtlt>(nullptr, loop);
    m_battery = batteryFolder.empty() ? std::make_unique<CVY7Battery>()
                                      : std::make_unique<CVY7Battery>(batteryFolder);
    m_vtlt->SetListener(m_vtltListener.get());
    int stored = -1;
    CAppConfig config;
    // A failed load or a stored value such as 2 falls back to type 0, which is then saved as the
    // setting.
    if (config.LoadBatteryType(stored) == 1 && (stored == 0 || stored == 1)) {
        m_batteryType = stored;
    } else {
        m_batteryType = 0;
        config.SaveBatteryType(0);
    }
}

CDeviceHub::~CDeviceHub() {
    m_wnd->Close();
    m_vtlt->Close();
    m_discoveryStop.store(true);
    if (m_discovery.joinable())
        m_discovery.join();
    m_listener->CloseRecording();
    m_vtltListener->CloseRecording();
    m_battery.reset();
    // Each link is destroyed before the listener it points to.
    m_vtlt.reset();
    m_vtltListener.reset();
    m_wnd.reset();
    m_listener.reset();
}

int CDeviceHub::ChooseBatteryType(int type) {
    if (type != 0 && type != 1)
        return 0;
    if (type == m_batteryType)
        return 0;
    m_batteryType = type;
    // The maximum depends on the type, so it is renewed before the owner shows it.
    m_maxBatteryTime = m_battery->GetMaxTime(m_modelCode, type);
    if (m_owner != nullptr)
        m_owner->ShowBatteryTime(m_maxBatteryTime, m_lastRemainingTime);
    CAppConfig().SaveBatteryType(type);
    return 1;
}

std::string CDeviceHub::FindUsbSerialPort() {
    for (const auto& port : QEL::SerialPort::CSerialPortList::Enumerate()) {
        if (port.friendlyName.find("USB") != std::string::npos)
            return port.device.string();
    }
    return {};
}

void CDeviceHub::StartSerialDiscovery() {
    const std::string port = FindUsbSerialPort();
    if (!port.empty()) {
        m_wnd->OpenSerial(port);
        return;
    }
    if (m_discoveryRunning.load())
        return;
    // A search that has ended leaves its thread joinable, and assigning over a joinable
    // std::thread terminates the program.
    if (m_discovery.joinable())
        m_discovery.join();
    m_discoveryStop.store(false);
    // Set before the thread starts, so a second call cannot start another search.
    m_discoveryRunning.store(true);
    m_discovery = std::thread([this] { Discover(); });
}

void CDeviceHub::Discover() {
    using namespace std::chrono;
    while (!m_discoveryStop.load()) {
        const std::string port = FindUsbSerialPort();
        if (!port.empty()) {
            m_wnd->OpenSerial(port);
            break;
        }
        // Look again after the period, but notice a stop within it.
        const auto until = steady_clock::now() + milliseconds(kDiscoveryPeriodMs);
        // Steps of 50 ms let a stop cut the 3000 ms wait short, so a join need not sit it out.
        while (!m_discoveryStop.load() && steady_clock::now() < until)
            std::this_thread::sleep_for(milliseconds(50));
    }
    m_discoveryRunning.store(false);
}

void CDeviceHub::TellAlarm(std::string& pending) {
    if (pending.empty())
        return;
    // Emptied before the call: an alarm put in `pending` while the owner's message box runs the
    // loop would be lost by a later clear.
    const std::string text = std::move(pending);
    pending.clear();
    // Before the main window, the device list tells it.
    if (m_owner != nullptr)
        m_owner->OnRecordAlarm(text);
    else if (m_deviceList != nullptr)
        m_deviceList->ShowAlarm(text);
}

} // namespace QEL::DAq

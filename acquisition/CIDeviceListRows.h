#pragma once
// The device list of the program's start-up, as the listeners see it while
// it is open: a recorder or ventilator that reports itself gets a row, one
// that leaves loses it. The hub holds at most one; the listeners skip the
// calls while none is registered. UI thread only.

#include <string>

namespace QEL::Titration {
class CQelVtlt;
}

namespace QEL::DAq {

class CWndVY7;

class CIDeviceListRows {
public:
    virtual ~CIDeviceListRows() = default;
    // Row keys: the link window for a recorder, the ventilator model for a ventilator.
    virtual void AddRecorderRow(CWndVY7* linkWindow) = 0;
    virtual void AddVentilatorRow(QEL::Titration::CQelVtlt* vtlt) = 0;
    virtual void RemoveRow(const void* key) = 0;
    // An alarm that comes while no main window takes it.
    virtual void ShowAlarm(const std::string& /*text*/) {}
};

} // namespace QEL::DAq

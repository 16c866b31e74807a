#pragma once
// The serial ports of the system, from sysfs: /dev/ttyS* with real hardware
// behind them, USB serial adapters (/dev/ttyUSB*) and USB modems (/dev/ttyACM*).
//
// Friendly names of USB ports start with "USB Serial Port", so a caller that
// looks for a name containing "USB" finds USB serial adapters.

#include "platform/serialport/serialport_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::SerialPort {

struct SerialPortInfo {
    std::filesystem::path device; // e.g. /dev/ttyUSB0
    std::string friendlyName;     // UTF-8, e.g. "USB Serial Port - CP2102 (ttyUSB0)"
};

class SERIALPORT_EXPORT CSerialPortList {
public:
    // Ports in a stable order: ttyS, then ttyUSB, then ttyACM, each by number.
    // The roots are parameters so tests can hand in a made-up tree.
    static std::vector<SerialPortInfo> Enumerate(const std::filesystem::path& sysClassTty = "/sys/class/tty",
                                                 const std::filesystem::path& devRoot = "/dev");
};

} // namespace QEL::SerialPort

/*
 * Builds the list of serial ports by scanning the tty class directory. Each entry goes through
 * Classify, which splits its name into kind and number, and then through the checks for hardware
 * behind it. What remains is sorted and turned into device paths and display names, with
 * UsbProduct supplying the adapter's own text for the USB kinds. A directory that cannot be opened
 * gives an empty list, not an exception.
 */
#include "platform/serialport/CSerialPortList.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace QEL::SerialPort {

namespace {

// The values are the sort order of the result.
enum class PortKind { Builtin = 0, UsbSerial = 1, UsbModem = 2 };

struct Candidate {
    PortKind kind;
    long number;
    std::string name;
};

bool Classify(const std::string& name, PortKind& kind, long& number) {
    static const struct {
        const char* prefix;
        PortKind kind;
    } kPrefixes[] = {
        {"ttyUSB", PortKind::UsbSerial}, {"ttyACM", PortKind::UsbModem}, {"ttyS", PortKind::Builtin}};
    for (const auto& p : kPrefixes) {
        const std::string prefix = p.prefix;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        // At least one digit is left here, and six at most keep stol within range: ttyUSB10 gives
        // 10, while ttyUSBx is rejected.
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            digits.size() > 6)
            return false;
        kind = p.kind;
        number = std::stol(digits);
        return true;
    }
    return false;
}

std::string ReadLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// The USB product text of an adapter: the interface's parent device holds it.
std::string UsbProduct(const std::filesystem::path& ttyEntry) {
    std::error_code ec;
    // The link has to be resolved first: parent_path only shortens the text of a path, and would
    // otherwise climb the class directory instead of the device tree.
    std::filesystem::path dir = std::filesystem::canonical(ttyEntry / "device", ec);
    // Tries the resolved directory and up to three parents. A missing file reads as an empty
    // string, which sends the search one level up.
    for (int up = 0; !ec && up < 4 && !dir.empty(); ++up) {
        const std::string product = ReadLine(dir / "product");
        if (!product.empty())
            return product;
        dir = dir.parent_path();
    }
    return {};
}

} // namespace

std::vector<SerialPortInfo> CSerialPortList::Enumerate(const std::filesystem::path& sysClassTty,
                                                       const std::filesystem::path& devRoot) {
    std::vector<Candidate> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sysClassTty, ec)) {
        const std::string name = entry.path().filename().string();
        Candidate c{};
        if (!Classify(name, c.kind, c.number))
            continue;
        // Only ttys with a device behind them; the kernel lists every possible 8250
        // port, and those without hardware report port type 0.
        if (!std::filesystem::exists(entry.path() / "device", ec))
            continue;
        if (c.kind == PortKind::Builtin && ReadLine(entry.path() / "type") == "0")
            continue;
        c.name = name;
        found.push_back(c);
    }
    // Numbers compare as integers, so ttyUSB2 comes before ttyUSB10; comparing names would reverse
    // them.
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
    });
    std::vector<SerialPortInfo> ports;
    for (const Candidate& c : found) {
        SerialPortInfo info;
        info.device = devRoot / c.name;
        if (c.kind == PortKind::Builtin) {
            info.friendlyName = "Communications Port (" + c.name + ")";
        } else {
            const std::string product = UsbProduct(sysClassTty / c.name);
            info.friendlyName =
                std::string(c.kind == PortKind::UsbSerial ? "USB Serial Port" : "USB Modem Port") +
                (product.empty() ? "" : " - " + product) + " (" + c.name + ")";
        }
        ports.push_back(std::move(info));
    }
    return ports;
}

} // namespace QEL::SerialPort

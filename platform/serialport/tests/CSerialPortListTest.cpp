/*
 * Runs the port enumeration against a small directory tree built under the temporary directory, so
 * the result does not depend on the machine's own ports. AddTty creates one entry at a time, and
 * the tests compare the device paths and display names that come back.
 */
#include "platform/serialport/CSerialPortList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace QEL::SerialPort;
namespace fs = std::filesystem;

namespace {

// A made-up /sys/class/tty with devices behind some of the ttys.
class SerialPortListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent runs apart; what an earlier process with the same id
        // left is removed first.
        m_root = fs::temp_directory_path() / ("serialport-list-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "devices");
        fs::create_directories(m_root / "class");
    }
    void TearDown() override { fs::remove_all(m_root); }

    // The device link points to devices/NAME/iface/NAME while the product file lies in
    // devices/NAME, so the lookup has to climb two parents to find it. An empty type or product
    // leaves that file out.
    void AddTty(const std::string& name, const std::string& type, const std::string& product) {
        const fs::path usbDevice = m_root / "devices" / name;
        const fs::path iface = usbDevice / "iface";
        fs::create_directories(iface / name);
        if (!product.empty())
            std::ofstream(usbDevice / "product") << product << "\n";
        const fs::path entry = m_root / "class" / name;
        fs::create_directories(entry);
        fs::create_directory_symlink(iface / name, entry / "device");
        if (!type.empty())
            std::ofstream(entry / "type") << type << "\n";
    }

    fs::path m_root;
};

} // namespace

TEST_F(SerialPortListTest, ListsPortsWithHardwareInKindAndNumberOrder) {
    // Added out of order on purpose, so the expected list proves the sorting.
    AddTty("ttyUSB10", "", "");
    AddTty("ttyUSB2", "", "CP2102 UART Bridge");
    AddTty("ttyACM0", "", "");
    AddTty("ttyS1", "4", "");
    AddTty("ttyS0", "0", "");                           // no UART behind it
    fs::create_directories(m_root / "class" / "ttyS3"); // no device at all
    fs::create_directories(m_root / "class" / "tty0");
    // Has a device behind it, so only the missing number can exclude it.
    AddTty("ttyUSBx", "", "");

    const auto ports = CSerialPortList::Enumerate(m_root / "class", "/dev");
    std::vector<std::string> devices;
    for (const auto& p : ports)
        devices.push_back(p.device.string());
    EXPECT_EQ(devices,
              (std::vector<std::string>{"/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0"}));
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].friendlyName, "Communications Port (ttyS1)");
    EXPECT_EQ(ports[1].friendlyName, "USB Serial Port - CP2102 UART Bridge (ttyUSB2)");
    EXPECT_EQ(ports[2].friendlyName, "USB Serial Port (ttyUSB10)");
    EXPECT_NE(ports[3].friendlyName.find("USB"), std::string::npos);
    EXPECT_EQ(ports[0].friendlyName.find("USB"), std::string::npos);
}

TEST_F(SerialPortListTest, AMissingTreeGivesNoPorts) {
    EXPECT_TRUE(CSerialPortList::Enumerate(m_root / "nothing-here").empty());
}

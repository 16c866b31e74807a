/*
 * Keeps the settings of a serial link and forms its device name, from a path cut to length or from
 * a COM number, where 3 becomes /dev/ttyS2.
 */
#include "comm/seriallink/CSerialCommParameter.h"

namespace QEL::Comm::Serial {

CSerialCommParameter::CSerialCommParameter() = default;
CSerialCommParameter::~CSerialCommParameter() = default;

void CSerialCommParameter::SetName(const std::string& device) {
    m_name = device.substr(0, kMaxNameLength);
}

void CSerialCommParameter::SetName(unsigned short port) {
    m_name = port == 0 ? std::string() : "/dev/ttyS" + std::to_string(port - 1);
}

} // namespace QEL::Comm::Serial

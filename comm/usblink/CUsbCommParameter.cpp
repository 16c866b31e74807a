/*
 * Defines the parameter object's defaulted constructor and destructor out of line.
 */
#include "comm/usblink/CUsbCommParameter.h"

namespace QEL::Comm::Usb {

CUsbCommParameter::CUsbCommParameter() = default;
CUsbCommParameter::~CUsbCommParameter() = default;

} // namespace QEL::Comm::Usb

/*
 * Answers the set-up calls with success and all camera operations with failure, without touching a
 * device. Each refusal goes through Fail, which sets the code that GetErrorMsg turns into text.
 */
#include "platform/camera/CNoCameraStack.h"

namespace QEL::Camera {

bool CNoCameraStack::Init() {
    return true;
}

bool CNoCameraStack::SetConnectTime(unsigned int, unsigned int) {
    return true;
}

bool CNoCameraStack::SetReconnect(unsigned int, bool) {
    return true;
}

bool CNoCameraStack::Cleanup() {
    return true;
}

long CNoCameraStack::Login(const std::string&, std::uint16_t, const std::string&, const std::string&,
                           NetCameraDeviceInfo&) {
    // The false from Fail is dropped, as it would convert to 0 and not to the -1 that means no
    // handle.
    Fail();
    return -1;
}

bool CNoCameraStack::Logout(long) {
    return Fail();
}

long CNoCameraStack::RealPlay(long, const RealPlayRequest&) {
    Fail();
    return -1;
}

bool CNoCameraStack::StopRealPlay(long) {
    return Fail();
}

bool CNoCameraStack::SaveRealData(long, const std::string&) {
    return Fail();
}

bool CNoCameraStack::StopSaveRealData(long) {
    return Fail();
}

bool CNoCameraStack::STDControl(long, unsigned int) {
    return Fail();
}

std::string CNoCameraStack::GetErrorMsg() const {
    // The text is empty until the first failure; after that it stays, since no method resets the
    // code.
    return m_lastError == kErrorNoCameraStack ? kErrorText : "";
}

bool CNoCameraStack::Fail() {
    m_lastError = kErrorNoCameraStack;
    return false;
}

} // namespace QEL::Camera

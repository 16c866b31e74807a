#pragma once
// The one request the login dialog makes of the cloud client; tests put a
// fake in its place.

namespace QEL::Cloud {

class CICloudLogin {
public:
    virtual ~CICloudLogin() = default;
    virtual void Login(const wchar_t* user, const wchar_t* password) = 0;
};

} // namespace QEL::Cloud

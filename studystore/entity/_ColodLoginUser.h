#pragma once
// One cloud account that has logged in on this computer ("CloudUser" of the
// system database).

#include <cstdint>
#include <string>

namespace QEL::VY7::DAL {

struct _ColodLoginUser {
    std::string username;
    // Clear text in memory only; stored enciphered, and only when `state` asks
    // for it to be remembered.
    std::string password;
    // 1: remember the password; 0: do not.
    std::int32_t state = 1;
    // 1 for the account that logged in last.
    std::int32_t last_login = 0;
};

} // namespace QEL::VY7::DAL

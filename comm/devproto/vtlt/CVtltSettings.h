#pragma once
// Process-wide settings of the ventilator link, read by each new client:
// - the PEM file of the RSA public key that reads the device's frames marked 1
//   (default keys/VtltPublicKey.pem beside the program);
// - whether a device that keeps speaking plain (or RSA) after the session key
//   may still be used (default off: such frames are dropped);
// - the challenge transformation (default CVtltChallenge).
// Any thread.

#include "comm/devproto/devproto_export.h"
#include "comm/devproto/vtlt/CIVtltChallenge.h"

#include <memory>
#include <string>

namespace QEL::Comm::Vtlt {

class DEVPROTO_EXPORT CVtltSettings {
public:
    static constexpr const char* kDefaultKeyName = "keys/VtltPublicKey.pem";

    // The program's folder + kDefaultKeyName.
    static std::string DefaultPublicKeyFile();
    static void SetPublicKeyFile(const std::string& path);
    static std::string GetPublicKeyFile();
    // The key text of the file, or empty (logged) when it cannot be read or
    // is no PEM public key.
    static std::string LoadPublicKey();

    static void SetPlainAfterKeyAllowed(bool allowed);
    static bool IsPlainAfterKeyAllowed();

    // Null restores the default.
    static void SetChallenge(std::shared_ptr<const CIVtltChallenge> challenge);
    static std::shared_ptr<const CIVtltChallenge> GetChallenge();

    // Every setting back to its default (tests).
    static void Reset();
};

} // namespace QEL::Comm::Vtlt

#pragma once
// Keeps stored passwords out of clear text: AES-256-GCM under a per-user key.
//
// The key is 32 random bytes in a file readable only by the user (mode 0600,
// folder 0700) in the user's configuration folder, outside every data folder
// that the suite copies, packs or uploads. It is made on the first Seal. A
// sealed text is "v1:" followed by base64 of nonce (12 bytes), cipher text
// and tag (16 bytes). Nothing here logs; callers never log clear or sealed
// texts either.

#include <cstdint>
#include <filesystem>
#include <string>

namespace QEL::VY7::DAL {

class CCredentialCipher {
public:
    // $XDG_CONFIG_HOME (default ~/.config) / "kestrov" / "credentials.key".
    static std::filesystem::path DefaultKeyFile();

    explicit CCredentialCipher(std::filesystem::path keyFile = DefaultKeyFile());

    // Empty clear text seals to the empty text. false when no key could be
    // read or made.
    bool Seal(const std::string& clear, std::string& sealed) const;
    // false when the text is not ours or does not open under the key (a lost
    // or replaced key): the caller treats the password as not remembered.
    bool Unseal(const std::string& sealed, std::string& clear) const;
    // true when `stored` has the form of a sealed text.
    static bool IsSealed(const std::string& stored);

private:
    bool LoadKey(bool createWhenMissing, std::string& key) const;

    std::filesystem::path m_keyFile;
};

} // namespace QEL::VY7::DAL

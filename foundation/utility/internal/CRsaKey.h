#pragma once
// An RSA key read from a PEM text for the length of one cipher call, and the
// four PKCS #1 v1.5 operations the RSA ciphers need. Only 1024-bit keys are
// taken: callers size their buffers for 128-byte blocks.

#include <openssl/types.h>

namespace QEL::Crypto {

class CRsaKey {
public:
    static constexpr int kBlockSize = 128;
    static constexpr int kMaxPlainLength = kBlockSize - 11;

    enum class Kind { Public, Private };
    enum class Operation { Encrypt, Decrypt };

    // Reads the key; a text that is not such a PEM key (or of another size)
    // leaves the object empty. Encrypted private keys are refused, never
    // prompted for.
    CRsaKey(const char* pemText, Kind kind);
    ~CRsaKey();
    CRsaKey(const CRsaKey&) = delete;
    CRsaKey& operator=(const CRsaKey&) = delete;

    bool IsValid() const { return m_key != nullptr; }

    // Public key: Encrypt is public-key encryption, Decrypt recovers data that
    // the private key encrypted. Private key: Encrypt is private-key
    // encryption, Decrypt undoes public-key encryption. Returns the bytes
    // written to `output` (which holds 128 bytes) or -1.
    int Run(Operation operation, const unsigned char* input, int length, unsigned char* output) const;

private:
    EVP_PKEY* m_key = nullptr;
    Kind m_kind;
};

} // namespace QEL::Crypto

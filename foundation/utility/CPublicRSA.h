#pragma once
// RSA with a public key in PEM SubjectPublicKeyInfo form (1024-bit keys,
// PKCS #1 v1.5 padding): Encrypt encrypts with the public key, Decrypt
// recovers data that the private key encrypted.
//
// The key text is not copied: the caller keeps it alive while the cipher is
// used. It is parsed anew at each call. One call encrypts at most 117 bytes
// into 128 and decrypts one 128-byte block.

#include "foundation/utility/CICipher.h"
#include "foundation/utility/utility_export.h"

namespace QEL::Crypto {

class UTILITY_EXPORT CPublicRSA : public CICipher {
public:
    CPublicRSA() = default;
    ~CPublicRSA() override;

    int SetKey(const char* key) override; // keeps the pointer; 1
    const char* GetKey() override;
    int GetCipherType() override; // kCipherPublicRSA
    int Encrypt(const unsigned char* input, int length, unsigned char* output) override;
    int Decrypt(const unsigned char* input, int length, unsigned char* output) override;
    int EncryptOutputSize(int plainLength) override; // 128
    int GetMaxPlainLength(int outputSize) override;  // 117
    int GetMaxPlainLength() override;                // 117

protected:
    const char* m_keyText = nullptr;
};

} // namespace QEL::Crypto

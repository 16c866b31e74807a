#pragma once
// Three-key Triple DES (DES-EDE3, ECB, PKCS #5 padding) with a 24-character
// key, as the service protocol fixes it.
//
// Encrypt of n bytes writes (n rounded down to a multiple of 8) + 8 bytes: a
// length that is already a multiple of 8 gains a whole block of padding.
// Decrypt returns the plain length, or -1 when the input is not a positive
// multiple of 8 bytes or its padding byte is not 1 to 8.

#include "foundation/utility/CICipher.h"
#include "foundation/utility/utility_export.h"

namespace QEL::Crypto {

class UTILITY_EXPORT CTripleDES : public CICipher {
public:
    static constexpr int kKeyLength = 24;
    static constexpr int kBlockSize = 8;

    CTripleDES();
    ~CTripleDES() override;

    // Exactly 24 characters: kept and split into the three DES keys, 1. Any
    // other length: 0, and the previous key stays.
    int SetKey(const char* key) override;
    // The 24-character key, or null while none is set.
    const char* GetKey() override;
    int GetCipherType() override; // kCipherTripleDES
    int Encrypt(const unsigned char* input, int length, unsigned char* output) override;
    int Decrypt(const unsigned char* input, int length, unsigned char* output) override;
    int EncryptOutputSize(int plainLength) override;
    int GetMaxPlainLength(int outputSize) override;
    int GetMaxPlainLength() override; // 2147483647

    // A fresh session key: 24 characters from 0-9, a-z, A-Z and '_', drawn
    // from the cryptographic generator, written with a NUL into `key` (25
    // bytes). 0 when the generator fails.
    static int GenerateKey(char key[kKeyLength + 1]);

private:
    int Run(bool encrypt, const unsigned char* input, int length, unsigned char* output) const;

    char m_keyText[kKeyLength + 1];
    char m_desKey1[9];
    char m_desKey2[9];
    char m_desKey3[9];
};

} // namespace QEL::Crypto

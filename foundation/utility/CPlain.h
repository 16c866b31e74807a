#pragma once
// The cipher of unencrypted messages: output equals input.

#include "foundation/utility/CICipher.h"
#include "foundation/utility/utility_export.h"

namespace QEL::Crypto {

class UTILITY_EXPORT CPlain : public CICipher {
public:
    CPlain() = default;
    ~CPlain() override;

    int SetKey(const char* key) override; // ignored; 1
    const char* GetKey() override;        // null
    int GetCipherType() override;         // kCipherPlain
    // Copy `length` bytes; -1 for a negative length or a null buffer with data.
    int Encrypt(const unsigned char* input, int length, unsigned char* output) override;
    int Decrypt(const unsigned char* input, int length, unsigned char* output) override;
    int EncryptOutputSize(int plainLength) override;
    int GetMaxPlainLength(int outputSize) override;
    int GetMaxPlainLength() override;
};

} // namespace QEL::Crypto

#pragma once
// RSA with a private key in PEM form without pass phrase (1024-bit keys,
// PKCS #1 v1.5 padding): Encrypt encrypts with the private key (what
// CPublicRSA::Decrypt reads), Decrypt undoes CPublicRSA::Encrypt. Key
// handling and sizes as CPublicRSA.

#include "foundation/utility/CPublicRSA.h"
#include "foundation/utility/utility_export.h"

namespace QEL::Crypto {

class UTILITY_EXPORT CPrivateRSA : public CPublicRSA {
public:
    CPrivateRSA() = default;
    ~CPrivateRSA() override;

    int GetCipherType() override; // kCipherPrivateRSA
    int Encrypt(const unsigned char* input, int length, unsigned char* output) override;
    int Decrypt(const unsigned char* input, int length, unsigned char* output) override;
};

} // namespace QEL::Crypto

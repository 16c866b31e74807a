/*
 * Reuses the key text that the base class holds but parses it as a private key: each call builds a
 * temporary CRsaKey and returns what its Run returns, so the text must still be alive then.
 */
#include "foundation/utility/CPrivateRSA.h"

#include "foundation/utility/internal/CRsaKey.h"

namespace QEL::Crypto {

CPrivateRSA::~CPrivateRSA() = default;

int CPrivateRSA::GetCipherType() {
    return kCipherPrivateRSA;
}

int CPrivateRSA::Encrypt(const unsigned char* input, int length, unsigned char* output) {
    const CRsaKey key(m_keyText, CRsaKey::Kind::Private);
    return key.Run(CRsaKey::Operation::Encrypt, input, length, output);
}

int CPrivateRSA::Decrypt(const unsigned char* input, int length, unsigned char* output) {
    const CRsaKey key(m_keyText, CRsaKey::Kind::Private);
    return key.Run(CRsaKey::Operation::Decrypt, input, length, output);
}

} // namespace QEL::Crypto

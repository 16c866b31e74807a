/*
 * Holds only a pointer to the key text; each Encrypt or Decrypt builds a temporary CRsaKey from it
 * as a public key and returns the result of Run.
 */
#include "foundation/utility/CPublicRSA.h"

#include "foundation/utility/internal/CRsaKey.h"

namespace QEL::Crypto {

CPublicRSA::~CPublicRSA() = default;

int CPublicRSA::SetKey(const char* key) {
    m_keyText = key;
    return 1;
}

const char* CPublicRSA::GetKey() {
    return m_keyText;
}

int CPublicRSA::GetCipherType() {
    return kCipherPublicRSA;
}

int CPublicRSA::Encrypt(const unsigned char* input, int length, unsigned char* output) {
    const CRsaKey key(m_keyText, CRsaKey::Kind::Public);
    return key.Run(CRsaKey::Operation::Encrypt, input, length, output);
}

int CPublicRSA::Decrypt(const unsigned char* input, int length, unsigned char* output) {
    const CRsaKey key(m_keyText, CRsaKey::Kind::Public);
    return key.Run(CRsaKey::Operation::Decrypt, input, length, output);
}

// The length is ignored, so a caller with longer data must split it and count one block for each
// piece.
int CPublicRSA::EncryptOutputSize(int /*plainLength*/) {
    return CRsaKey::kBlockSize;
}

int CPublicRSA::GetMaxPlainLength(int /*outputSize*/) {
    return CRsaKey::kMaxPlainLength;
}

int CPublicRSA::GetMaxPlainLength() {
    // The padding takes at least 11 bytes of a block: 128 - 11 = 117.
    return CRsaKey::kMaxPlainLength;
}

} // namespace QEL::Crypto

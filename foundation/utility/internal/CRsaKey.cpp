/*
 * Parses a PEM text into an OpenSSL key that the object owns until it is destroyed, and runs one
 * padded RSA operation on it per call. The kind given to the constructor picks the PEM reader and,
 * together with the operation, one of four OpenSSL calls. A key that fails a check is not stored,
 * and Run on such an object gives -1.
 */
#include "foundation/utility/internal/CRsaKey.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>

namespace QEL::Crypto {

namespace {

// Declines every pass phrase request, so an encrypted key fails instead of
// prompting on the terminal.
int NoPassphrase(char* /*buffer*/, int /*size*/, int /*rwflag*/, void* /*userData*/) {
    return -1;
}

} // namespace

CRsaKey::CRsaKey(const char* pemText, Kind kind) : m_kind(kind) {
    if (pemText == nullptr)
        return;
    // The length -1 means up to the terminating zero. The BIO reads the caller's text in place, so
    // it is freed before the constructor returns.
    BIO* bio = BIO_new_mem_buf(pemText, -1);
    if (bio == nullptr)
        return;
    EVP_PKEY* key = kind == Kind::Public ? PEM_read_bio_PUBKEY(bio, nullptr, NoPassphrase, nullptr)
                                         : PEM_read_bio_PrivateKey(bio, nullptr, NoPassphrase, nullptr);
    BIO_free(bio);
    if (key == nullptr)
        return;
    // The size is in bytes: a 2048-bit key gives 256 and is dropped.
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || EVP_PKEY_get_size(key) != kBlockSize) {
        EVP_PKEY_free(key);
        return;
    }
    m_key = key;
}

CRsaKey::~CRsaKey() {
    EVP_PKEY_free(m_key);
}

int CRsaKey::Run(Operation operation, const unsigned char* input, int length, unsigned char* output) const {
    if (m_key == nullptr || output == nullptr || length < 0 || (input == nullptr && length > 0))
        return -1;
    // An empty plain text may come as a null pointer; OpenSSL then gets a real address with length
    // 0.
    static const unsigned char kNothing = 0;
    if (input == nullptr)
        input = &kNothing;
    // The padding takes at least 11 bytes, so a plain text ends at 117, while a cipher text is
    // exactly one block of 128.
    if (operation == Operation::Encrypt ? length > kMaxPlainLength : length != kBlockSize)
        return -1;

    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(m_key, nullptr);
    if (context == nullptr)
        return -1;
    // Raw RSA with PKCS #1 v1.5 padding: "sign" without a digest is private-key
    // encryption, "verify recover" its public-key inverse.
    int ready = 0;
    if (m_kind == Kind::Public)
        ready = operation == Operation::Encrypt ? EVP_PKEY_encrypt_init(context)
                                                : EVP_PKEY_verify_recover_init(context);
    else
        ready =
            operation == Operation::Encrypt ? EVP_PKEY_sign_init(context) : EVP_PKEY_decrypt_init(context);

    int result = -1;
    // The result is built here and copied only on success: a failed call leaves `output` as it
    // was, and `output` may be the input buffer.
    unsigned char block[kBlockSize];
    std::size_t written = sizeof block;
    if (ready > 0 && EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) > 0) {
        const auto inputSize = static_cast<std::size_t>(length);
        int done = 0;
        if (m_kind == Kind::Public)
            done = operation == Operation::Encrypt
                       ? EVP_PKEY_encrypt(context, block, &written, input, inputSize)
                       : EVP_PKEY_verify_recover(context, block, &written, input, inputSize);
        else
            done = operation == Operation::Encrypt
                       ? EVP_PKEY_sign(context, block, &written, input, inputSize)
                       : EVP_PKEY_decrypt(context, block, &written, input, inputSize);
        if (done > 0 && written <= sizeof block) {
            std::memcpy(output, block, written);
            result = static_cast<int>(written);
        }
    }
    EVP_PKEY_CTX_free(context);
    return result;
}

} // namespace QEL::Crypto

#pragma once
// One interface for the message ciphers of the device protocols: no
// encryption (CPlain), RSA with a PEM key text (CPublicRSA, CPrivateRSA) and
// three-key Triple DES (CTripleDES).
//
// Encrypt and Decrypt write into the caller's buffer, which holds
// EncryptOutputSize(length) bytes for encryption and `length` bytes for
// decryption; they return the bytes written, or -1 on failure. A cipher keeps
// nothing between calls but its key; SetKey must not run while another thread
// uses the same object.

#include "foundation/utility/utility_export.h"

namespace QEL::Crypto {

// Cipher type codes carried in the protocol messages.
inline constexpr int kCipherPlain = 0;
inline constexpr int kCipherPrivateRSA = 1;
inline constexpr int kCipherTripleDES = 2;
inline constexpr int kCipherPublicRSA = 4;

class UTILITY_EXPORT CICipher {
public:
    virtual ~CICipher();

    virtual int SetKey(const char* key) = 0;
    virtual const char* GetKey() = 0;
    virtual int GetCipherType() = 0;
    virtual int Encrypt(const unsigned char* input, int length, unsigned char* output) = 0;
    virtual int Decrypt(const unsigned char* input, int length, unsigned char* output) = 0;
    // Bytes that Encrypt writes for `plainLength` input bytes.
    virtual int EncryptOutputSize(int plainLength) = 0;
    // Largest input whose encryption fits in `outputSize` bytes; -1 when none fits.
    virtual int GetMaxPlainLength(int outputSize) = 0;
    // Largest input that one Encrypt call accepts.
    virtual int GetMaxPlainLength() = 0;
};

} // namespace QEL::Crypto

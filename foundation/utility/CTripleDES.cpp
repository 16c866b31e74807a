/*
 * Encrypts and decrypts byte buffers with Triple DES, doing its own padding around whole-block
 * OpenSSL calls. SetKey must succeed first, since both directions return -1 while GetKey gives
 * null. Each direction treats the final block apart from the rest, which works because ECB blocks
 * do not depend on each other.
 */
#include "foundation/utility/CTripleDES.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <cstring>

namespace QEL::Crypto {

CTripleDES::CTripleDES() {
    std::memset(m_keyText, 0, sizeof m_keyText);
    std::memset(m_desKey1, 0, sizeof m_desKey1);
    std::memset(m_desKey2, 0, sizeof m_desKey2);
    std::memset(m_desKey3, 0, sizeof m_desKey3);
}

CTripleDES::~CTripleDES() = default;

int CTripleDES::SetKey(const char* key) {
    if (key == nullptr || std::strlen(key) != kKeyLength)
        return 0;
    std::memcpy(m_keyText, key, kKeyLength);
    m_keyText[kKeyLength] = '\0';
    std::memcpy(m_desKey1, key, 8);
    std::memcpy(m_desKey2, key + 8, 8);
    std::memcpy(m_desKey3, key + 16, 8);
    m_desKey1[8] = m_desKey2[8] = m_desKey3[8] = '\0';
    return 1;
}

const char* CTripleDES::GetKey() {
    // The constructor zeroes the text and SetKey stores only 24 non-NUL characters, so a NUL in
    // front means no key was set.
    return m_keyText[0] == '\0' ? nullptr : m_keyText;
}

int CTripleDES::GetCipherType() {
    return kCipherTripleDES;
}

int CTripleDES::EncryptOutputSize(int plainLength) {
    // The upper bound keeps the addition below from overflowing; Encrypt relies on the -1 to
    // reject negative lengths too.
    if (plainLength < 0 || plainLength > INT_MAX - kBlockSize)
        return -1;
    return (plainLength & ~7) + kBlockSize;
}

int CTripleDES::GetMaxPlainLength(int outputSize) {
    if (outputSize < kBlockSize)
        return -1;
    // One byte less than the whole blocks that fit, as padding needs at least one: for 20 bytes of
    // room, 16 - 1 = 15, which encrypts to exactly 16.
    return (outputSize & ~7) - 1;
}

int CTripleDES::GetMaxPlainLength() {
    return INT_MAX;
}

int CTripleDES::Encrypt(const unsigned char* input, int length, unsigned char* output) {
    const int total = EncryptOutputSize(length);
    if (total < 0 || output == nullptr || (length > 0 && input == nullptr) || GetKey() == nullptr)
        return -1;
    const int whole = length & ~7;
    if (whole > 0 && Run(true, input, whole, output) != whole)
        return -1;
    // Length 13 gives whole 8, total 16 and pad 3: the last block is 5 data bytes, then three
    // bytes of value 3. Length 16 gives pad 8, a block of padding alone.
    const int pad = total - length;
    unsigned char last[kBlockSize];
    std::memset(last, pad, sizeof last);
    if (length > whole)
        std::memcpy(last, input + whole, static_cast<std::size_t>(length - whole));
    if (Run(true, last, kBlockSize, output + whole) != kBlockSize)
        return -1;
    return total;
}

int CTripleDES::Decrypt(const unsigned char* input, int length, unsigned char* output) {
    if (length <= 0 || length % kBlockSize != 0 || input == nullptr || output == nullptr ||
        GetKey() == nullptr)
        return -1;
    const int lastOffset = length - kBlockSize;
    unsigned char last[kBlockSize];
    // The last block goes to a local buffer first, so bad padding is refused before output is
    // written.
    if (Run(false, input + lastOffset, kBlockSize, last) != kBlockSize)
        return -1;
    const int pad = last[kBlockSize - 1];
    if (pad < 1 || pad > kBlockSize)
        return -1;
    if (lastOffset > 0 && Run(false, input, lastOffset, output) != lastOffset)
        return -1;
    // Leaves the padding out, so output needs room only for the plain length: 16 bytes with pad 3
    // write 8 + 5 = 13.
    std::memcpy(output + lastOffset, last, static_cast<std::size_t>(kBlockSize - pad));
    return length - pad;
}

// Runs whole blocks through DES-EDE3-ECB; the padding is ours, not OpenSSL's.
int CTripleDES::Run(bool encrypt, const unsigned char* input, int length, unsigned char* output) const {
    unsigned char key[kKeyLength];
    std::memcpy(key, m_desKey1, 8);
    std::memcpy(key + 8, m_desKey2, 8);
    std::memcpy(key + 16, m_desKey3, 8);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (context == nullptr)
        return -1;
    int written = -1;
    int outLength = 0;
    // With padding off, OpenSSL adds or strips nothing and fails on a partial block, so length
    // must be a multiple of 8. ECB takes no IV, hence the null.
    if (EVP_CipherInit_ex(context, EVP_des_ede3_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) == 1 &&
        EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
        EVP_CipherUpdate(context, output, &outLength, input, length) == 1) {
        int finalLength = 0;
        if (EVP_CipherFinal_ex(context, output + outLength, &finalLength) == 1)
            written = outLength + finalLength;
    }
    EVP_CIPHER_CTX_free(context);
    OPENSSL_cleanse(key, sizeof key);
    return written;
}

int CTripleDES::GenerateKey(char key[kKeyLength + 1]) {
    static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    static constexpr unsigned kAlphabetSize = sizeof kAlphabet - 1; // 63
    // Bytes of 252 and above are dropped so that every character is equally likely.
    static constexpr unsigned kLimit = 256 - 256 % kAlphabetSize;
    if (key == nullptr)
        return 0;
    int filled = 0;
    while (filled < kKeyLength) {
        unsigned char bytes[32];
        // On failure the buffer may be partly filled and has no NUL, so a caller must not use it
        // after a 0.
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            return 0;
        for (unsigned char byte : bytes) {
            // 256 % 63 is 4, so the limit is 252 = 4 * 63 and each character has four byte values:
            // 0, 63, 126 and 189 all give '0'.
            if (byte < kLimit && filled < kKeyLength)
                key[filled++] = kAlphabet[byte % kAlphabetSize];
        }
    }
    key[kKeyLength] = '\0';
    return 1;
}

} // namespace QEL::Crypto

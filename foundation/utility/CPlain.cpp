/*
 * Passes messages through unchanged behind the cipher interface: Encrypt and Decrypt share one
 * checked copy, and the size methods report no growth, so no key is needed before use.
 */
#include "foundation/utility/CPlain.h"

#include <climits>
#include <cstring>

namespace QEL::Crypto {

namespace {

int Copy(const unsigned char* input, int length, unsigned char* output) {
    if (length < 0 || (length > 0 && (input == nullptr || output == nullptr)))
        return -1;
    // Length 0 skips the copy, so null buffers are accepted then and the result is 0. memmove lets
    // input and output overlap.
    if (length > 0)
        std::memmove(output, input, static_cast<std::size_t>(length));
    return length;
}

} // namespace

CPlain::~CPlain() = default;

int CPlain::SetKey(const char* /*key*/) {
    return 1;
}

const char* CPlain::GetKey() {
    return nullptr;
}

int CPlain::GetCipherType() {
    return kCipherPlain;
}

int CPlain::Encrypt(const unsigned char* input, int length, unsigned char* output) {
    return Copy(input, length, output);
}

int CPlain::Decrypt(const unsigned char* input, int length, unsigned char* output) {
    return Copy(input, length, output);
}

int CPlain::EncryptOutputSize(int plainLength) {
    return plainLength;
}

int CPlain::GetMaxPlainLength(int outputSize) {
    return outputSize;
}

int CPlain::GetMaxPlainLength() {
    return INT_MAX;
}

} // namespace QEL::Crypto
